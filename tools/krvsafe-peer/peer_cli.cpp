/*
 * Parses the krvsafe-peer command line and runs one of four commands. RunPeerCommand dispatches on
 * the first argument. Each command parses the rest with ParseArguments against its own set of
 * value options and checks its positional count. It then edits the state file inside one
 * StateStore update, writes a day log through DayLogStore, or runs a PeerServer until
 * io.wait_for_shutdown returns. Texts from the command line are converted from UTF-8 to GBK before
 * they reach the state; server log lines and the usage text are converted back to UTF-8 for
 * output.
 */
#include "krvsafe-peer/peer_cli.h"

#include <charconv>
#include <fstream>
#include <istream>
#include <iterator>
#include <map>
#include <mutex>
#include <ostream>
#include <set>

#include "foundation/codec.h"
#include "krvsafe-peer/command_handler.h"
#include "krvsafe-peer/day_log_store.h"
#include "krvsafe-peer/notice_lines.h"
#include "krvsafe-peer/peer_server.h"
#include "krvsafe-peer/state_store.h"

namespace krv::peer {
namespace {

// Used when --port is absent.
constexpr int kDefaultPort = 8822;

// Printed for help, for no arguments and for an unknown command, always passed through GbkToUtf8.
constexpr std::string_view kUsage =
    "krvsafe-peer: a server peer for the Korvan·Tesmo client (tests, benchmarks, demo)\n"
    "\n"
    "usage:\n"
    "  krvsafe-peer serve [--address A] [--port P] [--state FILE] [--logs DIR]\n"
    "                     [--user U --pass P|-] [--protection-off-minutes N]\n"
    "                     [--fault "
    "none|delay|pieces|close|garbage|wrongcrc|silent|reset|wrongkey|drip]\n"
    "                     [--delay-ms N] [--piece-size N] [--piece-pause-ms N]\n"
    "      listen (default 127.0.0.1:8822) until interrupted; the state file keeps users,\n"
    "      authorised addresses, settings and queued notifications over restarts;\n"
    "      --pass - reads the password from standard input (kept out of the process list)\n"
    "  krvsafe-peer adduser --state FILE USER [PASSWORD]\n"
    "      add a user or set its password (read from standard input when omitted)\n"
    "  krvsafe-peer notify --state FILE TEXT\n"
    "      queue a notification for the next status request: a whole line\n"
    "      (\"date time source operator content [label]\") or just its content\n"
    "  krvsafe-peer daylog --state FILE [--logs DIR] DATE FILE\n"
    "      serve the GBK text FILE as the day log of DATE (YYYY-MM-DD)\n"
    "  krvsafe-peer --help\n"
    "\n"
    "Day logs live in DIR, by default FILE.logs beside the state file.\n";

// Options with a value, and the positional arguments.
struct Arguments {
  // Keyed by the option with its dashes, such as "--state". A repeated option keeps its last
  // value.
  std::map<std::string, std::string> options;
  std::vector<std::string> positional;
};

// Starts at index 1 because args[0] is the command name. Every known option consumes the next
// argument as its value even if that begins with "--": "--pass --x" sets the password to "--x".
// Anything not starting with "--", including "-", is positional.
bool ParseArguments(const std::vector<std::string>& args, const std::set<std::string>& known,
                    Arguments& parsed, std::ostream& err) {
  for (std::size_t i = 1; i < args.size(); ++i) {
    const std::string& arg = args[i];
    if (!arg.starts_with("--")) {
      parsed.positional.push_back(arg);
      continue;
    }
    if (!known.contains(arg)) {
      err << "unknown option " << arg << "\n";
      return false;
    }
    // A known option given as the last argument has no value and fails.
    if (i + 1 == args.size()) {
      err << "option " << arg << " needs a value\n";
      return false;
    }
    parsed.options[arg] = args[++i];
  }
  return true;
}

// An absent option leaves value untouched, so the caller's default stands. The whole text must be
// a non-negative decimal int: "12x", "+5", "-5" and numbers beyond int range all fail.
bool ReadNumber(const Arguments& parsed, const std::string& name, int& value, std::ostream& err) {
  const auto found = parsed.options.find(name);
  if (found == parsed.options.end()) {
    return true;
  }
  const std::string& text = found->second;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (error != std::errc() || end != text.data() + text.size() || value < 0) {
    err << "option " << name << " needs a number, not " << text << "\n";
    return false;
  }
  return true;
}

// An option given with an empty value returns that empty value, not the fallback.
std::string OptionOr(const Arguments& parsed, const std::string& name, std::string fallback) {
  const auto found = parsed.options.find(name);
  return found != parsed.options.end() ? found->second : fallback;
}

// An empty --state value counts as missing.
bool RequireState(const Arguments& parsed, std::ostream& err) {
  if (OptionOr(parsed, "--state", "").empty()) {
    err << "--state FILE is required\n";
    return false;
  }
  return true;
}

// Opens the store and applies change in one Update. Either failure prints the store's error text
// and gives exit code 1.
int ChangeState(const std::string& path, const std::function<bool(PeerState&)>& change,
                std::ostream& err) {
  StateStore store(path);
  std::string error;
  if (!store.Open(error) || !store.Update(change, &error)) {
    err << "state file: " << error << "\n";
    return 1;
  }
  return 0;
}

int AddUserCommand(const std::vector<std::string>& args, PeerCommandIo& io) {
  Arguments parsed;
  // One or two positionals: the user and an optional password. After a parse error the usage line
  // follows the specific message.
  if (!ParseArguments(args, {"--state"}, parsed, io.err) || !RequireState(parsed, io.err) ||
      parsed.positional.empty() || parsed.positional.size() > 2) {
    io.err << "usage: krvsafe-peer adduser --state FILE USER [PASSWORD]\n";
    return 2;
  }
  std::string password;
  if (parsed.positional.size() == 2) {
    password = parsed.positional[1];
  } else {
    // Reads one line from standard input; at end of input the password stays empty and goes to
    // SetUserPassword like any other.
    std::getline(io.in, password);
  }
  bool accepted = false;
  const int result = ChangeState(
      parsed.options["--state"],
      [&](PeerState& state) {
        accepted = SetUserPassword(state, Utf8ToGbk(parsed.positional[0]), Utf8ToGbk(password));
        return accepted;
      },
      io.err);
  // ChangeState returns 0 even when the lambda refused, so accepted is what tells a refused name
  // or password apart from a state file error.
  if (result == 0 && !accepted) {
    io.err << "refused: the user name must not be empty or hold '<', '>' or '|', the password "
              "must not be empty or hold '<' or '>'\n";
    return 1;
  }
  return result;
}

int NotifyCommand(const std::vector<std::string>& args, PeerCommandIo& io) {
  Arguments parsed;
  if (!ParseArguments(args, {"--state"}, parsed, io.err) || !RequireState(parsed, io.err) ||
      parsed.positional.size() != 1) {
    io.err << "usage: krvsafe-peer notify --state FILE TEXT\n";
    return 2;
  }
  // MakeOperatorNotice keeps a whole line as it is and otherwise wraps the text as a service event
  // stamped now.
  const std::string line = MakeOperatorNotice(Utf8ToGbk(parsed.positional[0]));
  return ChangeState(
      parsed.options["--state"],
      [&](PeerState& state) {
        QueueNoticeLine(state, line);
        return true;
      },
      io.err);
}

int DayLogCommand(const std::vector<std::string>& args, PeerCommandIo& io) {
  Arguments parsed;
  if (!ParseArguments(args, {"--state", "--logs"}, parsed, io.err) ||
      !RequireState(parsed, io.err) || parsed.positional.size() != 2) {
    io.err << "usage: krvsafe-peer daylog --state FILE [--logs DIR] DATE FILE\n";
    return 2;
  }
  // Opened in binary so the bytes reach Set unchanged; Set checks the date and does the cleaning.
  // The content is not converted, since it is expected to be GBK already.
  std::ifstream file(parsed.positional[1], std::ios::binary);
  if (!file) {
    io.err << "cannot read " << parsed.positional[1] << "\n";
    return 1;
  }
  const std::string content{std::istreambuf_iterator<char>(file), {}};
  // Without --logs the folder is "<state>.logs", the same rule the server's LogFolderOf uses, so a
  // serve with the same --state reads this log.
  DayLogStore logs(OptionOr(parsed, "--logs", parsed.options["--state"] + ".logs"));
  if (!logs.Set(parsed.positional[0], content)) {
    io.err << "refused: the date must be an existing day as YYYY-MM-DD, and the log folder "
              "writable\n";
    return 1;
  }
  return 0;
}

int ServeCommand(const std::vector<std::string>& args, PeerCommandIo& io) {
  Arguments parsed;
  // Every option serve accepts; ParseArguments refuses any other option.
  const std::set<std::string> known = {"--address",
                                       "--port",
                                       "--state",
                                       "--logs",
                                       "--user",
                                       "--pass",
                                       "--fault",
                                       "--delay-ms",
                                       "--piece-size",
                                       "--piece-pause-ms",
                                       "--protection-off-minutes"};
  // Every field except the port keeps its PeerOptions default until the options below override it.
  PeerOptions options;
  options.port = kDefaultPort;
  FaultOptions fault;
  // Parsing stops at the first failed check: positionals are refused, numbers must be
  // non-negative, the fault name must be known, and --user and --pass must come together.
  if (!ParseArguments(args, known, parsed, io.err) || !parsed.positional.empty() ||
      !ReadNumber(parsed, "--port", options.port, io.err) ||
      !ReadNumber(parsed, "--protection-off-minutes", options.protection_off_minutes, io.err) ||
      !ReadNumber(parsed, "--delay-ms", fault.delay_ms, io.err) ||
      !ReadNumber(parsed, "--piece-size", fault.piece_size, io.err) ||
      !ReadNumber(parsed, "--piece-pause-ms", fault.piece_pause_ms, io.err) ||
      !ParseFaultMode(OptionOr(parsed, "--fault", "none"), fault.mode) ||
      parsed.options.contains("--user") != parsed.options.contains("--pass")) {
    io.err << "bad serve arguments; see krvsafe-peer --help\n";
    return 2;
  }
  options.address = OptionOr(parsed, "--address", options.address);
  options.state_path = OptionOr(parsed, "--state", "");
  options.log_folder = OptionOr(parsed, "--logs", "");
  // Worker threads call options.log concurrently, and this mutex keeps their lines whole. It and
  // io outlive the server because Stop runs before this function returns.
  std::mutex log_mutex;
  options.log = [&io, &log_mutex](const std::string& line) {
    std::lock_guard guard(log_mutex);
    io.out << GbkToUtf8(line) << std::endl;
  };
  PeerServer server(options);
  std::string error;
  // Start opens the state store that AddUser updates, so the user is added afterwards. A request
  // arriving in between sees the state without that user.
  if (!server.Start(&error)) {
    io.err << "cannot start: " << error << "\n";
    return 1;
  }
  // operator[] yields an empty string when --pass is absent, and then --user is absent too.
  std::string password = parsed.options["--pass"];
  if (password == "-") {
    std::getline(io.in, password);
  }
  if (parsed.options.contains("--user") &&
      !server.AddUser(Utf8ToGbk(parsed.options["--user"]), Utf8ToGbk(password))) {
    io.err << "refused user or password\n";
    return 1;
  }
  // Connections that copied the fault setting before this call run with the server's initial
  // FaultOptions.
  server.SetFault(fault);
  // server.port() is the bound port, which differs from the requested one when --port 0 lets the
  // system choose.
  io.out << "listening on " << options.address << ":" << server.port() << std::endl;
  // Returns once main's hook sees SIGINT or SIGTERM through sigwait.
  io.wait_for_shutdown();
  server.Stop();
  return 0;
}

}  // namespace

int RunPeerCommand(const std::vector<std::string>& args, PeerCommandIo& io) {
  // No arguments writes the usage to standard error with exit code 2; an explicit help request
  // writes it to standard output with exit code 0.
  if (args.empty() || args[0] == "--help" || args[0] == "-h" || args[0] == "help") {
    (args.empty() ? io.err : io.out) << GbkToUtf8(kUsage);
    return args.empty() ? 2 : 0;
  }
  const std::string& command = args[0];
  if (command == "serve") {
    return ServeCommand(args, io);
  }
  if (command == "adduser") {
    return AddUserCommand(args, io);
  }
  if (command == "notify") {
    return NotifyCommand(args, io);
  }
  if (command == "daylog") {
    return DayLogCommand(args, io);
  }
  // An unknown command gets the usage on standard error and exit code 2.
  io.err << "unknown command " << command << "\n" << GbkToUtf8(kUsage);
  return 2;
}

}  // namespace krv::peer
