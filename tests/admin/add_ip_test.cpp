// The add-IP window against the in-process server peer.
#include "admin/add_ip.h"

#include <gtest/gtest.h>

#include "admin/admin_fixture.h"
#include "krvsafe-peer/command_handler.h"
#include "krvsafe-peer/peer_state.h"

namespace krv {
namespace {

using test::Info;
using test::kServer;
using test::Prompt;
using test::Question;

constexpr const char* kNew = "198.51.100.4";

// Every test starts with the peer's user bound and saved, so kServer has a stored record with a
// connection key.
class AddIpTest : public test::AdminPeerTest {
 protected:
  void SetUp() override {
    AdminPeerTest::SetUp();
    AddBoundRecord();
  }

  // The expiry the server holds for the address; 0 when it holds none.
  int ServerExpiry(const std::string& ip) const {
    for (const peer::AuthorisedIp& entry : server_->Snapshot().ips) {
      if (entry.ip == ip) return entry.expiry;
    }
    return 0;
  }
};

TEST_F(AddIpTest, PrefillTakesTheGivenAddressOrAsksTheServer) {
  // Comparing request counts shows whether the prefill asked the server: a given address sends
  // nothing, while an empty one sends one request and here returns kServer.
  const std::size_t before = RequestCount();
  EXPECT_EQ(PrefillAddIpAddress(kServer, "1.2.3.4", services_.limits), "1.2.3.4");
  EXPECT_EQ(RequestCount(), before);
  EXPECT_EQ(PrefillAddIpAddress(kServer, "", services_.limits), kServer);
  EXPECT_EQ(RequestCount(), before + 1);

  // What the field already holds survives a server that can't say.
  StopServer();
  // Once the peer is stopped, the prefill falls back to its fourth argument (empty when omitted)
  // and shows no box.
  EXPECT_EQ(PrefillAddIpAddress(kServer, "", services_.limits), "");
  EXPECT_EQ(PrefillAddIpAddress(kServer, "", services_.limits, "203.0.113.5"), "203.0.113.5");
  EXPECT_TRUE(prompter_.prompts.empty());
}

TEST_F(AddIpTest, AddsForeverOrForTwelveHoursAfterAYes) {
  prompter_.Answer(true);
  EXPECT_EQ(AddAuthorisedIp(kServer, kNew, IpValidity::kForever, prompter_, services_.limits),
            AddIpOutcome::kAdded);
  EXPECT_EQ(prompter_.prompts,
            (std::vector<Prompt>{Question("确定添加 198.51.100.4 到认证服务器吗？"),
                                 Info("IP地址 198.51.100.4 添加成功，5秒钟后生效！")}));
  // Forever is stored as the peer's ForeverStamp. A second add for the same address replaces it
  // with the current minute stamp plus kAuthoriseMinutes, under the fixture's fixed clock.
  EXPECT_EQ(ServerExpiry(kNew), peer::ForeverStamp());
  EXPECT_NE(OperationLog().find("向服务器127.0.0.1添加授权IP:198.51.100.4"), std::string::npos);

  // Extending: the same address again, now for 12 hours.
  prompter_.Answer(true);
  EXPECT_EQ(AddAuthorisedIp(kServer, kNew, IpValidity::kTwelveHours, prompter_, services_.limits),
            AddIpOutcome::kAdded);
  EXPECT_EQ(ServerExpiry(kNew), GetMinuteStamp() + peer::kAuthoriseMinutes);
}

TEST_F(AddIpTest, DeclinedQuestionSendsNothing) {
  const std::size_t before = RequestCount();
  prompter_.Answer(false);
  EXPECT_EQ(AddAuthorisedIp(kServer, kNew, IpValidity::kForever, prompter_, services_.limits),
            AddIpOutcome::kStayedOpen);
  EXPECT_EQ(RequestCount(), before);
  EXPECT_EQ(ServerExpiry(kNew), 0);
}

TEST_F(AddIpTest, MalformedAddressIsAFormatError) {
  // Each address, including one with a leading zero, one with a leading blank and one with an
  // octet above 255, is refused with only the format warning. No question is asked, since this
  // unscripted prompter would fail the test on one.
  for (const char* address : {"11.022.33.44", "", " 1.2.3.4", "1.2.3.4.5", "256.1.1.1"}) {
    SCOPED_TRACE(address);
    test::ScriptedPrompter prompter;
    EXPECT_EQ(AddAuthorisedIp(kServer, address, IpValidity::kForever, prompter, services_.limits),
              AddIpOutcome::kStayedOpen);
    EXPECT_EQ(prompter.prompts, std::vector<Prompt>{test::Warning("IP地址格式错误，请重新填写。")});
  }
}

TEST_F(AddIpTest, EachFailedTryShowsItsOwnMessage) {
  StopServer();
  // Two tries against a stopped peer give question, failure, question, failure, so prompts 1 and 3
  // are the failures; nothing reaches the operation log.
  for (int attempt = 0; attempt < 2; ++attempt) {
    prompter_.Answer(true);
    EXPECT_EQ(AddAuthorisedIp(kServer, kNew, IpValidity::kForever, prompter_, services_.limits),
              AddIpOutcome::kStayedOpen);
  }
  ASSERT_EQ(prompter_.prompts.size(), 4u);
  for (const std::size_t i : {1u, 3u}) {
    EXPECT_EQ(prompter_.prompts[i].icon, PromptIcon::Information);
    EXPECT_TRUE(prompter_.prompts[i].text.starts_with("IP地址 198.51.100.4 添加失败："))
        << prompter_.prompts[i].text;
  }
  EXPECT_EQ(OperationLog(), "");
}

TEST_F(AddIpTest, ServerRefusalShowsItsText) {
  // A wrong stored password makes the peer refuse, and its refusal text follows the failure
  // prefix.
  ASSERT_TRUE(SetServerField(kServer, "pass", "wrong"));
  prompter_.Answer(true);
  EXPECT_EQ(AddAuthorisedIp(kServer, kNew, IpValidity::kForever, prompter_, services_.limits),
            AddIpOutcome::kStayedOpen);
  EXPECT_EQ(prompter_.prompts.back(),
            Info("IP地址 198.51.100.4 添加失败：授权失败：用户名或密码错误"));
}

}  // namespace
}  // namespace krv
