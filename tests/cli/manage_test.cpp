/*
 * Drives the ip, protect and cdn commands against a test peer bound in SetUp. The tests check exit
 * codes, printed text, the peer's state and the operation or system logs. SetUp gives the peer a
 * second, permanently authorised address and two CDN domains, so list, delete and hosts binding
 * have data to work on. Held takes a fresh snapshot of the peer's state on each call and returns a
 * pointer into it. The ip add, ip clear and protect off commands exit with 1 and change nothing
 * unless --yes is given.
 */
#include <algorithm>

#include "cli_fixture.h"
#include "krvsafe-peer/peer_state.h"

namespace krv::test {
namespace {

// An address authorised forever by SetUp, next to the client's own 127.0.0.1.
constexpr const char* kOther = "198.51.100.7";

class ManageTest : public CliTest {
 protected:
  void SetUp() override {
    CliTest::SetUp();
    ASSERT_EQ(BindPeer(), 0) << err();
    server_->UpdateState([](peer::PeerState& state) {
      state.ips.push_back({kOther, peer::ForeverStamp()});
      state.cdn_domains = {"www.example.com", "static.example.com"};
    });
  }

  const peer::AuthorisedIp* Held(const std::string& ip) {
    snapshot_ = server_->Snapshot();
    const auto found =
        std::find_if(snapshot_.ips.begin(), snapshot_.ips.end(),
                     [&](const peer::AuthorisedIp& entry) { return entry.ip == ip; });
    // The pointer refers into snapshot_, so it holds only until the next Held call replaces the
    // snapshot.
    return found == snapshot_.ips.end() ? nullptr : &*found;
  }

  // The server refuses every later command: the stored password no longer fits.
  void RefuseLogins() { ASSERT_TRUE(server_->AddUser(kUser, "changed")); }

