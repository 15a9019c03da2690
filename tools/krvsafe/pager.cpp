#include "krvsafe/pager.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <iterator>

#include "foundation/files.h"

extern char** environ;

namespace krv::cli {
namespace {

// While the pager runs it owns the keyboard: Ctrl-C is its own (less stops a search
// with it), and a pager that quits before reading everything must not end this
// process with a broken pipe.
class PagerSignalsIgnored {
 public:
  PagerSignalsIgnored() {
    struct sigaction ignore {};
    ignore.sa_handler = SIG_IGN;
    sigemptyset(&ignore.sa_mask);
    for (std::size_t i = 0; i < std::size(kSignals); ++i) {
      sigaction(kSignals[i], &ignore, &saved_[i]);
    }
  }
  ~PagerSignalsIgnored() {
    for (std::size_t i = 0; i < std::size(kSignals); ++i) {
      sigaction(kSignals[i], &saved_[i], nullptr);
    }
  }
  PagerSignalsIgnored(const PagerSignalsIgnored&) = delete;
  PagerSignalsIgnored& operator=(const PagerSignalsIgnored&) = delete;

 private:
  static constexpr int kSignals[] = {SIGPIPE, SIGINT, SIGQUIT};
  struct sigaction saved_[std::size(kSignals)]{};
};

}  // namespace

std::string ChoosePager() {
  const char* pager = std::getenv("PAGER");
  if (pager == nullptr) return "less -R";
  const std::string chosen = pager;
  return chosen == "cat" ? std::string() : chosen;
}

bool WriteThroughPager(const std::string& pager, std::string_view text) {
  int pipe_ends[2];
  if (pager.empty() || pipe2(pipe_ends, O_CLOEXEC) != 0) return false;
  // The user's LESS wins; without one, short output is printed without paging.
  setenv("LESS", "FRX", 0);
  // The pager inherits the ignored signals' default handling, not their being ignored.
  const PagerSignalsIgnored ignored;
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, pipe_ends[0], STDIN_FILENO);
  posix_spawnattr_t attributes;
  posix_spawnattr_init(&attributes);
  sigset_t defaults;
  sigemptyset(&defaults);
  sigaddset(&defaults, SIGPIPE);
  sigaddset(&defaults, SIGINT);
  sigaddset(&defaults, SIGQUIT);
  posix_spawnattr_setsigdefault(&attributes, &defaults);
  posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGDEF);
  const char* argv[] = {"sh", "-c", pager.c_str(), nullptr};
  pid_t child = 0;
  const int spawned = posix_spawn(&child, "/bin/sh", &actions, &attributes,
                                  const_cast<char* const*>(argv), environ);
  posix_spawnattr_destroy(&attributes);
  posix_spawn_file_actions_destroy(&actions);
  close(pipe_ends[0]);
  if (spawned != 0) {
    close(pipe_ends[1]);
    return false;
  }
  WriteToDescriptor(pipe_ends[1], text);
  close(pipe_ends[1]);
  int status = 0;
  while (waitpid(child, &status, 0) < 0 && errno == EINTR) {
  }
  // The shell's answer for a pager that is not installed: it read nothing.
  return !(WIFEXITED(status) && WEXITSTATUS(status) == 127);
}

}  // namespace krv::cli
