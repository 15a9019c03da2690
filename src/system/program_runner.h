// Every program the client starts goes through this interface, always as an argument
// list and never through a shell, so no text can change what a command does. Tests
// bind a fake and look at the argument lists instead of launching anything.
#pragma once

#include <chrono>

#include "foundation/text.h"

namespace krv {

class ProgramRunner {
 public:
  virtual ~ProgramRunner() = default;
  // Runs argv[0] (looked up on PATH) with the rest as its arguments and waits for it;
  // its exit status, or -1 when it could not start, was killed or overran the wait limit.
  virtual int RunAndWait(const TextList& argv) = 0;
  // Starts the program and returns at once; true when it started.
  virtual bool Start(const TextList& argv) = 0;
};

// Starts real processes. Standard input and output of a child are /dev/null; a child
// that overruns the wait limit of RunAndWait is killed.
class SystemProgramRunner : public ProgramRunner {
 public:
  explicit SystemProgramRunner(
      std::chrono::milliseconds wait_limit = std::chrono::milliseconds(30000));
  int RunAndWait(const TextList& argv) override;
  bool Start(const TextList& argv) override;

 private:
  std::chrono::milliseconds wait_limit_;
};

// The process-wide runner of real programs.
ProgramRunner& DefaultProgramRunner();

}  // namespace krv
