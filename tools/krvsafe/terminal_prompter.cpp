#include "krvsafe/terminal_prompter.h"

#include <istream>
#include <ostream>

#include "channel/winsock_errors.h"
#include "foundation/text.h"
#include "krvsafe/text_table.h"

namespace krv::cli {

TerminalPrompter::TerminalPrompter(std::istream& in, std::ostream& out, std::ostream& err,
                                   bool assume_yes, bool interactive)
    : in_(in), out_(out), err_(err), assume_yes_(assume_yes), interactive_(interactive) {}

void TerminalPrompter::ShowMessage(std::string_view, PromptIcon icon, std::string_view text) {
  if (icon == PromptIcon::Information) {
    information_.emplace_back(text);
    return;
  }
  PrintLine(err_, AddWinsockReasons(text));
  err_.flush();
}

bool TerminalPrompter::AskYesNo(std::string_view caption, std::string_view text) {
  const bool yes = Ask(caption, text);
  declined_ = declined_ || !yes;
  return yes;
}

bool TerminalPrompter::Ask(std::string_view, std::string_view text) {
  Print(err_, text);
  if (assume_yes_) {
    err_ << " [y/N] y (--yes)\n";
    return true;
  }
  if (!interactive_) {
    err_ << "\nno terminal to answer this question: answered no (use --yes to answer yes)\n";
    return false;
  }
  err_ << " [y/N] " << std::flush;
  std::string answer;
  if (!std::getline(in_, answer)) {
    err_ << '\n';
    return false;
  }
  answer = TrimBlanks(answer);
  ToLowerText(answer);
  return answer == "y" || answer == "yes";
}

void TerminalPrompter::Flush(bool failed) {
  std::ostream& target = failed ? err_ : out_;
  for (const std::string& text : information_) {
    PrintLine(target, text);
  }
  information_.clear();
  target.flush();
}

}  // namespace krv::cli
