// Records the programs a service would start instead of starting them.
#pragma once

#include <functional>
#include <vector>

#include "system/program_runner.h"

namespace krv::test {

class FakeProgramRunner : public ProgramRunner {
 public:
  struct Call {
    TextList argv;
    bool waited;
  };

  int RunAndWait(const TextList& argv) override {
    calls.push_back({argv, true});
    return exit_status ? exit_status(argv) : 0;
  }
  bool Start(const TextList& argv) override {
    calls.push_back({argv, false});
    return start_result;
  }

  std::vector<Call> calls;
  std::function<int(const TextList&)> exit_status;
  bool start_result = true;
};

}  // namespace krv::test
