// The command line of krvsafe-peer: serve, and the operator's changes to the state
// file of a running (or stopped) server.
#pragma once

#include <functional>
#include <iosfwd>
#include <string>
#include <vector>

namespace krv::peer {

struct PeerCommandIo {
  std::istream& in;
  std::ostream& out;
  std::ostream& err;
  // Blocks until the served process is asked to end (serve only).
  std::function<void()> wait_for_shutdown;
};

// args without the program name. Texts given on the command line are UTF-8 and are
// turned into GBK. Returns the exit code: 0 success, 1 failure, 2 bad usage.
int RunPeerCommand(const std::vector<std::string>& args, PeerCommandIo& io);

}  // namespace krv::peer
