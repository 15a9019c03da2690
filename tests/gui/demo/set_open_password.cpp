// krv-set-open-password --app-dir DIR: sets the open password of the client in DIR to
// the first line of standard input (the demonstration shows the password prompt with
// it). The password never appears on a command line.
#include <iostream>
#include <string>

#include "foundation/paths.h"
#include "storage/configuration.h"

int main(int argc, char** argv) {
  if (argc != 3 || std::string(argv[1]) != "--app-dir") {
    std::cerr << "usage: krv-set-open-password --app-dir DIR < password\n";
    return 2;
  }
  krv::SetAppDir(argv[2]);
  std::string error;
  if (!krv::LoadConfiguration(&error)) {
    std::cerr << "krv-set-open-password: cannot read the configuration in " << argv[2] << "\n";
    return 1;
  }
  std::string password;
  std::getline(std::cin, password);
  krv::SetOpenPass(password);
  if (!krv::SaveConfiguration()) {
    std::cerr << "krv-set-open-password: cannot write the configuration\n";
    return 1;
  }
  return 0;
}
