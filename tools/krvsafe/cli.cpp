#include "krvsafe/cli.h"

#include <istream>
#include <ostream>
#include <span>

#include "krvsafe/app_folder.h"
#include "krvsafe/command_table.h"
#include "krvsafe/terminal_input.h"
#include "krvsafe/text_table.h"

namespace krv::cli {
namespace {

constexpr std::string_view kVersionText = "krvsafe 4.0.0";

bool IsHelpWord(std::string_view word) {
  return word == "--help" || word == "-h" || word == "help";
}

int RunCommand(const CommandInfo& command, std::span<const std::string> words, std::istream& in,
               std::ostream& out, std::ostream& err, const CliHost& host) {
  Arguments args;
  std::string error;
  if (!args.Parse(words, command.options, error)) {
    err << "krvsafe " << command.name << ": " << error << "\n(see krvsafe " << command.name
        << " --help)\n";
    return kExitUsage;
  }
  if (args.Has("--help")) {
    Print(out, MakeCommandHelp(command));
    return kExitOk;
  }
  const std::size_t count = args.positional().size();
  if (count < command.min_positional || count > command.max_positional) {
    err << "krvsafe " << command.name << ": wrong number of arguments\n";
    Print(err, command.usage);
    return kExitUsage;
  }
  const std::string folder = args.Value("--app-dir").value_or("");
  if (args.Value("--app-dir") && folder.empty()) {
    err << "krvsafe " << command.name << ": --app-dir needs a folder\n";
    return kExitUsage;
  }
  if (PrepareAppFolder(folder, command.creates_configuration, err) != ConfigurationState::kReady) {
    return kExitRefused;
  }

  TerminalPrompter prompter(in, out, err, args.Has("--yes"), host.interactive);
  CommandContext context{command.name, args, in, out, err, host, host.services, prompter};
  const int code = command.run(context);
  prompter.Flush(code != kExitOk);
  out.flush();
  return code;
}

}  // namespace

CliHost MakeProcessHost(std::istream& in) {
  CliHost host;
  host.services = MakeDefaultAdminServices();
  host.interactive = IsInteractiveTerminal();
  host.read_secret = [&in](std::string& secret) { return ReadLineWithoutEcho(in, secret); };
  return host;
}

int Run(const std::vector<std::string>& args, std::istream& in, std::ostream& out,
        std::ostream& err, const CliHost& host) {
  if (args.empty()) {
    Print(err, MakeOverview());
    return kExitUsage;
  }
  const std::string& name = args.front();
  if (IsHelpWord(name)) {
    Print(out, MakeOverview());
    return kExitOk;
  }
  if (name == "--version") {
    out << kVersionText << "\n";
    return kExitOk;
  }
  const CommandInfo* command = FindCommand(name);
  if (command == nullptr) {
    err << "krvsafe: unknown command \"" << name << "\"\n\n";
    Print(err, MakeOverview());
    return kExitUsage;
  }
  return RunCommand(*command, std::span(args).subspan(1), in, out, err, host);
}

int Run(const std::vector<std::string>& args, std::istream& in, std::ostream& out,
        std::ostream& err) {
  return Run(args, in, out, err, CliHost{});
}

}  // namespace krv::cli
