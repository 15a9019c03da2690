// The management window's operations against the in-process server peer: the questions,
// the messages, the operation log, what the server holds afterwards and the hosts file.
#include "admin/management_actions.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>

#include "admin/admin_fixture.h"
#include "admin/management_fetch.h"
#include "krvsafe-peer/peer_state.h"

namespace krv {
namespace {

using test::Error;
using test::Info;
using test::kServer;
using test::Prompt;
using test::Question;

constexpr const char* kOther = "198.51.100.7";

// Fixture on top of the shared peer fixture. Every case starts with a bound record for kServer and
// two authorised addresses on the server, so deletes and clears always have something to remove
// and something that must survive.
class ManagementActionsTest : public test::AdminPeerTest {
 protected:
  // The base setup runs first, then the record is added, then the server state is changed. Both
  // addresses use ForeverStamp, so no expiry can drop them while a case runs.
  void SetUp() override {
    AdminPeerTest::SetUp();
    AddBoundRecord();
    server_->UpdateState([](peer::PeerState& state) {
      state.ips.push_back({kOther, peer::ForeverStamp()});
      state.ips.push_back({"198.51.100.8", peer::ForeverStamp()});
    });
  }

  // A fresh ManagementActions for each call, built on the fixture's shared prompter and services.
  // Prompts from successive calls therefore pile up in prompter_.prompts in call order.
  ManagementActions Actions() { return ManagementActions(kServer, prompter_, services_); }

  // Looks at the server's own Snapshot, not at anything the client shows, and matches whole ip
  // strings only.
  bool ServerHolds(const std::string& ip) const {
    const peer::PeerState state = server_->Snapshot();
    return std::any_of(state.ips.begin(), state.ips.end(),
                       [&ip](const peer::AuthorisedIp& entry) { return entry.ip == ip; });
  }

