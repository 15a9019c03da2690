/*
 * Holds the fixed table of krvsafe's subcommands with their option sets and help texts, and
 * answers lookups against it. FindCommand matches a name exactly, while SuggestCommand picks the
 * nearest name by an edit distance that counts a swap of two neighbouring letters as one step.
 * MakeCommandHelp and MakeOverview both append the shared global option text to what the table
 * holds. Each entry carries its positional word counts, the flags for configuration creation, JSON
 * and paging, and the optional check and required run functions declared in command_context.h. The
 * table's order is the order of the overview listing, and on equal distances it decides which
 * suggestion wins.
 */
#include "krvsafe/command_table.h"

#include <algorithm>
#include <array>
#include <vector>

namespace krv::cli {
namespace {

// The global options; the entries marked true are the ones the help shows with a value ("--app-dir
// DIR"), all others are plain switches.
constexpr std::array kGlobalOptions{OptionSpec{"--app-dir", true}, OptionSpec{"--yes"},
                                    OptionSpec{"--json"},          OptionSpec{"--no-pager"},
                                    OptionSpec{"--help"},          OptionSpec{"--version"}};

// An empty span for the commands that take only the global options (list, unbind, protect).
constexpr std::array<OptionSpec, 0> kNoOptions{};
// One set holding the options of both usage forms of bind; which form an option belongs to is not
// expressed here.
constexpr std::array kBindOptions{
    OptionSpec{"--port", true},         OptionSpec{"--user", true},
    OptionSpec{"--password-stdin"},     OptionSpec{"--update"},
    OptionSpec{"--keep-password"},      OptionSpec{"--ip-notify", true},
    OptionSpec{"--login-notify", true}, OptionSpec{"--save-on-error"}};
// Only --once; together with the global --json it makes scan print a single document.
constexpr std::array kScanOptions{OptionSpec{"--once"}};
// Both --locate and --no-locate are accepted here; CheckIpCommand refuses them together and
// refuses either outside ip list.
constexpr std::array kIpOptions{OptionSpec{"--forever"}, OptionSpec{"--locate"},
                                OptionSpec{"--no-locate"}};
// The only cdn option; CheckCdnCommand requires a non-empty path and allows it with on or off
// only.
constexpr std::array kCdnOptions{OptionSpec{"--hosts-file", true}};
// --page and --grep take values, --all is a switch; messages uses the same three plus --kind.
constexpr std::array kLogOptions{OptionSpec{"--page", true}, OptionSpec{"--all"},
                                 OptionSpec{"--grep", true}};
// Only the openpass setting reads its password from standard input, per the usage text below.
constexpr std::array kSettingsOptions{OptionSpec{"--password-stdin"}};
constexpr std::array kMessageOptions{OptionSpec{"--page", true}, OptionSpec{"--all"},
                                     OptionSpec{"--grep", true}, OptionSpec{"--kind", true}};

// Starts with an empty line so that, appended after a usage text or the command list, it is set
// off by a blank line.
constexpr std::string_view kGlobalHelp =
    "\n"
    "options of every command (before or after it):\n"
    "  --app-dir DIR   folder of KrvSafeClient.db, KrvSafeClient.ini and log/; without\n"
    "                  it $KRVSAFE_APP_DIR, else the program's folder when it holds\n"
    "                  KrvSafeClient.db or may be written to, else\n"
    "                  ${XDG_DATA_HOME:-~/.local/share}/krvsafe\n"
    "  --yes           answer yes to every confirmation\n"
    "  --json          print one JSON document (list, scan --once, ip list, log days,\n"
    "                  log show, messages, settings get)\n"
    "  --no-pager      never page long output ($PAGER, else less -R, on a terminal)\n"
    "  -h, --help      this text\n"
    "  -V, --version   the version\n";

// Fields in order: name, summary, usage, extra options, minimum and maximum positional words,
// creates_configuration, offers_json, pages, check, run. For example ip takes 2 to 3 words
// (operation, SERVER, optional IP), bind exactly 1, settings 0 to 4. Only bind has
// creates_configuration set, and the entries with offers_json set are exactly those the global
// help lists for --json.
constexpr std::array kCommands{
    CommandInfo{"list", "list the bound servers",
                "usage: krvsafe list [--json]\n"
                "\n"
                "Lists the bound servers as the main window does: address with the server's\n"
                "note, last contact and the server's software version.\n",
                kNoOptions, 0, 0, false, true, true, nullptr, &RunListCommand},
    CommandInfo{"bind", "bind a server, or change a binding",
                "usage: krvsafe bind IP --user U [--port P] [--password-stdin] [--yes]\n"
                "                    [--save-on-error]\n"
                "       krvsafe bind IP --update [--user U] [--port P] [--keep-password]\n"
                "                    [--ip-notify on|off] [--login-notify on|off]\n"
                "\n"
                "Binds the server at IP (port 822 unless given) with the connection user and\n"
                "password added on the server, or with --update changes an existing binding\n"
                "(what is not given keeps its stored value). The password is typed at the\n"
                "terminal without echo, or read as one line from standard input with\n"
                "--password-stdin; it is never an argument. --keep-password rebinds with the\n"
                "stored password. The server is asked who bound the user last and hands out\n"
                "a new connection key. Questions are asked at the terminal; --yes answers\n"
                "them. When the server refuses or can't be reached, the binding is saved\n"
                "only with --save-on-error (or a yes typed at the terminal): --yes does not\n"
                "save a binding that does not work. A missing configuration is created with\n"
                "the defaults first.\n",
                kBindOptions, 1, 1, true, false, false, &CheckBindCommand, &RunBindCommand},
    CommandInfo{"unbind", "remove a binding",
                "usage: krvsafe unbind IP [--yes]\n"
                "\n"
                "Removes the binding of the server at IP and saves the configuration.\n",
                kNoOptions, 1, 1, false, false, false, nullptr, &RunUnbindCommand},
    CommandInfo{"scan", "pull the servers' notifications (a headless monitor)",
                "usage: krvsafe scan [--once [--json]]\n"
                "\n"
                "Asks every bound server for its notifications, which also authorises this\n"
                "client's address there, and prints each server's state and the\n"
                "notifications (\"*\": one of the four the pop-up shows). The message logs,\n"
                "the ini values and the system log are written as by the window. Without\n"
                "--once the scan repeats at the configured period until SIGINT or SIGTERM.\n"
                "Exit 1 when a server could not be scanned (--once).\n",
                kScanOptions, 0, 0, false, true, false, &CheckScanCommand, &RunScanCommand},
    CommandInfo{"ip", "list, add, delete or clear a server's authorised IPs",
                "usage: krvsafe ip list SERVER [--locate] [--json]\n"
                "       krvsafe ip add SERVER [IP] [--forever] [--yes]\n"
                "       krvsafe ip del SERVER IP [--yes]\n"
                "       krvsafe ip clear SERVER [--yes]\n"
                "\n"
                "list shows the authorised addresses with their remaining time; --locate\n"
                "asks the maker's IP-location service (plain HTTP) for their place names.\n"
                "add authorises IP for 12 hours, or without limit with --forever; without IP\n"
                "the address the server sees for this client. Adding an authorised address\n"
                "again extends it.\n",
                kIpOptions, 2, 3, false, true, true, &CheckIpCommand, &RunIpCommand},
    CommandInfo{"protect", "a server's back-end protection: show it or switch it",
                "usage: krvsafe protect status|on|off SERVER [--yes]\n", kNoOptions, 2, 2, false,
                false, false, &CheckSwitchCommand, &RunProtectCommand},
    CommandInfo{"cdn", "a server's CDN domains in the hosts file: show, bind or unbind them",
                "usage: krvsafe cdn status|on|off SERVER [--hosts-file PATH]\n"
                "\n"
                "on writes the lines that send the server's CDN domains to its address, off\n"
                "removes them, status tells whether the binding is on. The hosts file is\n"
                "the machine's unless --hosts-file names one.\n",
                kCdnOptions, 2, 2, false, false, false, &CheckCdnCommand, &RunCdnCommand},
    CommandInfo{"log", "day logs of a server or of this client",
                "usage: krvsafe log days SERVER|local [--json]\n"
                "       krvsafe log fetch SERVER [DAY] [--yes]\n"
                "       krvsafe log show SERVER|local [DAY] [--page N|--all] [--grep WORD]\n"
                "                        [--json]\n"
                "\n"
                "days lists the days (a server's missing days are downloaded, as the\n"
                "viewer does, each one named on standard error); fetch downloads DAY again\n"
                "(\"same\" when unchanged), or every day; show prints one day (default:\n"
                "today or the newest), 30 entries a page or every page with --all,\n"
                "filtered by WORD in any letter case. \"local\" is this client's operation\n"
                "log. DAY is YYYY-MM-DD.\n",
                kLogOptions, 2, 3, false, true, true, &CheckLogCommand, &RunLogCommand},
    CommandInfo{"messages", "the notifications stored for a server",
                "usage: krvsafe messages SERVER [DAY] [--kind ip|pass|login|onoff]\n"
                "                        [--page N|--all] [--grep WORD] [--json]\n"
                "\n"
                "Prints the message log of one day (default: today or the newest), 30 lines\n"
                "a page or every page with --all, filtered by kind and by WORD in any\n"
                "letter case.\n",
                kMessageOptions, 1, 2, false, true, true, &CheckMessagesCommand,
                &RunMessagesCommand},
    CommandInfo{"settings", "show or change the scan period and the notification settings",
                "usage: krvsafe settings [get [NAME]] [--json]\n"
                "       krvsafe settings set period 1|3|5\n"
                "       krvsafe settings set autorun|popup on|off\n"
                "       krvsafe settings set sound on|off [PATH]\n"
                "       krvsafe settings set openpass [--password-stdin]\n"
                "\n"
                "The settings of the window client's settings dialog, checked, logged and\n"
                "saved as there: period is the scan period in minutes; autorun starts the\n"
                "window client with the desktop session; popup shows new notifications in\n"
                "the pop-up; sound plays PATH (an absolute path to a .wav file; without\n"
                "PATH the stored one) when notifications arrive; openpass guards the\n"
                "opening of the window client: it is typed twice at the terminal, or read\n"
                "as one line from standard input, and an empty one removes it. \"get\"\n"
                "tells whether there is one, never the password itself.\n",
                kSettingsOptions, 0, 4, false, true, false, &CheckSettingsCommand,
                &RunSettingsCommand},
};

// Letters inserted, removed, changed or two neighbours swapped.
std::size_t MeasureEditDistance(std::string_view a, std::string_view b) {
  // d[i][j] is the distance between the first i letters of a and the first j letters of b, so the
  // matrix has (|a|+1)×(|b|+1) cells.
  std::vector<std::vector<std::size_t>> d(a.size() + 1, std::vector<std::size_t>(b.size() + 1));
  // Turning i letters into nothing takes i removals, and nothing into j letters takes j
  // insertions; these edges seed the recurrence.
  for (std::size_t i = 0; i <= a.size(); ++i) d[i][0] = i;
  for (std::size_t j = 0; j <= b.size(); ++j) d[0][j] = j;
  for (std::size_t i = 1; i <= a.size(); ++i) {
    for (std::size_t j = 1; j <= b.size(); ++j) {
      const std::size_t change = a[i - 1] == b[j - 1] ? 0 : 1;
      // The cheapest of a removal, an insertion, or a change (free when the letters are equal).
      d[i][j] = std::min({d[i - 1][j] + 1, d[i][j - 1] + 1, d[i - 1][j - 1] + change});
      // A swap of two neighbours costs one step. For "lsit" against "list", at i = j = 3 the pairs
      // "si" and "is" cross, so d[3][3] = d[1][1] + 1 = 1; the equal last letters then give
      // d[4][4] = 1.
      if (i > 1 && j > 1 && a[i - 1] == b[j - 2] && a[i - 2] == b[j - 1]) {
        d[i][j] = std::min(d[i][j], d[i - 2][j - 2] + 1);
      }
    }
  }
  // The bottom-right cell covers both whole strings.
  return d[a.size()][b.size()];
}

}  // namespace

// The span views the static array, so it stays valid for the whole run.
std::span<const OptionSpec> GetGlobalOptions() {
  return kGlobalOptions;
}

// A case-sensitive linear search; the pointer returned points into the static table and never
// needs freeing.
const CommandInfo* FindCommand(std::string_view name) {
  for (const CommandInfo& command : kCommands) {
    if (command.name == name) return &command;
  }
  return nullptr;
}

const CommandInfo* SuggestCommand(std::string_view name) {
  // Short names are close to everything: they get one letter of slack only.
  const std::size_t allowed = name.size() <= 3 ? 1 : 2;
  const CommandInfo* best = nullptr;
  // Starting one above the allowance means only distances up to the allowance can win. The strict
  // comparison keeps the earlier table entry on ties. An empty name gets allowance 1 but is at
  // least 2 away from every name ("ip" is the shortest), so it gets nullptr.
  std::size_t best_distance = allowed + 1;
  for (const CommandInfo& command : kCommands) {
    // "lst" (3 letters, allowance 1) is 1 from "list" and gets it; "sacn" (allowance 2) is 1 from
    // "scan". An exact name has distance 0 and is returned as itself.
    const std::size_t distance = MeasureEditDistance(name, command.name);
    if (distance < best_distance) {
      best = &command;
      best_distance = distance;
    }
  }
  return best;
}

// The command's usage text first, then the shared option text that begins with its own blank line.
std::string MakeCommandHelp(const CommandInfo& command) {
  return std::string(command.usage) + std::string(kGlobalHelp);
}

std::string MakeOverview() {
  std::string text =
      "krvsafe: the Korvan·Tesmo administrator client on the command line\n"
      "\n"
      "usage: krvsafe [OPTIONS] COMMAND [ARGUMENTS] [OPTIONS]\n"
      "       krvsafe help COMMAND\n"
      "\n"
      "commands:\n";
  for (const CommandInfo& command : kCommands) {
    std::string name(command.name);
    // Pads each name to ten columns so the summaries line up. Every name has at most eight letters
    // ("messages", "settings"), so no name is cut and at least two spaces follow it.
    name.resize(10, ' ');
    text += "  " + name + std::string(command.summary) + "\n";
  }
  // The exit statuses named here are the values of kExitOk, kExitRefused and kExitUsage.
  text +=
      "\n\"krvsafe help COMMAND\" or \"krvsafe COMMAND --help\" tells more. Exit status: 0\n"
      "success, 1 refused by a server, the connection, the client's rules or the output,\n"
      "2 bad usage.\n";
  text += kGlobalHelp;
  return text;
}

}  // namespace krv::cli
