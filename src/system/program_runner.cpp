/*
 * Starts external programs from an argument list with posix_spawnp, never through a shell, giving
 * each child /dev/null as standard input and output while standard error stays the parent's.
 * RunAndWait polls its child every kPollMs until it exits or the wait limit passes, then kills and
 * reaps it. Start spawns in a new session and leaves reaping to a detached thread.
 * DefaultProgramRunner hands out one shared instance with the default limit.
 */
#include "system/program_runner.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <thread>
#include <vector>

#include "foundation/clock.h"

extern char** environ;

namespace krv {
namespace {

constexpr int kPollMs = 20;

// Starts argv with /dev/null as standard input and output; 0 when it could not start.
pid_t SpawnProgram(const TextList& argv, bool own_session) {
  if (argv.empty() || argv.front().empty()) return 0;
  std::vector<char*> args;
  args.reserve(argv.size() + 1);
  // The pointers point into the strings of argv, so argv must outlive the spawn; the array ends
  // with the null pointer that exec-style argument lists require.
  for (const std::string& arg : argv) args.push_back(const_cast<char*>(arg.c_str()));
  args.push_back(nullptr);

  posix_spawn_file_actions_t actions;
  posix_spawnattr_t attributes;
  posix_spawn_file_actions_init(&actions);
  posix_spawnattr_init(&attributes);
  posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
  // A started viewer or browser must outlive the client and ignore its terminal.
  if (own_session) posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSID);

  pid_t pid = 0;
  const int error = posix_spawnp(&pid, args[0], &actions, &attributes, args.data(), environ);
  posix_spawnattr_destroy(&attributes);
  posix_spawn_file_actions_destroy(&actions);
  // A failed spawn gives 0, which callers test as pid <= 0.
  return error == 0 ? pid : 0;
}

int ExitStatusOf(int status) {
  // A child ended by a signal, SIGKILL included, reports -1.
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

}  // namespace

SystemProgramRunner::SystemProgramRunner(std::chrono::milliseconds wait_limit)
    : wait_limit_(wait_limit) {}

int SystemProgramRunner::RunAndWait(const TextList& argv) {
  const pid_t pid = SpawnProgram(argv, false);
  if (pid <= 0) return -1;
  const std::uint64_t deadline =
      CurrentClock().Ticks() + static_cast<std::uint64_t>(wait_limit_.count());
  int status = 0;
  for (;;) {
    const pid_t done = waitpid(pid, &status, WNOHANG);
    // WNOHANG makes waitpid return 0 while the child still runs; an EINTR is simply retried on the
    // next turn.
    if (done == pid) return ExitStatusOf(status);
    if (done < 0 && errno != EINTR) return -1;
    if (CurrentClock().Ticks() >= deadline) {
      kill(pid, SIGKILL);
      // The blocking wait after SIGKILL reaps the killed child so it does not stay a zombie.
      while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
      }
      return -1;
    }
    SleepMs(kPollMs);
  }
}

bool SystemProgramRunner::Start(const TextList& argv) {
  const pid_t pid = SpawnProgram(argv, true);
  if (pid <= 0) return false;
  // Reap it whenever it ends so it never lingers as a zombie.
  std::thread([pid] {
    int status = 0;
    while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
  }).detach();
  return true;
}

ProgramRunner& DefaultProgramRunner() {
  // A function-local static, built on first use with the 30 second default limit.
  static SystemProgramRunner runner;
  return runner;
}

}  // namespace krv
