/*
 * Tests CServiceCtrl against FakeMachine, which answers "systemctl is-active" from a set of active
 * units and fails only the listed commands. ClearDnsCache checks systemd-resolved, flushes it or
 * restarts it, then checks nscd and restarts it, and its report and message reflect the first
 * failure. RestartService is checked for rejecting unusable unit names before running anything.
 */
#include "system/service_ctrl.h"

#include <gtest/gtest.h>

#include <set>

#include "fake_program_runner.h"

namespace krv {
namespace {

// A machine on which the listed units are active and every other command succeeds
// unless it is listed as failing.
class FakeMachine : public test::FakeProgramRunner {
 public:
  // The unit name is argv[3] because "--quiet" sits at argv[2]. An inactive unit exits with 3.
  FakeMachine(std::set<std::string> active, std::set<TextList> failing = {})
      : active_(std::move(active)), failing_(std::move(failing)) {
    exit_status = [this](const TextList& argv) {
      if (argv.size() == 4 && argv[1] == "is-active") return active_.count(argv[3]) ? 0 : 3;
      return failing_.count(argv) ? 1 : 0;
    };
  }

  // Every call must have been waited for, since the exit statuses drive what happens next.
  std::vector<TextList> Commands() const {
    std::vector<TextList> commands;
    for (const Call& call : calls) {
      EXPECT_TRUE(call.waited);
      commands.push_back(call.argv);
    }
    return commands;
  }

 private:
  std::set<std::string> active_;
  std::set<TextList> failing_;
};

const TextList kIsResolvedActive = {"systemctl", "is-active", "--quiet", "systemd-resolved"};
const TextList kIsNscdActive = {"systemctl", "is-active", "--quiet", "nscd"};
const TextList kFlush = {"resolvectl", "flush-caches"};
const TextList kRestartResolved = {"systemctl", "restart", "systemd-resolved"};
const TextList kRestartNscd = {"systemctl", "restart", "nscd"};

TEST(ServiceCtrlTest, FlushesSystemdResolved) {
  FakeMachine machine({"systemd-resolved"});
  const DnsCacheResult result = CServiceCtrl(machine).ClearDnsCache();
  EXPECT_TRUE(result.report.ok);
  // nscd is inactive, so it is only checked, never restarted.
  EXPECT_EQ(machine.Commands(), (std::vector<TextList>{kIsResolvedActive, kFlush, kIsNscdActive}));
  EXPECT_EQ(result.message.text, "DNS缓存清理完毕！");
  EXPECT_EQ(result.message.icon, MessageIcon::Information);
  EXPECT_EQ(result.message.caption, "Korvan");
}

// A failed flush is followed by a restart of systemd-resolved, and the result still counts as ok.
TEST(ServiceCtrlTest, RestartsResolvedWhenFlushingFailsAndRestartsNscd) {
  FakeMachine machine({"systemd-resolved", "nscd"}, {kFlush});
  const DnsCacheResult result = CServiceCtrl(machine).ClearDnsCache();
  EXPECT_TRUE(result.report.ok);
  EXPECT_EQ(machine.Commands(), (std::vector<TextList>{kIsResolvedActive, kFlush, kRestartResolved,
                                                       kIsNscdActive, kRestartNscd}));
}

// systemd-resolved is inactive, so nothing is flushed. The failed nscd restart supplies both the
// report text and the warning message text.
TEST(ServiceCtrlTest, AFailedRestartIsReportedAsAWarning) {
  FakeMachine machine({"nscd"}, {kRestartNscd});
  const DnsCacheResult result = CServiceCtrl(machine).ClearDnsCache();
  EXPECT_FALSE(result.report.ok);
  EXPECT_EQ(result.report.text, "无法重新启动服务 nscd");
  EXPECT_EQ(result.message.icon, MessageIcon::Warning);
  EXPECT_EQ(result.message.text, "DNS缓存清理失败：无法重新启动服务 nscd");
}

TEST(ServiceCtrlTest, NoCachingServiceMeansNothingToClear) {
  FakeMachine machine({});
  const DnsCacheResult result = CServiceCtrl(machine).ClearDnsCache();
  EXPECT_TRUE(result.report.ok);
  EXPECT_EQ(machine.Commands(), (std::vector<TextList>{kIsResolvedActive, kIsNscdActive}));
  EXPECT_EQ(result.message.text, "DNS缓存清理完毕！");
}

// Empty names, a leading dash, spaces, ';', '/' and non-ASCII letters are all refused without any
// command. '@' and '.' are allowed.
TEST(ServiceCtrlTest, RestartServiceRefusesNamesThatAreNotUnitNames) {
  FakeMachine machine({});
  CServiceCtrl services(machine);
  for (const char* name : {"", "--force", "a b", "x;reboot", "a/b", "名称"}) {
    EXPECT_FALSE(services.RestartService(name).ok) << name;
  }
  EXPECT_TRUE(machine.calls.empty());
  EXPECT_TRUE(services.RestartService("getty@tty1.service").ok);
  EXPECT_EQ(machine.Commands(),
            (std::vector<TextList>{{"systemctl", "restart", "getty@tty1.service"}}));
}

}  // namespace
}  // namespace krv
