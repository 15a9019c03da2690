/*
 * Shows a prompter message as a non-modal QMessageBox that deletes itself on close, with plain,
 * selectable text; PromptIcon values map to box icons, and Information is the default.
 */
#include "gui/viewers/details_prompter.h"

#include <QMessageBox>

#include "gui/common/gbk_text.h"

namespace krv::gui {
namespace {

QMessageBox::Icon ToBoxIcon(PromptIcon icon) {
  switch (icon) {
    case PromptIcon::Error:
      return QMessageBox::Critical;
    case PromptIcon::Warning:
      return QMessageBox::Warning;
    case PromptIcon::Question:
      return QMessageBox::Question;
    case PromptIcon::Information:
      break;
  }
  return QMessageBox::Information;
}

}  // namespace

void DetailsPrompter::ShowMessage(std::string_view caption, PromptIcon icon,
                                  std::string_view text) {
  // parent_ is a QPointer, so once the window is gone it yields null and the box opens without a
  // parent.
  auto* box = new QMessageBox(ToBoxIcon(icon), FromGbk(caption), FromGbk(text), QMessageBox::Ok,
                              parent_.data());
  box->setAttribute(Qt::WA_DeleteOnClose);
  box->setTextFormat(Qt::PlainText);
  box->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
  // open() returns at once, unlike exec(), which would wait in its own event loop.
  box->open();
}

}  // namespace krv::gui
