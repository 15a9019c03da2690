// The command line of krvsafe-scramble, apart from its input and output.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace krv::tools {

// A key number 0..65535, decimal or hexadecimal with "0x".
std::optional<std::uint16_t> ParseScrambleKey(std::string_view text);

// The scrambled form asked for by the arguments (without the program name), or nullopt
// with a message in error.
std::optional<std::string> RunScrambleCommand(const std::vector<std::string_view>& args,
                                              std::string& error);

}  // namespace krv::tools
