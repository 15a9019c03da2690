// krvsafe: the administrator client on the command line, for work over SSH and from
// scripts. Every decision, text and file change comes from the same window logic the
// desktop client runs (src/monitor, src/admin, src/viewers); this is only its front.
#pragma once

#include <functional>
#include <iosfwd>
#include <string>
#include <string_view>
#include <vector>

#include "admin/admin_services.h"

namespace krv::cli {

// What the process around Run() provides. The defaults are those of a process that has
// no terminal; main() fills in the terminal and the signals.
struct CliHost {
  // Exchange bounds and hosts file; "--hosts-file" changes a copy of these. The
  // place-name lookup is made by make_locate, and only for "--locate".
  AdminServices services;
  // The lookup of "--locate", made once the app folder is final, so that the [Services]
  // section of that folder's KrvSafeClient.ini is the one it reads. Unset: the maker's.
  std::function<LocateFunction()> make_locate;
  // Asks the person at the controlling terminal: shows prompt (UTF-8) there and reads
  // one line, without echo when secret is set. False when nobody can answer (no
  // terminal, or the input ended). Unset: nobody can answer.
  std::function<bool(std::string_view prompt, bool secret, std::string& line)> ask;
  // Standard output and standard error are terminals: long output goes through the
  // pager, long work shows its progress.
  bool output_is_terminal = false;
  bool error_is_terminal = false;
  // The pager, a shell command line ($PAGER, else "less -R"); empty: none.
  std::string pager;
  // Blocks until the headless monitor is to stop. Unset: SIGINT or SIGTERM.
  std::function<void()> wait_for_stop;
};

// The host of a real run: the product's exchange bounds, the maker's place-name lookup,
// the machine's hosts file, the controlling terminal when there is one, the pager.
CliHost MakeProcessHost();

// args without the program name. Returns the exit code: 0 success, 1 a server, the
// transport, the client's rules or the output refused, 2 bad usage.
int Run(const std::vector<std::string>& args, std::istream& in, std::ostream& out,
        std::ostream& err, const CliHost& host);
// With the default host: no terminal, product bounds, machine hosts file, no lookups.
int Run(const std::vector<std::string>& args, std::istream& in, std::ostream& out,
        std::ostream& err);

}  // namespace krv::cli