  // Kept as a member so that the pointer returned by Held does not dangle.
  peer::PeerState snapshot_;
};

TEST_F(ManageTest, IpListShowsValidityAndMarksThisClient) {
  ASSERT_EQ(Run({"ip", "add", kServer, "--yes"}), 0) << err();
  ASSERT_EQ(Run({"ip", "list", kServer}), 0) << err();
  EXPECT_NE(out().find(Utf8("服务器IP：127.0.0.1")), std::string::npos) << out();
  EXPECT_NE(out().find(Utf8("2、授权IP清单（2 条）")), std::string::npos) << out();
  EXPECT_NE(out().find(Utf8("127.0.0.1[本机]  剩余：720分钟")), std::string::npos) << out();
  EXPECT_NE(out().find(Utf8("198.51.100.7     永久")), std::string::npos) << out();
}

TEST_F(ManageTest, IpAddWithoutAnAddressAuthorisesTheOneTheServerSees) {
  // Without --yes, the question goes to standard error, the exit code is 1, and nothing reaches
  // the server.
  ASSERT_EQ(Run({"ip", "add", kServer}), 1);
  EXPECT_NE(err().find(Utf8("确定添加 127.0.0.1 到认证服务器吗？")), std::string::npos) << err();
  EXPECT_EQ(Held("127.0.0.1"), nullptr);

  ASSERT_EQ(Run({"ip", "add", kServer, "--yes", "--forever"}), 0) << err();
  EXPECT_EQ(out(), Utf8("IP地址 127.0.0.1 添加成功，5秒钟后生效！\n"));
  ASSERT_NE(Held("127.0.0.1"), nullptr);
  EXPECT_EQ(Held("127.0.0.1")->expiry, peer::ForeverStamp());
  EXPECT_NE(OperationLog().find("向服务器127.0.0.1添加授权IP:127.0.0.1"), std::string::npos);
}

TEST_F(ManageTest, IpAddRefusesAMalformedAddressWithTheWindowsWarning) {
  // A part with a leading zero makes the address malformed, and the request is refused before it
  // is sent.
  EXPECT_EQ(Run({"ip", "add", kServer, "10.022.0.1", "--yes"}), 1);
  EXPECT_EQ(err(), Utf8("IP地址格式错误，请重新填写。\n"));
}

TEST_F(ManageTest, IpDelAndClearChangeTheServerAndTheOperationLog) {
  ASSERT_EQ(Run({"ip", "del", kServer, kOther, "--yes"}), 0) << err();
  EXPECT_EQ(out(), Utf8("删除授权IP：198.51.100.7成功，5秒钟后生效。\n"));
  EXPECT_EQ(Held(kOther), nullptr);
  EXPECT_NE(OperationLog().find("删除127.0.0.1的授权IP:198.51.100.7"), std::string::npos);

  // The server's refusal is a failure, its text on standard error.
  ASSERT_EQ(Run({"ip", "del", kServer, kOther, "--yes"}), 1);
  EXPECT_EQ(out(), "");
  EXPECT_NE(err().find(Utf8("删除授权IP失败：未找到授权IP：198.51.100.7")), std::string::npos)
      << err();

  ASSERT_EQ(Run({"ip", "add", kServer, "10.0.0.1", "--yes"}), 0) << err();
  // Clear without --yes keeps every address.
  ASSERT_EQ(Run({"ip", "clear", kServer}), 1);
  EXPECT_NE(Held("10.0.0.1"), nullptr);
  ASSERT_EQ(Run({"ip", "clear", kServer, "--yes"}), 0) << err();
  EXPECT_TRUE(server_->Snapshot().ips.empty());
  EXPECT_NE(OperationLog().find("清理127.0.0.1的所有授权IP."), std::string::npos);
}

TEST_F(ManageTest, ProtectionOffAsksFirstAndBothWaysAreLogged) {
  // Turning protection off without --yes leaves it on.
  ASSERT_EQ(Run({"protect", "off", kServer}), 1);
  EXPECT_EQ(server_->Snapshot().protection, peer::kProtectionOn);

  ASSERT_EQ(Run({"protect", "off", kServer, "--yes"}), 0) << err();
  EXPECT_NE(server_->Snapshot().protection, peer::kProtectionOn);
  EXPECT_NE(out().find(Utf8("服务器【127.0.0.1】的网站后台防护关闭成功")), std::string::npos);
  // Turning protection on needs no confirmation.
  ASSERT_EQ(Run({"protect", "on", kServer}), 0) << err();
  EXPECT_EQ(server_->Snapshot().protection, peer::kProtectionOn);
  const std::string log = OperationLog();
  EXPECT_NE(log.find("关闭127.0.0.1的网站后台防护"), std::string::npos);
  EXPECT_NE(log.find("开启127.0.0.1的网站后台防护"), std::string::npos);
}

TEST_F(ManageTest, RefusalsOfTheServerFailWithItsText) {
  RefuseLogins();
  const std::vector<std::vector<std::string>> commands = {
      {"protect", "on", kServer},
      {"ip", "list", kServer},
      {"ip", "add", kServer, "10.0.0.1", "--yes"},
      {"ip", "clear", kServer, "--yes"},
      {"cdn", "on", kServer, "--hosts-file", temp_.File("hosts")}};
  // Every command, including cdn, must fail on the login and leave standard output empty.
  for (const auto& command : commands) {
    EXPECT_EQ(Run(command), 1) << command[0] << " " << command[1];
    EXPECT_NE(err().find(Utf8("授权失败：用户名或密码错误")), std::string::npos)
        << command[0] << " " << command[1] << ": " << err();
    EXPECT_EQ(out(), "") << command[0];
  }
}

TEST_F(ManageTest, CdnBindsAndUnbindsTheDomainsInTheGivenHostsFile) {
  const std::string hosts = temp_.File("hosts");
  // A CRLF line that is not the command's own, which cdn off must keep.
  WriteRawFile(hosts, "127.0.0.1\tlocalhost\r\n");
  ASSERT_EQ(Run({"cdn", "on", kServer, "--hosts-file", hosts}), 0) << err();
  EXPECT_EQ(out(), Utf8("设置成功！\n"));
  std::string text = ReadRawFile(hosts);
  EXPECT_NE(text.find("127.0.0.1\twww.example.com"), std::string::npos) << text;
  EXPECT_NE(text.find("127.0.0.1\tstatic.example.com"), std::string::npos);
  // The stored record's cdn field follows the binding: 1 after on, 0 after off.
  EXPECT_EQ(Field(StoredRecord(kServer), "cdn"), "1");
  EXPECT_NE(SystemLog().find("设置Hosts文件绑定"), std::string::npos);

  ASSERT_EQ(Run({"cdn", "off", kServer, "--hosts-file", hosts}), 0) << err();
  text = ReadRawFile(hosts);
  EXPECT_EQ(text.find("example.com"), std::string::npos) << text;
  EXPECT_NE(text.find("localhost"), std::string::npos);
  EXPECT_EQ(Field(StoredRecord(kServer), "cdn"), "0");
}

TEST_F(ManageTest, AServerThatIsNotBoundIsNamedAsSuch) {
  EXPECT_EQ(Run({"ip", "list", "10.1.1.1"}), 1);
  // Only bound servers can be managed; an unknown address fails with an English message.
  EXPECT_EQ(err(), "krvsafe: no bound server 10.1.1.1 (see krvsafe list)\n");
}

}  // namespace
}  // namespace krv::test
