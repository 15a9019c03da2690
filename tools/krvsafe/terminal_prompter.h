// The message boxes of the window logic on a terminal. Warnings and errors go to
// standard error at once; questions are answered by --yes, or by the person at the
// terminal (y/N), and refused when nobody can answer. Information is held back until
// the subcommand ends: it belongs on standard output when the subcommand succeeded and
// on standard error when it failed, because the rules report some refusals of a server
// as information.
#pragma once

#include <iosfwd>
#include <string>
#include <vector>

#include "monitor/prompter.h"

namespace krv::cli {

class TerminalPrompter : public Prompter {
 public:
  // interactive: a person can answer on in (standard input and error are a terminal).
  TerminalPrompter(std::istream& in, std::ostream& out, std::ostream& err, bool assume_yes,
                   bool interactive);

  void ShowMessage(std::string_view caption, PromptIcon icon, std::string_view text) override;
  bool AskYesNo(std::string_view caption, std::string_view text) override;

  // Writes the held information to out, or to err when the subcommand failed.
  void Flush(bool failed);
  // A question was answered no (or could not be answered) since the start.
  bool declined() const { return declined_; }

 private:
  bool Ask(std::string_view caption, std::string_view text);

  std::istream& in_;
  std::ostream& out_;
  std::ostream& err_;
  bool assume_yes_;
  bool interactive_;
  bool declined_ = false;
  std::vector<std::string> information_;
};

}  // namespace krv::cli
