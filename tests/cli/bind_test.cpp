/*
 * Drives the bind, unbind, list, scan and ip subcommands through the CliTest fixture against an
 * in-process peer server on loopback. The tests check the stored server record and its fields, the
 * operation and system logs, and the texts on standard output, standard error and the terminal
 * prompts. They cover a new binding, updates, duplicates, unreachable servers, foreign recent
 * bindings, rejected addresses and ports, and removal.
 */
#include "cli_fixture.h"
#include "foundation/files.h"
#include "system/ini_reader.h"

namespace krv::test {
namespace {

using BindTest = CliTest;

// The first bind both creates the default configuration and stores the record, whose connkey must
// equal the key the peer issued to the user.
TEST_F(BindTest, NewBindingCreatesTheConfigurationStoresTheKeyAndIsListed) {
  ASSERT_EQ(BindPeer(), 0) << err();
  EXPECT_NE(err().find("created the default configuration"), std::string::npos);
  EXPECT_EQ(out(), Utf8("绑定成功！\n"));
  const std::string record = StoredRecord(kServer);
  EXPECT_EQ(Field(record, "port"), std::to_string(server_->port()));
  EXPECT_EQ(Field(record, "connkey"), server_->ConnectionKey(kUser));
  EXPECT_NE(OperationLog().find("添加新绑定：127.0.0.1"), std::string::npos);
  EXPECT_FALSE(CIniReader(GetSettingsIniPath()).GetUpTime(kServer).empty());

  // The note is set on the peer after binding, so it reaches list only through the scan that
  // follows.
  server_->UpdateState([](peer::PeerState& state) { state.server_note = "web1"; });
  ASSERT_EQ(Run({"scan", "--once"}), 0) << err();
  ASSERT_EQ(Run({"list"}), 0) << err();
  EXPECT_NE(out().find(Utf8("正在监听的服务器列表（1个）：")), std::string::npos);
  EXPECT_NE(out().find(Utf8("127.0.0.1（web1）")), std::string::npos) << out();
  EXPECT_NE(out().find(Utf8(Field(record, "softver"))), std::string::npos);
  EXPECT_NE(out().find(Utf8(GetDateTimeText())), std::string::npos);
}

// Collects everything written by several subcommands and by a failed update with a wrong password,
// including both logs. None of it may contain the password, the wrong password or the connection
// key.
TEST_F(BindTest, PasswordAndKeyNeverAppearInOutputOrLogs) {
  ASSERT_EQ(BindPeer(), 0) << err();
  std::string seen = out() + err();
  const std::string key = server_->ConnectionKey(kUser);
  ASSERT_FALSE(key.empty());
  for (const auto& args : std::vector<std::vector<std::string>>{
           {"list"}, {"scan", "--once"}, {"ip", "list", kServer}, {"log", "show", "local"}}) {
    Run(args);
    seen += out() + err();
  }
  // The wrong password makes the update fail with 1.
  ASSERT_EQ(Bind(kServer, server_->port(), {"--update"}, "wrong"), 1);
  seen += out() + err() + OperationLog() + SystemLog();
  EXPECT_EQ(seen.find(kPassword), std::string::npos);
  EXPECT_EQ(seen.find("wrong"), std::string::npos);
  EXPECT_EQ(seen.find(key), std::string::npos);
}

TEST_F(BindTest, SecondNewBindingOfAnAddressIsRefusedAsDuplicate) {
  ASSERT_EQ(BindPeer(), 0) << err();
  // A second new binding of the same address exits 1, prints nothing on standard output and
  // explains the refusal on standard error.
  EXPECT_EQ(BindPeer(), 1);
  EXPECT_EQ(out(), "");
  EXPECT_NE(err().find(Utf8("存在重名的服务器端IP地址【127.0.0.1】，请检查。")), std::string::npos)
      << err();
}

TEST_F(BindTest, UpdateChangesTheRecordWithoutWarningAboutThisVeryClient) {
  ASSERT_EQ(BindPeer(), 0) << err();
  // No --yes: the last binding came from this client's own address, so nothing is asked.
  ASSERT_EQ(Bind(kServer, server_->port(), {"--update", "--ip-notify", "off"}), 0) << err();
  const std::string record = StoredRecord(kServer);
  // --ip-notify off clears only ipauthmsg; adminauthmsg stays 1.
  EXPECT_EQ(Field(record, "ipauthmsg"), "0");
  EXPECT_EQ(Field(record, "adminauthmsg"), "1");
  EXPECT_NE(OperationLog().find("修改绑定：127.0.0.1"), std::string::npos);

  // Without --password-stdin or a terminal, --keep-password leaves the stored password unchanged.
  ASSERT_EQ(Run({"bind", kServer, "--update", "--keep-password"}), 0) << err();
  EXPECT_EQ(Field(StoredRecord(kServer), "pass"), kPassword);
}

TEST_F(BindTest, RecentBindingFromElsewhereAsksAndOnlyYesGoesOn) {
  // Makes the peer report a binding of this user from another address at the current time, inside
  // the 24-hour window.
  server_->UpdateState([](peer::PeerState& state) {
    peer::PeerUser* user = peer::FindUser(state, kUser);
    user->last_bind_ip = "10.9.8.7";
    user->last_bind_time = GetDateTimeText();
  });
  // With no --yes and no terminal to answer, the question counts as answered no, so the run exits
  // 1 and nothing is saved.
  ASSERT_EQ(BindPeer(), 1);
  EXPECT_NE(err().find(Utf8("当前用户名(admin)在24小时内被IP：10.9.8.7绑定使用")),
            std::string::npos)
      << err();
  EXPECT_NE(err().find("answered no"), std::string::npos);
  EXPECT_EQ(StoredRecord(kServer), "");

  ASSERT_EQ(Bind(kServer, server_->port(), {"--yes"}), 0) << err();
  EXPECT_NE(StoredRecord(kServer), "");
}

// A refused connection reports an error, and the record is saved only with --save-on-error. Such a
// record has no up-time in the settings file.
TEST_F(BindTest, UnreachableServerIsSavedOnlyWhenTheErrorQuestionIsAnsweredYes) {
  const int port = DeadPort();
  ASSERT_EQ(Bind(kServer, port), 1);
  EXPECT_NE(err().find(Utf8("发生错误：")), std::string::npos) << err();
  EXPECT_EQ(StoredRecord(kServer), "");
  // --yes answers the routine questions, not this one.
  ASSERT_EQ(Bind(kServer, port, {"--yes"}), 1);
  EXPECT_NE(err().find("answered no (use --save-on-error"), std::string::npos) << err();
  EXPECT_EQ(StoredRecord(kServer), "");

  ASSERT_EQ(Bind(kServer, port, {"--save-on-error"}), 0) << err();
  EXPECT_EQ(out(), Utf8("绑定成功！\n"));
  EXPECT_EQ(Field(StoredRecord(kServer), "port"), std::to_string(port));
  EXPECT_EQ(CIniReader(GetSettingsIniPath()).GetUpTime(kServer), "");
}

TEST_F(BindTest, RulesRefuseABadAddressWithTheirOwnText) {
  // A leading zero in the last group makes the address invalid, and it is refused with exit 1.
  EXPECT_EQ(Bind("1.2.3.04", 822), 1);
  EXPECT_NE(err().find(Utf8("IP地址：1.2.3.04 格式不正确。")), std::string::npos) << err();
  // A port out of range is refused as bad usage, before a password is asked for.
  EXPECT_EQ(Bind(kServer, 70000), 2);
  EXPECT_NE(err().find("--port takes a number from 0 to 65534"), std::string::npos);
}

// An address typed with an input method (full-width digits) comes back as it was typed.
TEST_F(BindTest, TypedAddressReadsTheSameInTheMessagesAboutIt) {
  const std::string typed = Utf8("１.２.３.４");
  // The one answer is the password for the bind that follows, so its prompt can be checked for the
  // typed address.
  AnswerAtTerminal({kPassword});
  EXPECT_EQ(Run({"bind", typed, "--user", kUser}), 1);
  EXPECT_NE(prompts().find("password of admin@" + typed + ": (secret)"), std::string::npos)
      << prompts();
  EXPECT_NE(err().find(Utf8("IP地址：１.２.３.４ 格式不正确。")), std::string::npos) << err();

  ASSERT_EQ(BindPeer(), 0) << err();
  // Both the lookup failure and the delete confirmation must quote the full-width form the user
  // typed.
  EXPECT_EQ(Run({"ip", "list", typed}), 1);
  EXPECT_NE(err().find("no bound server " + typed + " (see krvsafe list)"), std::string::npos)
      << err();
  EXPECT_EQ(Run({"ip", "del", kServer, typed}), 1);
  EXPECT_NE(prompts().find(Utf8("确定要删除授权IP：１.２.３.４ 吗？")), std::string::npos)
      << prompts();
}

// Answers come from the terminal in turn: the password first, then the answer to the error
// question. With "n" nothing is saved, and with "y" the record is saved and the run exits 0.
TEST_F(BindTest, PasswordAndAnswerFromTheTerminal) {
  const int port = DeadPort();
  AnswerAtTerminal({kPassword, "n"});
  ASSERT_EQ(Run({"bind", kServer, "--port", std::to_string(port), "--user", kUser}), 1);
  EXPECT_NE(prompts().find("password of admin@127.0.0.1: (secret)"), std::string::npos)
      << prompts();
  EXPECT_NE(prompts().find(Utf8("发生错误：")), std::string::npos) << prompts();
  EXPECT_NE(prompts().find("[y/N] \n"), std::string::npos) << prompts();
  // The question went to the terminal, not to standard error.
  EXPECT_EQ(err().find("[y/N]"), std::string::npos) << err();
  AnswerAtTerminal({kPassword, "y"});
  ASSERT_EQ(Run({"bind", kServer, "--port", std::to_string(port), "--user", kUser}), 0) << err();
}

TEST_F(BindTest, UnbindRemovesTheRecordAfterYesAndLogsIt) {
  ASSERT_EQ(BindPeer(), 0) << err();
  // Without --yes the question goes unanswered, so the run exits 1 and the record stays.
  ASSERT_EQ(Run({"unbind", kServer}), 1);
  EXPECT_NE(err().find(Utf8("确定要删除  127.0.0.1 的IP绑定吗？")), std::string::npos) << err();
  EXPECT_NE(StoredRecord(kServer), "");

  ASSERT_EQ(Run({"unbind", kServer, "--yes"}), 0) << err();
  EXPECT_EQ(StoredRecord(kServer), "");
  EXPECT_NE(OperationLog().find("删除绑定：127.0.0.1"), std::string::npos);
  // A second unbind finds no record and exits 1.
  EXPECT_EQ(Run({"unbind", kServer, "--yes"}), 1);
  EXPECT_NE(err().find("no bound server 127.0.0.1"), std::string::npos);
}

// Only bind may create the configuration; list without one exits 1, names the missing file and
// leaves the folder empty.
TEST_F(BindTest, SubcommandsOtherThanBindNeedAConfiguration) {
  EXPECT_EQ(Run({"list"}), 1);
  EXPECT_NE(err().find("no configuration at " + temp_.path() + "KrvSafeClient.db"),
            std::string::npos);
  EXPECT_FALSE(FileExists(temp_.File("KrvSafeClient.db")));
}

}  // namespace
}  // namespace krv::test
