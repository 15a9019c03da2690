/*
 * Drives the peer's command handler directly with request texts and checks the reply texts and the
 * stored state. The fixture holds a test clock, an in-memory state store with one user whose
 * password and connection key are set, a day log store, and the handler built on them. Advance
 * moves the clock and the expected minute stamp together, so expiry stamps can be computed.
 */
#include "krvsafe-peer/command_handler.h"

#include <gtest/gtest.h>

#include "channel/frame_codec.h"
#include "foundation/datetime.h"
#include "foundation/markup.h"
#include "foundation/text.h"
#include "peer/peer_client.h"
#include "support/test_support.h"

namespace krv::peer {
namespace {

using test::RequestText;

std::string Tag(std::string_view text, std::string_view name) {
  return GetTagValue(text, "<" + std::string(name) + ">", "</" + std::string(name) + ">");
}

class CommandHandlerTest : public ::testing::Test {
 protected:
  CommandHandlerTest() {
    store_.Update([](PeerState& state) {
      SetUserPassword(state, "admin", "pw");
      state.users[0].connection_key = "key";
      return true;
    });
  }

  // Sends a command from kCaller as the keyed admin with that user's marker; pass lets a test try
  // another password.
  std::string Run(int command, std::string_view payload = {}, std::string_view pass = "pw") {
    return handler_
        .Handle(RequestText("admin", pass, command, payload),
                {kCaller, true, MakeUserMarker("admin")})
        .Text();
  }
  std::string RunUnkeyed(int command) {
    return handler_.Handle(RequestText("admin", "pw", command), {kCaller, false, ""}).Text();
  }
  // Expected minute stamp for the clock's current time, kept in step with clock_ by Advance.
  int Now() const { return MakeMinuteStamp(2024, 5, 1, 10, 0) + advanced_; }
  void Advance(int minutes) {
    advanced_ += minutes;
    clock_.clock().Advance(std::chrono::minutes(minutes));
  }

