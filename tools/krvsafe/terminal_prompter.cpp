/*
 * A prompter for the command line. Information messages are kept until Flush, and every other
 * message goes to standard error at once with Winsock reasons added. A yes/no question is answered
 * yes by its flag, by the user's typed answer through the ask function, or no when neither is
 * there. declined_ records whether any question was answered no.
 */
#include "krvsafe/terminal_prompter.h"

#include <ostream>
#include <sstream>

#include "channel/winsock_errors.h"
#include "foundation/text.h"
#include "krvsafe/text_table.h"

namespace krv::cli {

TerminalPrompter::TerminalPrompter(std::ostream& out, std::ostream& err, bool assume_yes,
                                   AskFunction ask)
    : out_(out), err_(err), assume_yes_(assume_yes), ask_(std::move(ask)) {}

void TerminalPrompter::ShowMessage(std::string_view, PromptIcon icon, std::string_view text) {
  if (icon == PromptIcon::Information) {
    information_.emplace_back(text);
    return;
  }
  PrintLine(err_, AddWinsockReasons(text));
  err_.flush();
}

bool TerminalPrompter::AskYesNo(std::string_view, std::string_view text) {
  return AskWithOwnFlag(text, "--yes", assume_yes_);
}

bool TerminalPrompter::AskWithOwnFlag(std::string_view text, std::string_view flag,
                                      bool flag_given) {
  bool yes = false;
  // With the flag, the question and the automatic answer are still printed, so the log shows what
  // was agreed to.
  if (flag_given) {
    Print(err_, text);
    err_ << " [y/N] y (" << flag << ")\n";
    yes = true;
  } else if (!ask_) {
    Print(err_, text);
    err_ << "\nno terminal to answer this question: answered no (use " << flag
         << " to answer yes)\n";
  } else {
    std::ostringstream prompt;
    Print(prompt, text);
    prompt << " [y/N] ";
    std::string answer;
    if (ask_(prompt.str(), false, answer)) {
      // Blanks and case are ignored, so " Yes " counts, and anything other than y or yes is a no.
      answer = TrimBlanks(answer);
      ToLowerText(answer);
      yes = answer == "y" || answer == "yes";
    }
  }
  err_.flush();
  declined_ = declined_ || !yes;
  return yes;
}

void TerminalPrompter::Flush(bool failed) {
  // A failed command sends its information lines to standard error, next to the errors.
  std::ostream& target = failed ? err_ : out_;
  for (const std::string& text : information_) {
    PrintLine(target, text);
  }
  information_.clear();
  target.flush();
}

}  // namespace krv::cli
