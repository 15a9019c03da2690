#include "krvsafe/cli.h"

#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <istream>
#include <ostream>
#include <span>
#include <sstream>

#include "foundation/app_dir.h"
#include "krvsafe/app_folder.h"
#include "krvsafe/command_table.h"
#include "krvsafe/pager.h"
#include "krvsafe/terminal_input.h"
#include "krvsafe/text_table.h"

namespace krv::cli {
namespace {

constexpr std::string_view kVersionText = "krvsafe 4.0.0";

// The words of a command line: the options before the subcommand's name, which can
// only be global ones, the name, and everything after it.
struct CommandLine {
  std::vector<std::string> leading;
  std::string name;  // empty: none was given
  std::vector<std::string> rest;
};

CommandLine SplitCommandLine(const std::vector<std::string>& args) {
  CommandLine line;
  std::size_t i = 0;
  for (; i < args.size() && IsOptionWord(args[i]) && args[i] != "--"; ++i) {
    line.leading.push_back(args[i]);
    // The value of the one global option that takes one.
    if (args[i] == "--app-dir" && i + 1 < args.size()) line.leading.push_back(args[++i]);
  }
  if (i < args.size() && args[i] == "--") ++i;
  if (i < args.size()) {
    line.name = args[i];
    line.rest.assign(args.begin() + static_cast<std::ptrdiff_t>(i) + 1, args.end());
  }
  return line;
}

int ReportUnknownCommand(std::string_view name, std::ostream& err) {
  err << "krvsafe: unknown command \"" << MakeTerminalSafe(name, false) << "\"";
  if (const CommandInfo* near = SuggestCommand(name)) {
    err << "; did you mean \"" << near->name << "\"?";
  }
  err << "\n(see krvsafe --help)\n";
  return kExitUsage;
}

// "krvsafe help [COMMAND]"; global options may stand around it.
int RunHelp(std::span<const std::string> words, std::ostream& out, std::ostream& err) {
  Arguments args;
  std::string error;
  if (!args.Parse(words, GetGlobalOptions(), error)) {
    err << "krvsafe help: " << MakeTerminalSafe(error, false) << "\n";
    return kExitUsage;
  }
  const std::vector<std::string>& names = args.positional();
  if (names.empty()) {
    Print(out, MakeOverview());
    return kExitOk;
  }
  if (names.size() > 1) {
    err << "krvsafe help: one command at a time\n";
    return kExitUsage;
  }
  const CommandInfo* command = FindCommand(names.front());
  if (command == nullptr) return ReportUnknownCommand(names.front(), err);
  Print(out, MakeCommandHelp(*command));
  return kExitOk;
}

// Every check of the words, before anything is read, created or asked.
int CheckUsage(const CommandInfo& command, const CommandContext& context) {
  const std::size_t count = context.args.positional().size();
  if (context.json && !command.offers_json) {
    return ReportUsageError(context, "--json is not an output form of this command");
  }
  if (count < command.min_positional || count > command.max_positional) {
    context.err << "krvsafe " << command.name << ": wrong number of arguments\n";
    Print(context.err, command.usage);
    return kExitUsage;
  }
  const std::optional<std::string> folder = context.args.Value("--app-dir");
  if (folder && folder->empty()) return ReportUsageError(context, "--app-dir needs a folder");
  return command.check != nullptr ? command.check(context) : kExitOk;
}

// Standard output that could not be written (a full disk, a closed pipe) fails the run.
int CheckOutput(std::ostream& out, std::ostream& err, int code) {
  // A stream that failed earlier keeps the reason of its failed write in errno as long
  // as nothing else touched it; one that fails now sets it afresh.
  if (out) errno = 0;
  out.flush();
  if (out) return code;
  const int reason = errno;
  err << "krvsafe: cannot write the output"
      << (reason != 0 ? std::string(": ") + std::strerror(reason) : std::string()) << "\n";
  return code == kExitOk ? kExitRefused : code;
}

int RunCommand(const CommandInfo& command, std::vector<std::string> words, std::istream& in,
               std::ostream& out, std::ostream& err, const CliHost& host) {
  std::vector<OptionSpec> known(command.options.begin(), command.options.end());
  known.insert(known.end(), GetGlobalOptions().begin(), GetGlobalOptions().end());
  Arguments args;
  std::string error;
  if (!args.Parse(words, known, error)) {
    err << "krvsafe " << command.name << ": " << MakeTerminalSafe(error, false) << "\n(see krvsafe "
        << command.name << " --help)\n";
    return kExitUsage;
  }
  if (args.Has("--help")) {
    Print(out, MakeCommandHelp(command));
    return CheckOutput(out, err, kExitOk);
  }
  if (args.Has("--version")) {
    out << kVersionText << "\n";
    return CheckOutput(out, err, kExitOk);
  }

  // Long output is collected and paged once complete: only on a terminal, and never
  // for a command that keeps printing.
  const bool paged =
      command.pages && host.output_is_terminal && !host.pager.empty() && !args.Has("--no-pager");
  std::ostringstream collected;
  std::ostream& data = paged ? collected : out;
  TerminalPrompter prompter(data, err, args.Has("--yes"), host.ask);
  CommandContext context{command.name,      args, in, data, err, host, host.services, prompter,
                         args.Has("--json")};
  if (const int code = CheckUsage(command, context); code != kExitOk) return code;

  const AppDirChoice folder = ChooseAppDir(args.Value("--app-dir").value_or(""));
  if (!folder.error.empty()) {
    err << "krvsafe: " << folder.error << "\n";
    return kExitRefused;
  }
  if (PrepareAppFolder(folder.folder, command.creates_configuration, err) !=
      ConfigurationState::kReady) {
    return kExitRefused;
  }
  // Made only now: the lookup reads the [Services] of the final app folder's ini file.
  if (args.Has("--locate")) {
    context.services.locate = host.make_locate ? host.make_locate() : MakeMakerLocate();
  }

  const int code = command.run(context);
  // Standard output holds nothing but the JSON document when one is asked for.
  prompter.Flush(code != kExitOk || context.json);
  if (paged && !WriteThroughPager(host.pager, collected.str())) out << collected.str();
  return CheckOutput(out, err, code);
}

}  // namespace

CliHost MakeProcessHost() {
  CliHost host;
  host.services.limits = {};
  if (HasControllingTerminal()) host.ask = &AskAtTerminal;
  host.output_is_terminal = isatty(STDOUT_FILENO) == 1;
  host.error_is_terminal = isatty(STDERR_FILENO) == 1;
  host.pager = ChoosePager();
  return host;
}

int Run(const std::vector<std::string>& args, std::istream& in, std::ostream& out,
        std::ostream& err, const CliHost& host) {
  const CommandLine line = SplitCommandLine(args);
  if (line.name.empty() || line.name == "help") {
    // Only global options may come before the command.
    Arguments leading;
    std::string error;
    if (!leading.Parse(line.leading, GetGlobalOptions(), error)) {
      err << "krvsafe: " << MakeTerminalSafe(error, false) << "\n(see krvsafe --help)\n";
      return kExitUsage;
    }
    if (line.name == "help") return CheckOutput(out, err, RunHelp(line.rest, out, err));
    if (leading.Has("--version")) {
      out << kVersionText << "\n";
      return CheckOutput(out, err, kExitOk);
    }
    if (leading.Has("--help")) {
      Print(out, MakeOverview());
      return CheckOutput(out, err, kExitOk);
    }
    Print(err, MakeOverview());
    return kExitUsage;
  }
  const CommandInfo* command = FindCommand(line.name);
  if (command == nullptr) return ReportUnknownCommand(line.name, err);
  std::vector<std::string> words = line.leading;
  words.insert(words.end(), line.rest.begin(), line.rest.end());
  return RunCommand(*command, std::move(words), in, out, err, host);
}

int Run(const std::vector<std::string>& args, std::istream& in, std::ostream& out,
        std::ostream& err) {
  return Run(args, in, out, err, CliHost{});
}

}  // namespace krv::cli