  static constexpr const char* kCaller = "10.0.0.9";
  krv::test::ScopedClock clock_{2024, 5, 1, 10, 0};
  int advanced_ = 0;
  StateStore store_{""};
  DayLogStore logs_{""};
  CommandHandler handler_{store_, logs_, 60};
};

// Every refusal is an <err> reply whose data holds the authorisation-failure text, and none of
// them queues a notice.
TEST_F(CommandHandlerTest, RefusalsNameTheFailedAuthorisation) {
  const struct {
    const char* name;
    std::string request;
    RequestOrigin origin;
  } kCases[] = {
      {"wrong password", RequestText("admin", "PW", 5), {kCaller, true, MakeUserMarker("admin")}},
      {"unknown user", RequestText("guest", "pw", 5), {kCaller, true, MakeUserMarker("guest")}},
      {"marker of another user", RequestText("admin", "pw", 5), {kCaller, true, "TSEUG"}},
      {"no password", RequestText("admin", "", 1), {kCaller, false, ""}},
      {"settings without a connection key", RequestText("admin", "pw", 5), {kCaller, false, ""}},
  };
  for (const auto& c : kCases) {
    const std::string reply = handler_.Handle(c.request, c.origin).Text();
    EXPECT_TRUE(reply.starts_with("<err><data>")) << c.name << ": " << reply;
    EXPECT_NE(FindText(Tag(reply, "data"), "授权失败"), std::string::npos) << c.name;
  }
  EXPECT_TRUE(store_.Snapshot().notices.empty());
}

TEST_F(CommandHandlerTest, AuthorisedAddressesCarryTheirExpiryAsMinuteStamps) {
  // A temporary address gets now plus 720 minutes, which is 12 hours. A forever address gets
  // ForeverStamp(), more than 10000 minutes ahead. The list holds address:stamp pairs joined by |.
  EXPECT_EQ(Run(6, "<ip>1.2.3.4</ip><forever>0</forever>"), "<ok>");
  EXPECT_EQ(Run(6, "<ip>5.6.7.8</ip><forever>1</forever>"), "<ok>");
  EXPECT_EQ(Tag(Run(5, "<>"), "iplist"), "1.2.3.4:" + std::to_string(Now() + 720) +
                                             "|5.6.7.8:" + std::to_string(ForeverStamp()));
  EXPECT_GT(ForeverStamp() - Now(), 10000);

  Advance(60);  // adding again gives the address a fresh validity
  EXPECT_EQ(Run(6, "<ip>1.2.3.4</ip><forever>0</forever>"), "<ok>");
  EXPECT_EQ(Tag(Run(5, "<>"), "iplist"), "1.2.3.4:" + std::to_string(Now() + 720) +
                                             "|5.6.7.8:" + std::to_string(ForeverStamp()));

  EXPECT_EQ(Run(7, "<ip>5.6.7.8</ip>"), "<ok>");
  EXPECT_NE(FindText(Run(7, "<ip>5.6.7.8</ip>"), "未找到授权IP"), std::string::npos);
  // An address with a zero-padded part is refused rather than matched to 1.2.3.4.
  EXPECT_TRUE(Run(6, "<ip>1.2.3.04</ip><forever>0</forever>").starts_with("<err><data>"));
  EXPECT_EQ(Tag(Run(5, "<>"), "iplist"), "1.2.3.4:" + std::to_string(Now() + 720));

  // Command 8 empties the list. Because the count below is 5, the second delete and the refused
  // add queued no notice.
  EXPECT_EQ(Run(8), "<ok>");
  EXPECT_EQ(Tag(Run(5, "<>"), "iplist"), "");
  EXPECT_EQ(store_.Snapshot().notices.size(), 5u);  // three adds, one delete, one clear
}

// An address stays listed in the minute its stamp equals now and is gone one minute later.
TEST_F(CommandHandlerTest, ExpiredAddressesAreDropped) {
  Run(6, "<ip>1.2.3.4</ip><forever>0</forever>");
  Advance(720);
  EXPECT_EQ(Tag(Run(5, "<>"), "iplist"), "1.2.3.4:" + std::to_string(Now()));
  Advance(1);
  EXPECT_EQ(Tag(Run(5, "<>"), "iplist"), "");
}

// Command 2 returns the queued lines joined by | in data, followed by the notice for authorising
// the caller for 12 hours. The queue is then empty, so a later status request returns empty data
// and only pushes the stamp to the new Now() + 720.
TEST_F(CommandHandlerTest, StatusRequestAuthorisesTheCallerAndHandsOutTheQueue) {
  store_.Update([](PeerState& state) {
    state.server_note = "web1";
    QueueNoticeLine(state, "2024-05-01 09:00:00 svc server [queued] label");
    return true;
  });
  const std::string first = Run(2);
  EXPECT_TRUE(first.starts_with("<ok>"));
  EXPECT_EQ(Tag(first, "servernote"), "web1");
  EXPECT_EQ(Tag(first, "auth"), "");
  TextList lines;
  SplitText(Tag(first, "data"), "|", lines, true, 1);
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_EQ(lines[0], "2024-05-01 09:00:00 svc server [queued] label");
  EXPECT_EQ(lines[1], "2024-05-01 10:00:00 ip admin [自动授权12小时,IP:10.0.0.9]");
  EXPECT_EQ(Tag(Run(5, "<>"), "iplist"), "10.0.0.9:" + std::to_string(Now() + 720));

  Advance(10);  // the next scan extends the address quietly
  EXPECT_EQ(Tag(Run(2), "data"), "");
  EXPECT_EQ(Tag(Run(5, "<>"), "iplist"), "10.0.0.9:" + std::to_string(Now() + 720));
}

// Each step may switch protection off, then reads the remaining minutes from settings and the
// warning from status. "1" gives 60 minutes, counted down by the clock to 0, after which the
// warning is empty. "-1" means indefinitely, and "0" switches it back on.
TEST_F(CommandHandlerTest, ProtectionSwitchReportsItsStateAndWarns) {
  const struct {
    const char* off;
    int advance;
    const char* reported;
    const char* warning;
  } kSteps[] = {
      {"1", 0, "60", "网站后台防护已关闭（剩余60分钟）"},
      {nullptr, 30, "30", "网站后台防护已关闭（剩余30分钟）"},
      {nullptr, 30, "0", ""},  // switched back on by itself
      {"-1", 0, "-1", "网站后台防护已关闭（长期）"},
      {"0", 0, "0", ""},
  };
  for (const auto& step : kSteps) {
    Advance(step.advance);
    if (step.off != nullptr) {
      EXPECT_EQ(Run(13, "<off>" + std::string(step.off) + "</off>"), "<ok>") << step.off;
    }
    EXPECT_EQ(Tag(Run(5, "<>"), "off"), step.reported);
    EXPECT_EQ(Tag(Run(2), "auth"), step.warning);
  }
  for (const char* bad : {"", "x", "-2", "1x"}) {
    EXPECT_TRUE(Run(13, "<off>" + std::string(bad) + "</off>").starts_with("<err>")) << bad;
  }
}

// Binding needs no connection key. It returns a 16-character key that replaces the stored one, and
// each bind issues a different key. Command 15 later reports the caller and the bind time.
TEST_F(CommandHandlerTest, BindingHandsOutAFreshKeyAndIsReportedLater) {
  const std::string bind = RunUnkeyed(1);
  ASSERT_TRUE(bind.starts_with("<ok>")) << bind;
  EXPECT_EQ(Tag(bind, "softtype"), "vuzuru");
  EXPECT_FALSE(Tag(bind, "softver").empty());
  const std::string key = Tag(bind, "connkey");
  EXPECT_EQ(key.size(), 16u);
  EXPECT_NE(key, "key");
  EXPECT_EQ(store_.Snapshot().users[0].connection_key, key);
  EXPECT_NE(Tag(RunUnkeyed(1), "connkey"), key);

  const std::string last = RunUnkeyed(15);
  EXPECT_EQ(Tag(last, "lastip"), kCaller);
  EXPECT_EQ(Tag(last, "lasttime"), "2024-05-01 10:00:00");
  EXPECT_EQ(Tag(Run(12), "ip"), kCaller);
}

// Dates are listed ascending. A log is sent in full unless oldsize equals its size with \r\n line
// ends. The sent text has \r\n reduced to \n and the angle brackets removed.
TEST_F(CommandHandlerTest, DayLogsAreListedAndSentUnlessTheClientHasThem) {
  ASSERT_TRUE(logs_.Set("2024-04-30", "2024-04-30 08:00:00 ui admin <b>x</b>\r\nsecond\n"));
  ASSERT_TRUE(logs_.Set("2024-04-29", "old\n"));
  EXPECT_EQ(Tag(Run(3, "<date>list</date>"), "loglist"), "2024-04-29|2024-04-30");

  const std::string content = "2024-04-30 08:00:00 ui admin bx/b\nsecond\n";
  const std::string windows_size = std::to_string(content.size() + 2);
  const struct {
    std::string payload;
    std::string reply;
  } kCases[] = {
      {"<date>2024-04-30</date><oldsize>0</oldsize>",
       "<ok><type>full</type><data>" + content + "</data>"},
      {"<date>2024-04-30</date><oldsize>" + std::to_string(content.size()) + "</oldsize>",
       "<ok><type>full</type><data>" + content + "</data>"},
      {"<date>2024-04-30</date><oldsize>" + windows_size + "</oldsize>", "<ok><type>same</type>"},
      {"<date>2024-05-02</date><oldsize>0</oldsize>", "<err><data>日志不存在：2024-05-02</data>"},
      {"<date>../../etc</date><oldsize>0</oldsize>", "<err><data>日期格式错误：../../etc</data>"},
  };
  for (const auto& c : kCases) {
    EXPECT_EQ(Run(3, c.payload), c.reply) << c.payload;
  }
}

// Settings come back in a fixed tag order, with angle brackets removed from the server note. Sites
// are written as name|type|path with ||| between them, and an empty path drops its separator.
TEST_F(CommandHandlerTest, SettingsAndDomainsUseTheFormsTheClientReads) {
  store_.Update([](PeerState& state) {
    state.server_note = "web<1>";
    state.mobiles = "|138|";
    state.notify_change_pass = false;
    state.sites = {{"main", "web", "/srv/main"}, {"files", "ftp", ""}};
    state.cdn_domains = {"a.example", "b.example"};
    return true;
  });
  EXPECT_EQ(Run(5, "<>"),
            "<ok><iplist></iplist><off>0</off><mobiles>|138|</mobiles><msgaddip>1</msgaddip>"
            "<msgchangepass>0</msgchangepass><msglongin>1</msglongin>"
            "<adminsiteftp>main|web|/srv/main|||files|ftp</adminsiteftp>"
            "<servernote>web1</servernote>");
  EXPECT_EQ(Run(14), "<ok><domainscdn>a.example|b.example</domainscdn>");
  EXPECT_EQ(Run(4), "<err><data>不支持的命令：4</data>");
}

}  // namespace
}  // namespace krv::peer