  int Protection() const { return server_->Snapshot().protection; }
};

// The row text has a leading blank, a place in full-width brackets and the own-machine marker. The
// question, the message and the log line all name only the bare address, so the action strips
// these parts before it asks and sends.
TEST_F(ManagementActionsTest, DeleteIpUsesTheBareAddressOfTheRow) {
  prompter_.Answer(true);
  EXPECT_TRUE(Actions().DeleteIp(" 198.51.100.7（美国）[本机]"));
  EXPECT_EQ(prompter_.prompts,
            (std::vector<Prompt>{Question("确定要删除授权IP：198.51.100.7 吗？"),
                                 Info("删除授权IP：198.51.100.7成功，5秒钟后生效。")}));
  EXPECT_FALSE(ServerHolds(kOther));
  EXPECT_TRUE(ServerHolds("198.51.100.8"));
  // The log line names the server first, then the removed address.
  EXPECT_NE(OperationLog().find("删除127.0.0.1的授权IP:198.51.100.7"), std::string::npos);
}

// Two early exits. A declined question, and a row that is blank after trimming. The blank row is
// refused without asking at all: prompts holds only the first call's question, and the unchanged
// RequestCount shows neither call reached the server.
TEST_F(ManagementActionsTest, DeleteIpDeclinedOrWithoutARowSendsNothing) {
  const std::size_t before = RequestCount();
  prompter_.Answer(false);
  EXPECT_FALSE(Actions().DeleteIp(kOther));
  EXPECT_FALSE(Actions().DeleteIp("  "));
  EXPECT_EQ(prompter_.prompts,
            std::vector<Prompt>{Question("确定要删除授权IP：198.51.100.7 吗？")});
  EXPECT_EQ(RequestCount(), before);
  EXPECT_TRUE(ServerHolds(kOther));
}

// The server has no such address. The call still returns true, as a performed action does. It
// shows the server's own text after the failure prefix as information and writes no operation log
// line.
TEST_F(ManagementActionsTest, DeleteIpFailureShowsTheServersText) {
  prompter_.Answer(true);
  EXPECT_TRUE(Actions().DeleteIp("203.0.113.9"));
  EXPECT_EQ(prompter_.prompts.back(), Info("删除授权IP失败：未找到授权IP：203.0.113.9"));
  EXPECT_EQ(OperationLog(), "");
}

// Declining returns false and leaves the server as it was. The second call asks the same question
// again before clearing, so the question appears twice before the success message.
TEST_F(ManagementActionsTest, ClearIpsAsksThenClearsEverything) {
  prompter_.Answer(false);
  EXPECT_FALSE(Actions().ClearIps());
  EXPECT_TRUE(ServerHolds(kOther));

  prompter_.Answer(true);
  EXPECT_TRUE(Actions().ClearIps());
  const Prompt question = Question("确定要清空服务器 127.0.0.1 上的所有授权的IP地址吗？");
  EXPECT_EQ(prompter_.prompts,
            (std::vector<Prompt>{question, question, Info("清除所有IP成功，5秒钟后生效。")}));
  // Even the ForeverStamp entries are gone: clearing ignores expiry.
  EXPECT_TRUE(server_->Snapshot().ips.empty());
  EXPECT_NE(OperationLog().find("清理127.0.0.1的所有授权IP."), std::string::npos);
}

// With the server stopped the exchange fails, but the call still returns true so the window
// fetches again. The reason depends on the connection error, so only the icon, the prefix and a
// non-empty tail are checked.
TEST_F(ManagementActionsTest, ClearIpsFailureStillAsksForAFetch) {
  StopServer();
  prompter_.Answer(true);
  EXPECT_TRUE(Actions().ClearIps());
  ASSERT_EQ(prompter_.prompts.size(), 2u);
  EXPECT_EQ(prompter_.prompts[1].icon, PromptIcon::Information);
  EXPECT_TRUE(prompter_.prompts[1].text.starts_with("清理所有IP失败："))
      << prompter_.prompts[1].text;
  EXPECT_GT(prompter_.prompts[1].text.size(), std::string("清理所有IP失败：").size());
  EXPECT_EQ(OperationLog(), "");
}

// Turning protection off asks first; turning it on does not. A declined switch leaves the server
// list unmarked and protection on. Each switch that was carried out marks the list as changed.
TEST_F(ManagementActionsTest, ProtectionOffAsksAndOnDoesNot) {
  prompter_.Answer(false);
  EXPECT_FALSE(Actions().SwitchProtection(false));
  EXPECT_FALSE(IsServerListChanged());
  EXPECT_EQ(Protection(), peer::kProtectionOn);

  prompter_.Answer(true);
  EXPECT_TRUE(Actions().SwitchProtection(false));
  EXPECT_TRUE(IsServerListChanged());
  // Only "not on" is checked, because the off value the server stores is not fixed by this call.
  EXPECT_NE(Protection(), peer::kProtectionOn);
  EXPECT_TRUE(Actions().SwitchProtection(true));
  EXPECT_EQ(Protection(), peer::kProtectionOn);

  const Prompt question = Question(
      "确定要关闭服务器【127.0.0.1】的网站后台防护功能吗？\n\n关闭后该服务器上的网站后台将不受到保"
      "护。");
  // Expected order: the declined question, the accepted question, the off message, then the on
  // message with no question before it.
  EXPECT_EQ(
      prompter_.prompts,
      (std::vector<Prompt>{question, question,
                           Info("服务器【127.0.0.1】的网站后台防护关闭成功，5 秒钟后生效。"),
                           Info("服务器【127.0.0.1】的网站后台防护开启成功，5 秒钟后生效。")}));
  const std::string log = OperationLog();
  EXPECT_NE(log.find("关闭127.0.0.1的网站后台防护"), std::string::npos) << log;
  EXPECT_NE(log.find("开启127.0.0.1的网站后台防护"), std::string::npos) << log;
}

// A wrong stored password makes the server refuse authorisation. The one Error prompt carries the
// server's reason with no success or failure wrapper. The list is still marked as changed even
// though nothing was switched.
TEST_F(ManagementActionsTest, ProtectionFailureShowsTheErrorAloneAndStillMarksTheList) {
  ASSERT_TRUE(SetServerField(kServer, "pass", "wrong"));
  EXPECT_TRUE(Actions().SwitchProtection(true));
  EXPECT_EQ(prompter_.prompts, std::vector<Prompt>{Error("授权失败：用户名或密码错误")});
  EXPECT_TRUE(IsServerListChanged());
  EXPECT_EQ(OperationLog(), "");
}

// Four domains on the server: one in mixed case, one with a port and path, one with a blank and a
// semicolon, and one without a dot. The hosts file starts as a single CRLF line that every case
// must keep.
class CdnBindingTest : public ManagementActionsTest {
 protected:
  void SetUp() override {
    ManagementActionsTest::SetUp();
    server_->UpdateState([](peer::PeerState& state) {
      state.cdn_domains = {"www.Example.com", "admin.example.com:8080/login", "bad name;x.com",
                           "nodot"};
    });
    test::WriteRawFile(services_.hosts_path, "127.0.0.1\tlocalhost\r\n");
  }

