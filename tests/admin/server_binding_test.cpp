// The binding window's form and its OK sequence against the in-process server peer.
#include "admin/server_binding.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdio>

#include "admin/admin_fixture.h"
#include "admin/forging_server.h"
#include "krvsafe-peer/command_handler.h"
#include "system/ini_reader.h"

namespace krv {
namespace {

using test::Error;
using test::Info;
using test::kServer;
using test::Prompt;
using test::Question;

// Binding fixture. Its helpers build a form aimed at the running peer and shape the server state
// that decides whether the recent-binding warning appears.
class ServerBindingTest : public test::AdminPeerTest {
 protected:
  // Starts from add mode, so the defaults apply, and fills in the peer's address, current port and
  // test credentials.
  BindingForm NewForm() const {
    BindingForm form = FillBindingForm("");
    form.address = kServer;
    form.port = std::to_string(server_->port());
    form.user = test::kUser;
    form.password = test::kPassword;
    return form;
  }

  // The place goes right after the address: callers pass "[name] " or an empty string.
  std::string WarningText(const std::string& place) const {
    return "当前用户名(admin)在24小时内被IP：127.0.0.1" + place +
           "绑定使用，有可能正在使用中。\n\n您确定要继续使用该用户名绑定吗？";
  }

  // Sets when the test user was last bound on the server side, which decides whether BindServer
  // warns.
  void SetLastBindTime(const std::string& time) {
    server_->UpdateState([&time](peer::PeerState& state) {
      peer::FindUser(state, test::kUser)->last_bind_time = time;
    });
  }
};

TEST_F(ServerBindingTest, AddModeStartsWithTheUsualPortAndBothNotifications) {
  const BindingForm form = FillBindingForm("");
  EXPECT_EQ(form.port, "822");
  EXPECT_TRUE(form.notify_ip_auth);
  EXPECT_TRUE(form.notify_admin_login);
  EXPECT_TRUE(form.address_editable);
  EXPECT_TRUE(form.address.empty());
  EXPECT_TRUE(form.alias_text.empty());
}

// The stored list holds a record without an enable tag before the target. In modify mode the
// address is locked, the alias is trimmed and prefixed, a "0" flag reads off and an empty one
// reads on. An address without a record gives an empty address, port "0", both flags off and an
// editable address.
TEST_F(ServerBindingTest, ModifyModeFillsTheFormFromTheRecordAndTheAlias) {
  SetServerList("|||<ip>10.0.0.1</ip>|||<enable>1</enable><ip>" + std::string(kServer) +
                "</ip><port>9000</port><user>admin</user><pass>Pa55</pass>"
                "<ipauthmsg>0</ipauthmsg><adminauthmsg></adminauthmsg>");
  CIniReader(GetSettingsIniPath()).SetServerNote(kServer, "  机房一  ");
  const BindingForm form = FillBindingForm(kServer);
  EXPECT_EQ(form.address, kServer);
  EXPECT_FALSE(form.address_editable);
  EXPECT_EQ(form.port, "9000");
  EXPECT_EQ(form.user, "admin");
  EXPECT_EQ(form.password, "Pa55");
  EXPECT_EQ(form.alias_text, "别名：机房一");
  EXPECT_FALSE(form.notify_ip_auth);
  EXPECT_TRUE(form.notify_admin_login);

  const BindingForm missing = FillBindingForm("10.9.9.9");
  EXPECT_TRUE(missing.address.empty());
  EXPECT_EQ(missing.port, "0");
  EXPECT_FALSE(missing.notify_ip_auth);
  EXPECT_FALSE(missing.notify_admin_login);
  EXPECT_TRUE(missing.address_editable);
}

// The address, with blanks inside and around it, is normalised and written back into the form. The
// user loses its blank and keeps its case in the form, but is stored lower-cased. A new record
// stores both notifications as 1 whatever the form says. The up time is the fixed clock time.
TEST_F(ServerBindingTest, NewBindingIsSavedWithTheServersIdentity) {
  BindingForm form = NewForm();
  form.address = " 127.0. 0.1 ";
  form.user = "Ad min";
  form.notify_ip_auth = false;
  form.notify_admin_login = false;

  EXPECT_EQ(BindServer(form, "", prompter_, services_), BindOutcome::kSaved);
  EXPECT_EQ(prompter_.prompts, std::vector<Prompt>{Info("绑定成功！")});
  EXPECT_EQ(form.address, kServer);
  EXPECT_EQ(form.user, "Admin");

  // What the file holds: the user lower-cased, the fixed flags of a new record, and what
  // the server handed out.
  EXPECT_EQ(StoredField("user"), "admin");
  EXPECT_EQ(StoredField("pass"), "Pa55");
  EXPECT_EQ(StoredField("port"), std::to_string(server_->port()));
  EXPECT_EQ(StoredField("ipauthmsg"), "1");
  EXPECT_EQ(StoredField("adminauthmsg"), "1");
  EXPECT_EQ(StoredField("cdn"), "0");
  EXPECT_EQ(StoredField("softtype"), peer::kSoftType);
  EXPECT_EQ(StoredField("softver"), peer::kSoftVersion);
  EXPECT_EQ(StoredField("connkey"), server_->ConnectionKey("admin"));
  EXPECT_EQ(CIniReader(GetSettingsIniPath()).GetUpTime(kServer), "2024-05-03 10:00:00");

  const auto requests = server_->ReceivedRequests();
  // Exactly two requests, in order: command 15 carrying the lower-cased user, then command 1.
  ASSERT_EQ(requests.size(), 2u);
  EXPECT_NE(requests[0].find("<user>admin</user>"), std::string::npos);
  EXPECT_NE(requests[0].find("<cmd>15</cmd>"), std::string::npos);
  EXPECT_NE(requests[1].find("<cmd>1</cmd>"), std::string::npos);

  const std::string log = OperationLog();
  EXPECT_NE(log.find("添加新绑定：127.0.0.1"), std::string::npos) << log;
  // The password must never appear in the operation log.
  EXPECT_EQ(log.find("Pa55"), std::string::npos);
}

// The stored address has blanks around it, and the duplicate check still finds it. The form is
// refused before any request, and the list text stays byte for byte.
TEST_F(ServerBindingTest, DuplicateAddressIsRefusedEvenWithBlanksAroundTheStoredOne) {
  const std::string list = "|||<enable>1</enable><ip> 127.0.0.1 </ip><port>1</port>";
  SetServerList(list);
  BindingForm form = NewForm();
  EXPECT_EQ(BindServer(form, "", prompter_, services_), BindOutcome::kStayedOpen);
  EXPECT_EQ(prompter_.prompts,
            std::vector<Prompt>{Info("存在重名的服务器端IP地址【127.0.0.1】，请检查。")});
  EXPECT_EQ(GetServerList(), list);
  EXPECT_EQ(RequestCount(), 0u);
  EXPECT_EQ(OperationLog(), "");
}

// The own public address equals the server, so no warning appears. The rebind gets a new key from
// the server, and the stored list is rebuilt with the separator after each record, not before.
TEST_F(ServerBindingTest, ModifyChangesTheFieldsAndRebindsWithANewKey) {
  AddBoundRecord();
  const std::string old_key = MemoryField("connkey");
  SetOwnPublicAddress(kServer);  // the last binding was our own
  BindingForm form = FillBindingForm(kServer);
  form.notify_ip_auth = false;
  form.user = "ADMIN";

  EXPECT_EQ(BindServer(form, kServer, prompter_, services_), BindOutcome::kSaved);
  EXPECT_EQ(prompter_.prompts, std::vector<Prompt>{Info("绑定成功！")});
  EXPECT_EQ(StoredField("user"), "admin");
  EXPECT_EQ(StoredField("ipauthmsg"), "0");
  EXPECT_EQ(StoredField("adminauthmsg"), "1");
  EXPECT_EQ(StoredField("connkey"), server_->ConnectionKey("admin"));
  EXPECT_NE(StoredField("connkey"), old_key);
  EXPECT_EQ(StoredServerList().find("|||<enable>"), std::string::npos)
      << "a rebuilt list puts the separator after each record";
  EXPECT_NE(OperationLog().find("修改绑定：127.0.0.1"), std::string::npos);
}

// The own public address is not the server here, so the server's record of a recent binding
// triggers a question before saving. A found place appears in square brackets; a place of a single
// character is left out.
TEST_F(ServerBindingTest, RecentBindingFromElsewhereAsksFirst) {
  AddBoundRecord();
  places_[kServer] = "本地网络";
  BindingForm form = FillBindingForm(kServer);
  prompter_.Answer(true);
  EXPECT_EQ(BindServer(form, kServer, prompter_, services_), BindOutcome::kSaved);
  EXPECT_EQ(prompter_.prompts,
            (std::vector<Prompt>{Question(WarningText("[本地网络] ")), Info("绑定成功！")}));

  // A place name of one character is left out.
  places_[kServer] = "X";
  test::ScriptedPrompter second;
  second.Answer(true);
  form = FillBindingForm(kServer);
  EXPECT_EQ(BindServer(form, kServer, second, services_), BindOutcome::kSaved);
  EXPECT_EQ(second.prompts.front(), Question(WarningText("")));
}

// Declining after the two requests puts the list in memory back to the stored text, so the
// unticked notification is not kept. For a new binding, nothing of the record remains.
TEST_F(ServerBindingTest, DecliningTheWarningDiscardsTheChangeInMemory) {
  AddBoundRecord();
  const std::string stored = StoredServerList();
  BindingForm form = FillBindingForm(kServer);
  form.notify_admin_login = false;
  prompter_.Answer(false);
  EXPECT_EQ(BindServer(form, kServer, prompter_, services_), BindOutcome::kStayedOpen);
  EXPECT_EQ(prompter_.prompts, std::vector<Prompt>{Question(WarningText(""))});
  EXPECT_EQ(GetServerList(), stored);
  EXPECT_EQ(MemoryField("adminauthmsg"), "1");
  EXPECT_EQ(RequestCount(), 2u) << "the key binding and the question of who bound last";

  // A new binding declined the same way leaves no record behind.
  SetServerList("");
  ASSERT_TRUE(SaveConfiguration());
  form = NewForm();
  prompter_.Answer(false);
  EXPECT_EQ(BindServer(form, "", prompter_, services_), BindOutcome::kStayedOpen);
  EXPECT_EQ(FindServerRecord(kServer), "");
}

// No question in either case: when the own public address is the server's, or when the last
// binding is dated the previous day. Each case adds the record again before it runs.
TEST_F(ServerBindingTest, NoWarningForOwnAddressOrAnOlderBinding) {
  struct Case {
    const char* name;
    const char* own_address;
    const char* last_time;
  };
  const Case cases[] = {
      {"own address", kServer, nullptr},
      {"bound yesterday", "", "2024-05-02 23:59:59"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    AddBoundRecord();
    SetOwnPublicAddress(c.own_address);
    if (c.last_time != nullptr) SetLastBindTime(c.last_time);
    test::ScriptedPrompter prompter;
    BindingForm form = FillBindingForm(kServer);
    EXPECT_EQ(BindServer(form, kServer, prompter, services_), BindOutcome::kSaved);
    EXPECT_EQ(prompter.prompts, std::vector<Prompt>{Info("绑定成功！")});
  }
}

// The question carries a real connection reason, not the unknown-error text. The record is saved
// only on yes. Because the server never answered, no up time is stored either way.
TEST_F(ServerBindingTest, UnreachableServerAsksWhetherToSaveAnyway) {
  const int port = StopServer();
  for (const bool save : {false, true}) {
    SCOPED_TRACE(save ? "saved anyway" : "not saved");
    test::ScriptedPrompter prompter;
    prompter.Answer(save);
    BindingForm form = NewForm();
    form.port = std::to_string(port);
    EXPECT_EQ(BindServer(form, "", prompter, services_),
              save ? BindOutcome::kSaved : BindOutcome::kStayedOpen);
    ASSERT_GE(prompter.prompts.size(), 1u);
    const Prompt& question = prompter.prompts[0];
    EXPECT_EQ(question.icon, PromptIcon::Question);
    EXPECT_TRUE(question.text.starts_with("发生错误：")) << question.text;
    EXPECT_TRUE(question.text.ends_with("\n\n是否要继续保存？")) << question.text;
    EXPECT_EQ(question.text.find("未知错误。"), std::string::npos);
    EXPECT_EQ(StoredField("port") == form.port, save);
    EXPECT_EQ(FindServerRecord(kServer).empty(), !save);
    if (save) {
      EXPECT_EQ(prompter.prompts.back(), Info("绑定成功！"));
    }
  }
  EXPECT_EQ(CIniReader(GetSettingsIniPath()).GetUpTime(kServer), "");
}

// A modify with no record for the old address fails before any request, with the unknown-error
// question.
TEST_F(ServerBindingTest, ModifyWithoutAMatchingRecordFailsWithUnknownError) {
  BindingForm form = NewForm();
  prompter_.Answer(false);
  EXPECT_EQ(BindServer(form, "10.1.1.1", prompter_, services_), BindOutcome::kStayedOpen);
  EXPECT_EQ(prompter_.prompts,
            std::vector<Prompt>{Question("发生错误：未知错误。\n\n是否要继续保存？")});
  EXPECT_EQ(RequestCount(), 0u);
}

// Each case has exactly one bad field. A port that is not a whole integer, including empty,
// trailing junk or a lone sign, gets the integer message. 65535, negatives and overflowing values
// get the range message. An octet with a leading zero or only three parts is a bad address. A
// blank user counts as empty, and "<", ">" or "|||" are refused in the user and the password.
TEST_F(ServerBindingTest, FormErrorsStopBeforeAnythingChanges) {
  struct Case {
    const char* port;
    const char* address;
    const char* user;
    const char* password;
    const char* message;
  };
  const Case cases[] = {
      {"abc", "1.2.3.4", "u", "p", "Please enter an integer."},
      {"", "1.2.3.4", "u", "p", "Please enter an integer."},
      {"8x", "1.2.3.4", "u", "p", "Please enter an integer."},
      {"65535", "1.2.3.4", "u", "p", "Please enter an integer between 0 and 65534."},
      {"-1", "1.2.3.4", "u", "p", "Please enter an integer between 0 and 65534."},
      {"99999999999", "1.2.3.4", "u", "p", "Please enter an integer between 0 and 65534."},
      {"-99999999999", "1.2.3.4", "u", "p", "Please enter an integer between 0 and 65534."},
      {"+", "1.2.3.4", "u", "p", "Please enter an integer."},
      {"822", "1.2.3.04", "u", "p", "IP地址：1.2.3.04 格式不正确。"},
      {"822", "1.2.3", "u", "p", "IP地址：1.2.3 格式不正确。"},
      {"822", "1.2.3.4", " ", "p", "连接用户名和连接密码不能为空。"},
      {"822", "1.2.3.4", "u", "", "连接用户名和连接密码不能为空。"},
      {"822", "1.2.3.4", "a<b", "p", "客户端名不要含有空格或 < > 等特殊字符。"},
      {"822", "1.2.3.4", "u", "p>q", "连接密码不要含有空格或 < > 等特殊字符。"},
      {"822", "1.2.3.4", "a|||b", "p", "客户端名不要含有空格或 < > 等特殊字符。"},
      {"822", "1.2.3.4", "u", "p|||q", "连接密码不要含有空格或 < > 等特殊字符。"},
  };
  // The whole configuration text is compared once, after all cases.
  const std::string before = GetConfigurationText();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.message);
    test::ScriptedPrompter prompter;
    BindingForm form;
    form.address = c.address;
    form.port = c.port;
    form.user = c.user;
    form.password = c.password;
    EXPECT_EQ(BindServer(form, "", prompter, services_), BindOutcome::kStayedOpen);
    EXPECT_EQ(prompter.prompts, std::vector<Prompt>{Error(c.message)});
  }
  EXPECT_EQ(GetConfigurationText(), before);
  EXPECT_EQ(RequestCount(), 0u);
}

// Blanks and a plus sign around the port are accepted; only the digits are stored.
TEST_F(ServerBindingTest, PortFieldAcceptsBlanksAndASignAroundTheNumber) {
  BindingForm form = NewForm();
  form.port = " +" + std::to_string(server_->port()) + "\t";
  EXPECT_EQ(BindServer(form, "", prompter_, services_), BindOutcome::kSaved);
  EXPECT_EQ(StoredField("port"), std::to_string(server_->port()));
}

// The file cannot be replaced, so BindServer returns kUnsaved with the error text. The key in
// memory still matches the server's new one, so the binding stays in force.
TEST_F(ServerBindingTest, BindingStaysInForceWhenTheFileCannotBeWritten) {
  // A folder where the file should be: the rename over it fails.
  ASSERT_EQ(std::remove(GetConfigurationPath().c_str()), 0);
  ASSERT_EQ(::mkdir(GetConfigurationPath().c_str(), 0700), 0);
  BindingForm form = NewForm();
  EXPECT_EQ(BindServer(form, "", prompter_, services_), BindOutcome::kUnsaved);
  EXPECT_EQ(prompter_.prompts, std::vector<Prompt>{Error(std::string(kBindingUnsavedText))});
  EXPECT_EQ(MemoryField("connkey"), server_->ConnectionKey("admin"));
}

}  // namespace
}  // namespace krv

