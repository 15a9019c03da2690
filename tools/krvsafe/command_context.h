// What every subcommand gets: its parsed arguments, the streams, the services of the
// window logic and the terminal prompter; and the exit codes they return.
#pragma once

#include <iosfwd>
#include <string>
#include <string_view>

#include "admin/admin_services.h"
#include "krvsafe/arguments.h"
#include "krvsafe/cli.h"
#include "krvsafe/terminal_prompter.h"

namespace krv::cli {

inline constexpr int kExitOk = 0;
inline constexpr int kExitRefused = 1;
inline constexpr int kExitUsage = 2;

struct CommandContext {
  std::string_view command;  // the subcommand's name
  const Arguments& args;
  std::istream& in;
  std::ostream& out;  // standard output, or what goes to the pager
  std::ostream& err;
  const CliHost& host;
  AdminServices services;  // the host's, with --hosts-file and --locate applied
  TerminalPrompter& prompter;
  bool json = false;  // --json: one JSON document instead of the tables
};

// "krvsafe <command>: <message>" and where to read the usage; returns kExitUsage.
int ReportUsageError(const CommandContext& context, std::string_view message);
// "krvsafe: <message>" on standard error (message in GBK); returns kExitRefused.
int ReportFailure(const CommandContext& context, std::string_view message);
// A line of progress or state on standard error (GBK), so standard output holds data
// only.
void ReportStatus(const CommandContext& context, std::string_view message);

// The positional word at index, or empty.
std::string PositionalAt(const CommandContext& context, std::size_t index);

// The address of a bound server named on the command line, or empty after reporting
// that no binding has it.
std::string RequireBoundServer(const CommandContext& context, std::string_view address);

// The checks of a subcommand's words that need nothing but the words: they run before
// the app folder is touched or a password is asked for. kExitOk, or kExitUsage after
// reporting.
int CheckBindCommand(const CommandContext& context);
int CheckScanCommand(const CommandContext& context);
int CheckSettingsCommand(const CommandContext& context);
int CheckIpCommand(const CommandContext& context);
int CheckSwitchCommand(const CommandContext& context);
int CheckCdnCommand(const CommandContext& context);
int CheckLogCommand(const CommandContext& context);
int CheckMessagesCommand(const CommandContext& context);

// The subcommands; each returns its exit code.
int RunListCommand(CommandContext& context);
int RunUnbindCommand(CommandContext& context);
int RunBindCommand(CommandContext& context);
int RunScanCommand(CommandContext& context);
int RunIpCommand(CommandContext& context);
int RunProtectCommand(CommandContext& context);
int RunCdnCommand(CommandContext& context);
int RunLogCommand(CommandContext& context);
int RunMessagesCommand(CommandContext& context);
int RunSettingsCommand(CommandContext& context);

}  // namespace krv::cli
