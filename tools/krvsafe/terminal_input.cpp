#include "krvsafe/terminal_input.h"

#include <termios.h>
#include <unistd.h>

#include <istream>

namespace krv::cli {

bool IsInteractiveTerminal() {
  return isatty(STDIN_FILENO) == 1 && isatty(STDERR_FILENO) == 1;
}

bool ReadLineWithoutEcho(std::istream& in, std::string& line) {
  termios saved{};
  const bool terminal = tcgetattr(STDIN_FILENO, &saved) == 0;
  if (terminal) {
    termios quiet = saved;
    quiet.c_lflag &= ~static_cast<tcflag_t>(ECHO);
    quiet.c_lflag |= ECHONL;
    tcsetattr(STDIN_FILENO, TCSAFLUSH, &quiet);
  }
  const bool read = static_cast<bool>(std::getline(in, line));
  if (terminal) {
    tcsetattr(STDIN_FILENO, TCSAFLUSH, &saved);
  }
  if (read && line.ends_with('\r')) {
    line.pop_back();
  }
  return read;
}

}  // namespace krv::cli