namespace krv {
namespace {

// A reply can't split a record: anything the client stores from it is checked like the
// user's own fields.
TEST_F(ServerBindingTest, ReplyFieldsHoldingTheSeparatorAreRefusedLikeTheUsersOwn) {
  // Appended to the cases that break another field, so only the named field is bad. Its value k3y
  // must still never reach the stored list.
  const std::string good_connkey = "<connkey>k3y</connkey>";
  struct Case {
    const char* field;
    std::string reply;
  };
  // A separator in each stored reply field, two of them also carrying an extra ip record, and a
  // key mixing "|", "<" and ">".
  const Case cases[] = {
      {"softtype",
       "<ok><softtype>a|||<ip>6.6.6.6</ip></softtype><softver>4</softver>" + good_connkey},
      {"softver", "<ok><softtype>t</softtype><softver>4|||x</softver>" + good_connkey},
      {"connkey",
       "<ok><softtype>t</softtype><softver>4</softver><connkey>k|||<ip>6.6.6.6</ip></connkey>"},
      {"connkey", "<ok><softtype>t</softtype><softver>4</softver><connkey>k|<|>|x</connkey>"},
  };
  const std::string list_before = StoredServerList();
  // Every case is run once declining the question and once accepting it.
  for (const bool save : {false, true}) {
    for (const Case& c : cases) {
      SCOPED_TRACE(c.reply + (save ? " saved" : " declined"));
      // Answers command 15 with a bare "<ok>" and command 1 with the crafted reply.
      test::ForgingServer forger({{"15", "<ok>"}, {"1", c.reply}});
      test::ScriptedPrompter prompter;
      prompter.Answer(save);
      BindingForm form = NewForm();
      form.address = "127.0.0.1";
      form.port = std::to_string(forger.port());
      EXPECT_EQ(BindServer(form, "", prompter, services_),
                save ? BindOutcome::kSaved : BindOutcome::kStayedOpen);
      ASSERT_GE(prompter.prompts.size(), 1u);
      // The question names the offending field.
      EXPECT_EQ(prompter.prompts[0], Question(std::string("发生错误：服务器返回的") + c.field +
                                              "含有特殊字符。\n\n是否要继续保存？"));
      const std::string list = StoredServerList();
      EXPECT_EQ(list.find("6.6.6.6"), std::string::npos) << list;
      // Saving anyway stores exactly one record, and declining stores none. The injected address
      // never appears, and neither does any value from the refused reply.
      EXPECT_EQ(SplitServerList(list).size(), save ? 1u : 0u) << list;
      EXPECT_EQ(list.find("k3y"), std::string::npos) << list;
      // The record is removed so the next run is not refused as a duplicate address.
      ModifyConfiguration(
          [](std::string& text) { return RemoveServerRecordFrom(text, "127.0.0.1"); });
    }
  }
  // After all runs the stored list is exactly as it began.
  EXPECT_EQ(StoredServerList(), list_before);
}

}  // namespace
}  // namespace krv
