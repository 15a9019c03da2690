// Questions and passwords go to the controlling terminal (/dev/tty), as ssh and sudo
// ask them: standard input and output may be files or pipes of a script while a person
// still sits at the terminal.
#pragma once

#include <string>
#include <string_view>

namespace krv::cli {

// The process has a controlling terminal that it can open.
bool HasControllingTerminal();

// Shows prompt (UTF-8) on the controlling terminal and reads one line there, without
// echo when secret is set; the line end is not part of the result. The terminal's
// state comes back before this returns, and also when a signal (Ctrl-C, a hang-up, a
// kill) ends the process while it waits. False without a terminal or at its end.
bool AskAtTerminal(std::string_view prompt, bool secret, std::string& line);

}  // namespace krv::cli
