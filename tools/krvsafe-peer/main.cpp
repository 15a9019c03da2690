// krvsafe-peer: see peer_cli.h and --help.
#include <signal.h>

#include <iostream>
#include <string>
#include <vector>

#include "krvsafe-peer/peer_cli.h"

int main(int argc, char** argv) {
  // Block the ending signals before any thread starts, so that only sigwait sees them.
  sigset_t ending;
  sigemptyset(&ending);
  sigaddset(&ending, SIGINT);
  sigaddset(&ending, SIGTERM);
  pthread_sigmask(SIG_BLOCK, &ending, nullptr);

  const std::vector<std::string> args(argv + 1, argv + argc);
  krv::peer::PeerCommandIo io{std::cin, std::cout, std::cerr, [&ending] {
                                int signal_number = 0;
                                sigwait(&ending, &signal_number);
                              }};
  return krv::peer::RunPeerCommand(args, io);
}
