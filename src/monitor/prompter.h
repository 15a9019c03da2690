#pragma once

#include <string_view>

namespace krv {

// The icon a message box shows next to its text.
enum class PromptIcon { Error, Warning, Information, Question };

// How window logic talks to the person in front of it: a message box with one
// button, or a yes/no question. Windows bind it to real dialogs; tests and the
// command-line client bind it to scripts and the terminal.
class Prompter {
 public:
  virtual ~Prompter() = default;
  virtual void ShowMessage(std::string_view caption, PromptIcon icon, std::string_view text) = 0;
  virtual bool AskYesNo(std::string_view caption, std::string_view text) = 0;
};

}  // namespace krv
