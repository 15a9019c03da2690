// krvsafe: the administrator client on the command line, for work over SSH and from
// scripts. Every decision, text and file change comes from the same window logic the
// desktop client runs (src/monitor, src/admin, src/viewers); this is only its front.
#pragma once

#include <functional>
#include <iosfwd>
#include <string>
#include <vector>

#include "admin/admin_services.h"

namespace krv::cli {

// What the process around Run() provides. The defaults are those of a process that has
// no terminal; main() fills in the terminal and the signals.
struct CliHost {
  // Exchange bounds, place-name lookup and hosts file; "--hosts-file" and "--no-locate"
  // change a copy of these.
  AdminServices services;
  // A person can answer questions and type a password.
  bool interactive = false;
  // Reads a password typed at the terminal, without echo. Only used when interactive.
  std::function<bool(std::string& secret)> read_secret;
  // Blocks until the headless monitor is to stop. Unset: SIGINT or SIGTERM.
  std::function<void()> wait_for_stop;
};

// The host of a real run: the product's exchange bounds, the maker's place-name lookup,
// the machine's hosts file, and the terminal on standard input, when there is one.
CliHost MakeProcessHost(std::istream& in);

// args without the program name. Returns the exit code: 0 success, 1 a server, the
// transport or the client's rules refused, 2 bad usage.
int Run(const std::vector<std::string>& args, std::istream& in, std::ostream& out,
        std::ostream& err, const CliHost& host);
// With the default host: no terminal, product bounds, machine hosts file, no lookups.
int Run(const std::vector<std::string>& args, std::istream& in, std::ostream& out,
        std::ostream& err);

}  // namespace krv::cli