  std::string Hosts() const { return test::ReadRawFile(services_.hosts_path); }
};

// Binding appends one CRLF line per usable domain: lower-cased, cut before the port and path, with
// the two malformed names left out. Unbinding restores the file byte for byte. The stored cdn flag
// follows each step.
TEST_F(CdnBindingTest, BindingWritesTheHostsFileTheRecordAndTheSystemLog) {
  // The call gives the former state first and the wanted state second: false then true binds.
  EXPECT_TRUE(Actions().SetCdnBinding(false, true));
  EXPECT_EQ(prompter_.prompts, std::vector<Prompt>{Info("设置成功！")});
  EXPECT_EQ(Hosts(),
            "127.0.0.1\tlocalhost\r\n127.0.0.1\twww.example.com\r\n"
            "127.0.0.1\tadmin.example.com\r\n");
  EXPECT_EQ(StoredField("cdn"), "1");
  // The system log keeps the domains as the server sent them, original case and port/path
  // included, joined by '|'.
  EXPECT_NE(SystemLog().find("设置Hosts文件绑定（www.Example.com|admin.example.com:8080/login|"),
            std::string::npos)
      << SystemLog();

  EXPECT_TRUE(Actions().SetCdnBinding(true, false));
  EXPECT_EQ(prompter_.prompts.back(), Info("取消成功！"));
  EXPECT_EQ(Hosts(), "127.0.0.1\tlocalhost\r\n");
  EXPECT_EQ(StoredField("cdn"), "0");
  EXPECT_NE(SystemLog().find("取消Hosts文件绑定（"), std::string::npos);
}

// Before and after are both bound. The success message still appears and the flag in memory reads
// "1", but no system log line is written because nothing changed.
TEST_F(CdnBindingTest, UnchangedStateWritesNoSystemLogLine) {
  EXPECT_TRUE(Actions().SetCdnBinding(true, true));
  EXPECT_EQ(prompter_.prompts, std::vector<Prompt>{Info("设置成功！")});
  EXPECT_EQ(SystemLog(), "");
  EXPECT_EQ(MemoryField("cdn"), "1");
}

// With no hosts file, both directions fail with their own prefix and return false. The flag in
// memory stays "0" and nothing is logged.
TEST_F(CdnBindingTest, HostsErrorsAreShownAndChangeNothing) {
  std::remove(services_.hosts_path.c_str());
  EXPECT_FALSE(Actions().SetCdnBinding(false, true));
  EXPECT_FALSE(Actions().SetCdnBinding(true, false));
  EXPECT_EQ(prompter_.prompts, (std::vector<Prompt>{Info("设置失败：未找到hosts文件"),
                                                    Info("取消失败：未找到hosts文件")}));
  EXPECT_EQ(MemoryField("cdn"), "0");
  EXPECT_EQ(SystemLog(), "");
}

// For each direction the stored flag is first set to the opposite of the target. Then the
// configuration file is swapped for a folder so the save fails. The call reports the unsaved-flag
// text after that direction's prefix and returns false. Both the flag in memory and ReadCdnBinding
// keep the former value, which is what puts the box back.
TEST_F(CdnBindingTest, FlagThatCannotBeSavedIsReportedAndTheBoxGoesBack) {
  struct Case {
    bool bind;
    const char* stored_flag;
    const char* message;
  };
  const Case cases[] = {
      {true, "0", "设置失败："},
      {false, "1", "取消失败："},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.message);
    ASSERT_TRUE(SetServerField(kServer, "cdn", c.stored_flag));
    ASSERT_TRUE(SaveConfiguration());
    // A folder where the file should be: the rename over it fails.
    ASSERT_EQ(std::remove(GetConfigurationPath().c_str()), 0);
    ASSERT_EQ(::mkdir(GetConfigurationPath().c_str(), 0700), 0);
    test::ScriptedPrompter prompter;
    // A fresh prompter for each case, so prompts hold only that case's message.
    EXPECT_FALSE(ManagementActions(kServer, prompter, services_).SetCdnBinding(!c.bind, c.bind));
    EXPECT_EQ(prompter.prompts,
              std::vector<Prompt>{Info(c.message + std::string(kCdnFlagUnsavedText))});
    EXPECT_EQ(MemoryField("cdn"), c.stored_flag);
    // ReadCdnBinding gives back the former state: true when the case tried to unbind.
    EXPECT_EQ(ReadCdnBinding(kServer), c.bind == false);
    // Removing the folder lets the next case's SaveConfiguration write the file again.
    ASSERT_EQ(::rmdir(GetConfigurationPath().c_str()), 0);
  }
  // The hosts file did change both times (bound, then unbound), and the system log says so.
  EXPECT_EQ(Hosts().find("example.com"), std::string::npos) << Hosts();
  EXPECT_NE(SystemLog().find("设置Hosts文件绑定（"), std::string::npos);
  EXPECT_NE(SystemLog().find("取消Hosts文件绑定（"), std::string::npos);
}

// The wrong password makes the domain query fail. The raw reply is shown after the error prefix,
// and neither the hosts file nor the flag is touched.
TEST_F(CdnBindingTest, DomainQueryFailureLeavesEverythingAsItWas) {
  ASSERT_TRUE(SetServerField(kServer, "pass", "wrong"));
  EXPECT_FALSE(Actions().SetCdnBinding(false, true));
  EXPECT_EQ(prompter_.prompts,
            std::vector<Prompt>{Error("错误：<err><data>授权失败：用户名或密码错误</data>")});
  EXPECT_EQ(Hosts(), "127.0.0.1\tlocalhost\r\n");
  EXPECT_EQ(MemoryField("cdn"), "0");
}

}  // namespace
}  // namespace krv
