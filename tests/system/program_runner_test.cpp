/*
 * Runs real programs through SystemProgramRunner to check its exit statuses, -1 for a start
 * failure or an empty argument list, argument passing without a shell, and killing a program at
 * the wait limit.
 */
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

// test compares its arguments as strings, so a 0 means the shell characters arrived literally. The
// 1 shows "a b" stayed one argument.
TEST(SystemProgramRunnerTest, ArgumentsReachTheProgramUntouchedByAnyShell) {
  SystemProgramRunner runner;
  EXPECT_EQ(runner.RunAndWait({"test", "a;b $(x) `y` *", "=", "a;b $(x) `y` *"}), 0);
  EXPECT_EQ(runner.RunAndWait({"test", "a b", "=", "a"}), 1);
}

TEST(SystemProgramRunnerTest, AProgramThatOverrunsTheWaitLimitIsKilled) {
  const test::TempDir temp;
  const std::string started = temp.File("started");
  SystemProgramRunner runner(std::chrono::milliseconds(200));
  // It started (the mark is there) and, left alone, would have ended with 0: -1 is the
  // runner's kill.
  EXPECT_EQ(runner.RunAndWait({"sh", "-c", "echo > \"$0\"; exec sleep 10", started}), -1);
  EXPECT_TRUE(test::ReadRawFile(started) == "\n");
}

}  // namespace
}  // namespace krv
