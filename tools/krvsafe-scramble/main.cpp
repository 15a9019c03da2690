// Prints the scrambled form of a text, for the texts the client stores scrambled:
//   krvsafe-scramble text K1 K2 INIT PLAIN   (read back with DescrambleText)
//   krvsafe-scramble pairs PLAIN             (read back with DescramblePairs)
// K1, K2 and INIT are numbers 0..65535 (decimal, or hexadecimal with 0x). PLAIN is taken
// byte for byte as the shell passes it.
#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

#include "scramble_command.h"

int main(int argc, char** argv) {
  const std::vector<std::string_view> args(argv + 1, argv + argc);
  std::string error;
  const auto scrambled = krv::tools::RunScrambleCommand(args, error);
  if (!scrambled) {
    std::fprintf(stderr, "krvsafe-scramble: %s\n", error.c_str());
    return 2;
  }
  std::puts(scrambled->c_str());
  return 0;
}
