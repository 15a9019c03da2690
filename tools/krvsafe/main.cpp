// krvsafe: see cli.h and "krvsafe --help".
#include <iostream>
#include <string>
#include <vector>

#include "krvsafe/cli.h"

// The words after the program name go to Run with the process streams and host, and its result
// becomes the exit status.
int main(int argc, char** argv) {
  const std::vector<std::string> args(argv + 1, argv + argc);
  const krv::cli::CliHost host = krv::cli::MakeProcessHost();
  return krv::cli::Run(args, std::cin, std::cout, std::cerr, host);
}
