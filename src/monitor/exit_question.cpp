/*
 * Asks the yes/no exit question under the product caption.
 */
#include "monitor/exit_question.h"

#include "system/product_info.h"

namespace krv {

bool ConfirmExit(Prompter& prompter) {
  return prompter.AskYesNo(kCaptionProduct, kExitQuestion);
}

}  // namespace krv
