#include "system/program_runner.h"

#include <gtest/gtest.h>

#include <chrono>

#include "support/test_support.h"

namespace krv {
namespace {

TEST(SystemProgramRunnerTest, ReportsExitStatusesAndStartFailures) {
  SystemProgramRunner runner;
  EXPECT_EQ(runner.RunAndWait({"true"}), 0);
  EXPECT_EQ(runner.RunAndWait({"false"}), 1);
  EXPECT_EQ(runner.RunAndWait({"/nonexistent/program"}), -1);
  EXPECT_EQ(runner.RunAndWait({}), -1);
  EXPECT_FALSE(runner.Start({"/nonexistent/program"}));
  EXPECT_TRUE(runner.Start({"true"}));
}

TEST(SystemProgramRunnerTest, ArgumentsReachTheProgramUntouchedByAnyShell) {
  SystemProgramRunner runner;
  EXPECT_EQ(runner.RunAndWait({"test", "a;b $(x) `y` *", "=", "a;b $(x) `y` *"}), 0);
  EXPECT_EQ(runner.RunAndWait({"test", "a b", "=", "a"}), 1);
}

TEST(SystemProgramRunnerTest, AProgramThatOverrunsTheWaitLimitIsKilled) {
  SystemProgramRunner runner(std::chrono::milliseconds(200));
  const auto start = std::chrono::steady_clock::now();
  EXPECT_EQ(runner.RunAndWait({"sleep", "10"}), -1);
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(5));
}

}  // namespace
}  // namespace krv
