#include "krvsafe/terminal_input.h"

#include <gtest/gtest.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <string>

namespace krv::test {
namespace {

// Reads from the terminal's other end until text has come, within a bounded number of
// short waits.
bool AwaitOutput(int master, const std::string& text) {
  std::string seen;
  for (int round = 0; round < 500 && seen.find(text) == std::string::npos; ++round) {
    pollfd ready{master, POLLIN, 0};
    if (poll(&ready, 1, 20) == 1) {
      char buffer[256];
      const ssize_t got = read(master, buffer, sizeof buffer);
      if (got > 0) seen.append(buffer, static_cast<std::size_t>(got));
    }
  }
  return seen.find(text) != std::string::npos;
}

bool Echoes(int master) {
  termios state{};
  return tcgetattr(master, &state) == 0 && (state.c_lflag & ECHO) != 0;
}

// A password prompt on a real (pseudo) terminal, ended by each of the signals a person
// or the system sends: the terminal echoes again afterwards, and the process ends by
// that signal as it would have without the prompt.
TEST(TerminalInputTest, EchoComesBackWhenASignalEndsThePasswordPrompt) {
  for (const int signal_number : {SIGINT, SIGTERM, SIGHUP}) {
    int master = -1;
    const pid_t child = forkpty(&master, nullptr, nullptr, nullptr);
    ASSERT_GE(child, 0);
    if (child == 0) {
      std::string line;
      cli::AskAtTerminal("password: ", true, line);
      _exit(0);
    }
    ASSERT_TRUE(AwaitOutput(master, "password: ")) << signal_number;
    for (int round = 0; round < 500 && Echoes(master); ++round) usleep(2000);
    ASSERT_FALSE(Echoes(master)) << "the prompt should hide what is typed";
    kill(child, signal_number);
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == signal_number) << status;
    EXPECT_TRUE(Echoes(master)) << signal_number;
    close(master);
  }
}

TEST(TerminalInputTest, AnAnswerIsReadAndTheStateRestored) {
  int master = -1;
  const pid_t child = forkpty(&master, nullptr, nullptr, nullptr);
  ASSERT_GE(child, 0);
  if (child == 0) {
    std::string line;
    const bool read = cli::AskAtTerminal("password: ", true, line);
    termios state{};
    tcgetattr(STDIN_FILENO, &state);
    _exit(read && line == "s3cret" && (state.c_lflag & ECHO) != 0 ? 0 : 1);
  }
  ASSERT_TRUE(AwaitOutput(master, "password: "));
  for (int round = 0; round < 500 && Echoes(master); ++round) usleep(2000);
  ASSERT_EQ(write(master, "s3cret\r", 7), 7);
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
  close(master);
}

}  // namespace
}  // namespace krv::test
