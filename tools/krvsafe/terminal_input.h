// What krvsafe needs to know about its terminal: whether a person can answer, and
// reading a password without showing it.
#pragma once

#include <iosfwd>
#include <string>

namespace krv::cli {

// Standard input and standard error are both a terminal.
bool IsInteractiveTerminal();

// Reads one line from in while the terminal on standard input does not echo; the line
// end is not part of the result. False at the end of the input.
bool ReadLineWithoutEcho(std::istream& in, std::string& line);

}  // namespace krv::cli
