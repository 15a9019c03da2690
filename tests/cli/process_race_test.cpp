// Separate krvsafe processes on one app folder: two bind and unbind servers of their own
// while a third scans. Every change reported as done must be in the file at the end.
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>
#include <iostream>
#include <map>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "cli_fixture.h"
#include "foundation/files.h"

// Runs separate krvsafe processes against one app folder and checks the final configuration file
// against what each process reported. RunKrvsafe spawns the executable with standard input from a
// file and both output streams appended to a log. Environment points HOME and all five XDG
// variables at the test's temporary folder. Eight peers are started. Two binder threads each
// toggle their own four addresses 100 times, while a scanner thread runs one-shot scans until both
// binders have finished. The file is then loaded, and each address with a known last outcome is
// compared against it.
extern char** environ;

namespace krv::test {
namespace {

// Runs the krvsafe executable with args, standard input from input_path, output to
// log_path; returns its exit code (-1 when it could not run).
int RunKrvsafe(const std::vector<std::string>& args, const std::string& input_path,
               const std::string& log_path, const std::vector<std::string>& environment) {
  std::vector<std::string> argv_text = {KRV_KRVSAFE_PATH};
  argv_text.insert(argv_text.end(), args.begin(), args.end());
  std::vector<char*> argv;
  // The pointers refer into argv_text, which stays alive until the child has been spawned.
  for (std::string& arg : argv_text) argv.push_back(arg.data());
  argv.push_back(nullptr);
  std::vector<std::string> env_text = environment;
  std::vector<char*> envp;
  for (std::string& entry : env_text) envp.push_back(entry.data());
  envp.push_back(nullptr);

  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  // Descriptor 0 reads the password file, so --password-stdin gets the password.
  posix_spawn_file_actions_addopen(&actions, 0, input_path.c_str(), O_RDONLY, 0);
  // Appending lets every run from one thread add to the same log.
  posix_spawn_file_actions_addopen(&actions, 1, log_path.c_str(), O_WRONLY | O_APPEND | O_CREAT,
                                   0600);
  // Standard error goes to the same log, in order with standard output.
  posix_spawn_file_actions_adddup2(&actions, 1, 2);
  pid_t child = 0;
  const int spawned = posix_spawn(&child, argv[0], &actions, nullptr, argv.data(), envp.data());
  posix_spawn_file_actions_destroy(&actions);
  if (spawned != 0) return -1;
  int status = 0;
  // A child ended by a signal, or a failed wait, also gives -1.
  if (waitpid(child, &status, 0) != child || !WIFEXITED(status)) return -1;
  return WEXITSTATUS(status);
}

class ProcessRaceTest : public CliTest {
 protected:
  // The test's own home and XDG folders, so no process touches the user's.
  std::vector<std::string> Environment() const {
    std::vector<std::string> environment;
    for (char** entry = environ; *entry != nullptr; ++entry) {
      const std::string text = *entry;
      // Inherited HOME and every XDG_ entry are dropped, so the replacements below are the only
      // ones.
      if (!text.starts_with("HOME=") && !text.starts_with("XDG_")) environment.push_back(text);
    }
    environment.push_back("HOME=" + temp_.File("home"));
    for (const char* name : {"XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_CACHE_HOME", "XDG_STATE_HOME",
                             "XDG_RUNTIME_DIR"}) {
      // All five variables share home/xdg, and the test creates that folder before any spawn.
      environment.push_back(std::string(name) + "=" + temp_.File("home/xdg"));
    }
    return environment;
  }
};

TEST_F(ProcessRaceTest, TwoBindersAndAScannerLoseNothing) {
  ASSERT_TRUE(CreateFolder(temp_.File("home/xdg")));
  ASSERT_TRUE(WriteDefaultConfiguration());
  WriteRawFile(temp_.File("password"), std::string(kPassword) + "\n");
  std::map<std::string, int> ports;
  for (int host = 2; host <= 9; ++host) {
    const std::string address = "127.0.0." + std::to_string(host);
    ports[address] = StartPeer(address)->port();
  }
  const std::vector<std::string> environment = Environment();
  const std::string input = temp_.File("password");

  constexpr int kOperationsPerBinder = 100;
  struct Binder {
    std::vector<std::string> addresses;
    std::map<std::string, std::optional<bool>> expected;  // bound or not, as reported
    int done = 0;
    int failed = 0;
  };
  Binder binders[2] = {{{"127.0.0.2", "127.0.0.3", "127.0.0.4", "127.0.0.5"}, {}, 0, 0},
                       {{"127.0.0.6", "127.0.0.7", "127.0.0.8", "127.0.0.9"}, {}, 0, 0}};
  std::atomic<bool> binding{true};
  std::atomic<int> scans{0};
  std::vector<std::thread> threads;
  for (int b = 0; b < 2; ++b) {
    threads.emplace_back([&, b] {
      Binder& binder = binders[b];
      const std::string log = temp_.File("binder" + std::to_string(b) + ".log");
      // The order of the addresses and of bind and unbind differs per round, so the
      // list sees appends, rebuilds and removals in every position.
      for (int op = 0; op < kOperationsPerBinder; ++op) {
        // The op/4 term shifts the cycle every four rounds. For example, ops 0 to 7 pick indexes
        // 0, 3, 2, 1, 1, 0, 3, 2.
        const std::string& address = binder.addresses[(op * 3 + op / 4) % binder.addresses.size()];
        std::optional<bool>& expected = binder.expected[address];
        // An address that is unknown or unbound is bound next, and a bound one is unbound. After a
        // failure it is bound again.
        const bool bind = !expected.value_or(false);
        const std::vector<std::string> args =
            bind ? std::vector<std::string>{"bind",
                                            address,
                                            "--port",
                                            std::to_string(ports[address]),
                                            "--user",
                                            kUser,
                                            "--password-stdin",
                                            "--yes",
                                            "--app-dir",
                                            temp_.path()}
                 : std::vector<std::string>{"unbind", address, "--yes", "--app-dir", temp_.path()};
        // Only exit code 0 counts as a reported change.
        if (RunKrvsafe(args, input, log, environment) == 0) {
          expected = bind;
          ++binder.done;
        } else {
          expected.reset();  // unknown until the next reported success
          ++binder.failed;
        }
      }
    });
  }
  std::thread scanner([&] {
    const std::string log = temp_.File("scanner.log");
    // The scanner's exit code is ignored; it only has to run alongside the binders.
    while (binding) {
      RunKrvsafe({"scan", "--once", "--app-dir", temp_.path()}, input, log, environment);
      ++scans;
    }
  });
  for (std::thread& thread : threads) thread.join();
  // This is cleared only after both binders have joined, so scans overlap every binder operation.
  binding = false;
  scanner.join();

  ASSERT_TRUE(LoadConfiguration());
  const TextList records = SplitServerList(GetServerList());
  std::map<std::string, int> present;
  // Records are counted per address, so a duplicated record shows up as 2.
  for (const std::string& record : records) ++present[Field(record, "ip")];
  int checked = 0;
  for (const Binder& binder : binders) {
    EXPECT_EQ(binder.failed, 0) << ReadRawFile(temp_.File("binder0.log"))
                                << ReadRawFile(temp_.File("binder1.log"));
    for (const auto& [address, expected] : binder.expected) {
      // An address whose last run failed has no known state and is skipped.
      if (!expected) continue;
      ++checked;
      EXPECT_EQ(present[address], *expected ? 1 : 0) << address;
      if (*expected) {
        EXPECT_FALSE(Field(FindServerRecord(address), "connkey").empty()) << address;
      }
    }
  }
  // The count is 8 only if each of the eight addresses was used and ended with a reported success.
  EXPECT_EQ(checked, 8);
  std::cout << binders[0].done + binders[1].done << " binds and unbinds reported done ("
            << binders[0].failed + binders[1].failed << " failed) beside " << scans
            << " scans; the file holds every one\n";
}

}  // namespace
}  // namespace krv::test
