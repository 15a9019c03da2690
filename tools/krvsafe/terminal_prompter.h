// The message boxes of the window logic on a terminal. Warnings and errors go to
// standard error at once; questions are answered by --yes, or by the person at the
// controlling terminal (y/N), and refused when nobody can answer. Information is held
// back until the subcommand ends: it belongs on standard output when the subcommand
// succeeded and on standard error when it failed, because the rules report some
// refusals of a server as information.
#pragma once

#include <functional>
#include <iosfwd>
#include <string>
#include <string_view>
#include <vector>

#include "monitor/prompter.h"

namespace krv::cli {

// Shows a prompt to the person at the terminal and reads the answer; false when nobody
// can answer. See CliHost::ask.
using AskFunction = std::function<bool(std::string_view prompt, bool secret, std::string& line)>;

class TerminalPrompter : public Prompter {
 public:
  // ask: empty when nobody can answer.
  TerminalPrompter(std::ostream& out, std::ostream& err, bool assume_yes, AskFunction ask);

  void ShowMessage(std::string_view caption, PromptIcon icon, std::string_view text) override;
  bool AskYesNo(std::string_view caption, std::string_view text) override;

  // A question that --yes does not answer: flag_given (the question's own option, named
  // flag) answers yes; otherwise the person at the terminal, or no.
  bool AskWithOwnFlag(std::string_view text, std::string_view flag, bool flag_given);

  // Writes the held information to out, or to err when the subcommand failed.
  void Flush(bool failed);
  // A question was answered no (or could not be answered) since the start.
  bool declined() const { return declined_; }

 private:
  std::ostream& out_;
  std::ostream& err_;
  bool assume_yes_;
  AskFunction ask_;
  bool declined_ = false;
  std::vector<std::string> information_;
};

}  // namespace krv::cli
