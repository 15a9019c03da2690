#include "krvsafe/command_table.h"

#include <array>

namespace krv::cli {
namespace {

constexpr OptionSpec kAppDir{"--app-dir", true};
constexpr OptionSpec kYes{"--yes"};
constexpr OptionSpec kHelp{"--help"};

constexpr std::array kPlainOptions{kAppDir, kYes, kHelp};
constexpr std::array kBindOptions{kAppDir,
                                  kYes,
                                  kHelp,
                                  OptionSpec{"--port", true},
                                  OptionSpec{"--user", true},
                                  OptionSpec{"--password-stdin"},
                                  OptionSpec{"--update"},
                                  OptionSpec{"--keep-password"},
                                  OptionSpec{"--ip-notify", true},
                                  OptionSpec{"--login-notify", true}};
constexpr std::array kScanOptions{kAppDir, kYes, kHelp, OptionSpec{"--once"}};
constexpr std::array kIpOptions{kAppDir, kYes, kHelp, OptionSpec{"--forever"},
                                OptionSpec{"--no-locate"}};
constexpr std::array kCdnOptions{kAppDir, kYes, kHelp, OptionSpec{"--hosts-file", true}};
constexpr std::array kLogOptions{kAppDir, kYes, kHelp, OptionSpec{"--page", true},
                                 OptionSpec{"--grep", true}};
constexpr std::array kMessageOptions{kAppDir,
                                     kYes,
                                     kHelp,
                                     OptionSpec{"--page", true},
                                     OptionSpec{"--grep", true},
                                     OptionSpec{"--kind", true}};

constexpr std::string_view kCommonHelp =
    "\n"
    "common options:\n"
    "  --app-dir DIR   folder of KrvSafeClient.db, KrvSafeClient.ini and log/\n"
    "                  (default: the folder of the executable, as for the window)\n"
    "  --yes           answer yes to every question\n"
    "  --help          this text\n";

constexpr std::array kCommands{
    CommandInfo{"list", "list the bound servers",
                "usage: krvsafe list [--app-dir DIR]\n"
                "\n"
                "Lists the bound servers as the main window does: address with the server's\n"
                "note, last contact and the server's software version.\n",
                kPlainOptions, 0, 0, false, &RunListCommand},
    CommandInfo{"bind", "bind a server, or change a binding",
                "usage: krvsafe bind IP --user U [--port P] [--password-stdin] [--yes]\n"
                "       krvsafe bind IP --update [--user U] [--port P] [--keep-password]\n"
                "                    [--ip-notify on|off] [--login-notify on|off]\n"
                "\n"
                "Binds the server at IP (port 822 unless given) with the connection user and\n"
                "password added on the server, or with --update changes an existing binding\n"
                "(what is not given keeps its stored value). The password is typed at the\n"
                "terminal without echo, or read as one line from standard input with\n"
                "--password-stdin; it is never an argument. --keep-password rebinds with the\n"
                "stored password. The server is asked who bound the user last and hands out\n"
                "a new connection key. Questions need a terminal or --yes. A missing\n"
                "configuration is created with the defaults first.\n",
                kBindOptions, 1, 1, true, &RunBindCommand},
    CommandInfo{"unbind", "remove a binding",
                "usage: krvsafe unbind IP [--yes]\n"
                "\n"
                "Removes the binding of the server at IP and saves the configuration.\n",
                kPlainOptions, 1, 1, false, &RunUnbindCommand},
    CommandInfo{"scan", "pull the servers' notifications (a headless monitor)",
                "usage: krvsafe scan [--once]\n"
                "\n"
                "Asks every bound server for its notifications, which also authorises this\n"
                "client's address there, and prints each server's state and the\n"
                "notifications (\"*\": one of the four the pop-up shows). The message logs,\n"
                "the ini values and the system log are written as by the window. Without\n"
                "--once the scan repeats at the configured period until SIGINT or SIGTERM.\n"
                "Exit 1 when a server could not be scanned (--once).\n",
                kScanOptions, 0, 0, false, &RunScanCommand},
    CommandInfo{"ip", "list, add, delete or clear a server's authorised IPs",
                "usage: krvsafe ip list SERVER [--no-locate]\n"
                "       krvsafe ip add SERVER [IP] [--forever] [--yes]\n"
                "       krvsafe ip del SERVER IP [--yes]\n"
                "       krvsafe ip clear SERVER [--yes]\n"
                "\n"
                "list shows the authorised addresses with their remaining time (--no-locate:\n"
                "without asking the IP-location service for place names). add authorises IP\n"
                "for 12 hours, or without limit with --forever; without IP the address the\n"
                "server sees for this client. Adding an authorised address again extends it.\n",
                kIpOptions, 2, 3, false, &RunIpCommand},
    CommandInfo{"protect", "switch a server's back-end protection",
                "usage: krvsafe protect on|off SERVER [--yes]\n", kPlainOptions, 2, 2, false,
                &RunProtectCommand},
    CommandInfo{"cdn", "bind or unbind a server's CDN domains in the hosts file",
                "usage: krvsafe cdn on|off SERVER [--hosts-file PATH]\n"
                "\n"
                "Writes (on) or removes (off) the lines that send the server's CDN domains to\n"
                "its address. The hosts file is the machine's unless --hosts-file names one.\n",
                kCdnOptions, 2, 2, false, &RunCdnCommand},
    CommandInfo{"log", "day logs of a server or of this client",
                "usage: krvsafe log days SERVER|local\n"
                "       krvsafe log fetch SERVER [DAY] [--yes]\n"
                "       krvsafe log show SERVER|local [DAY] [--page N] [--grep WORD]\n"
                "\n"
                "days lists the days (a server's missing days are downloaded, as the\n"
                "viewer does); fetch downloads DAY again (\"same\" when unchanged), or every\n"
                "day; show prints one day (default: today or the newest), 30 entries a page,\n"
                "filtered by WORD in any letter case. \"local\" is this client's operation\n"
                "log. DAY is YYYY-MM-DD.\n",
                kLogOptions, 2, 3, false, &RunLogCommand},
    CommandInfo{"messages", "the notifications stored for a server",
                "usage: krvsafe messages SERVER [DAY] [--kind ip|pass|login|onoff]\n"
                "                        [--page N] [--grep WORD]\n"
                "\n"
                "Prints the message log of one day (default: today or the newest), 30 lines\n"
                "a page, filtered by kind and by WORD in any letter case.\n",
                kMessageOptions, 1, 2, false, &RunMessagesCommand},
};

}  // namespace

const CommandInfo* FindCommand(std::string_view name) {
  for (const CommandInfo& command : kCommands) {
    if (command.name == name) return &command;
  }
  return nullptr;
}

std::string MakeCommandHelp(const CommandInfo& command) {
  return std::string(command.usage) + std::string(kCommonHelp);
}

std::string MakeOverview() {
  std::string text =
      "krvsafe: the Korvan·Tesmo administrator client on the command line\n"
      "\n"
      "usage: krvsafe COMMAND [ARGUMENTS] [--app-dir DIR] [--yes]\n"
      "\n"
      "commands:\n";
  for (const CommandInfo& command : kCommands) {
    std::string name(command.name);
    name.resize(10, ' ');
    text += "  " + name + std::string(command.summary) + "\n";
  }
  text +=
      "\n\"krvsafe COMMAND --help\" tells more. Exit status: 0 success, 1 refused by a\n"
      "server, the connection or the client's rules, 2 bad usage.\n";
  text += kCommonHelp;
  return text;
}

}  // namespace krv::cli
