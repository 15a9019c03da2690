#include "scramble_command.h"

#include <charconv>

#include "foundation/scramble.h"

namespace krv::tools {

std::optional<std::uint16_t> ParseScrambleKey(std::string_view text) {
  int base = 10;
  if (text.starts_with("0x") || text.starts_with("0X")) {
    text.remove_prefix(2);
    base = 16;
  }
  unsigned value = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value, base);
  if (text.empty() || error != std::errc() || end != text.data() + text.size() || value > 0xFFFF) {
    return std::nullopt;
  }
  return static_cast<std::uint16_t>(value);
}

std::optional<std::string> RunScrambleCommand(const std::vector<std::string_view>& args,
                                              std::string& error) {
  if (args.size() == 2 && args[0] == "pairs") {
    return ScramblePairs(args[1]);
  }
  if (args.size() == 5 && args[0] == "text") {
    const auto k1 = ParseScrambleKey(args[1]);
    const auto k2 = ParseScrambleKey(args[2]);
    const auto initial = ParseScrambleKey(args[3]);
    if (!k1 || !k2 || !initial) {
      error = "K1, K2 and INIT must be numbers 0..65535";
      return std::nullopt;
    }
    return ScrambleText(args[4], *k1, *k2, *initial);
  }
  error =
      "usage: krvsafe-scramble text K1 K2 INIT PLAIN\n"
      "       krvsafe-scramble pairs PLAIN";
  return std::nullopt;
}

}  // namespace krv::tools
