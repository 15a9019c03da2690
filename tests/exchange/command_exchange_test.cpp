/*
 * Checks the command layer against a live peer from PeerTest, whose SetUp binds user admin and
 * writes the record every CServerCmd here reads. Each command method must put on the wire exactly
 * what BuildCommandRequest makes from that record, the command code and the payload, and its reply
 * must start with "<ok>". Later tests read the tags callers pull out of replies, fetch a day log
 * of about 10 MB in one piece, and run exchanges from six threads at once.
 */
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "channel/server_commands.h"
#include "exchange/peer_fixture.h"
#include "foundation/datetime.h"
#include "foundation/markup.h"

namespace krv {
namespace {

using test::kPeerAddress;

// Adds nothing to PeerTest; each test starts with a running peer and a record that already carries
// the bound connection key.
class CommandExchangeTest : public test::PeerTest {};

// The product's own bounds: a server that answers at once is served at once.
TEST_F(CommandExchangeTest, EveryCommandReachesTheServerAsBuiltAndComesBack) {
  // Pairs one command call with the command code and payload the peer must have received for it.
  struct Case {
    const char* name;
    std::function<std::string(CServerCmd&)> run;
    ServerCommand command;
    std::string payload;
  };
  // Stored first, so the "log of a day" case asks for a date the peer holds a log for.
  server_->SetDayLog("2024-05-01", "line one\nline two\n");
  // The expected payloads differ per call: "list" sends no oldsize, settings sends "<>", and an
  // empty address in AddIp or DeleteIp must reach the peer as 127.0.0.1.
  const Case cases[] = {
      {"pull notices", [](CServerCmd& c) { return c.PullNotices(kPeerAddress); },
       ServerCommand::kPullNotices, ""},
      {"log list", [](CServerCmd& c) { return c.FetchLog(kPeerAddress, "list", "0"); },
       ServerCommand::kFetchLog, "<date>list</date>"},
      {"log of a day", [](CServerCmd& c) { return c.FetchLog(kPeerAddress, "2024-05-01", "0"); },
       ServerCommand::kFetchLog, "<date>2024-05-01</date><oldsize>0</oldsize>"},
      {"settings", [](CServerCmd& c) { return c.GetSettings(kPeerAddress); },
       ServerCommand::kGetSettings, "<>"},
      {"add ip", [](CServerCmd& c) { return c.AddIp(kPeerAddress, "198.51.100.4", "1"); },
       ServerCommand::kAddIp, "<ip>198.51.100.4</ip><forever>1</forever>"},
      {"delete ip", [](CServerCmd& c) { return c.DeleteIp(kPeerAddress, "198.51.100.4"); },
       ServerCommand::kDeleteIp, "<ip>198.51.100.4</ip>"},
      {"add own ip", [](CServerCmd& c) { return c.AddIp(kPeerAddress, "", "0"); },
       ServerCommand::kAddIp, "<ip>127.0.0.1</ip><forever>0</forever>"},
      {"delete own ip", [](CServerCmd& c) { return c.DeleteIp(kPeerAddress, ""); },
       ServerCommand::kDeleteIp, "<ip>127.0.0.1</ip>"},
      {"clear ips", [](CServerCmd& c) { return c.ClearIps(kPeerAddress); },
       ServerCommand::kClearIps, ""},
      {"client ip", [](CServerCmd& c) { return c.GetClientIp(kPeerAddress); },
       ServerCommand::kGetClientIp, ""},
      {"protection off",
       [](CServerCmd& c) { return c.SetProtection(kPeerAddress, "<off>1</off>"); },
       ServerCommand::kSetProtection, "<off>1</off>"},
      {"cdn domains", [](CServerCmd& c) { return c.GetCdnDomains(kPeerAddress); },
       ServerCommand::kGetCdnDomains, ""},
      {"last bind", [](CServerCmd& c) { return c.QueryLastBind(kPeerAddress); },
       ServerCommand::kQueryLastBind, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A fresh CServerCmd per case, so port() reports the port used by this call alone.
    CServerCmd command;
    const std::string reply = c.run(command);
    EXPECT_TRUE(reply.starts_with("<ok>")) << reply;
    EXPECT_EQ(command.port(), server_->port());
    // LastRequest is the newest request the peer logged; building the expectation from record_
    // ties the wire text to the configured record.
    EXPECT_EQ(LastRequest(), BuildCommandRequest(record_, c.command, c.payload));
  }
}

TEST_F(CommandExchangeTest, RepliesCarryWhatTheCallersRead) {
  // The client connects over loopback, so both the client-IP and last-bind replies must name
  // 127.0.0.1.
  EXPECT_EQ(GetTagValue(CServerCmd().GetClientIp(kPeerAddress), "<ip>", "</ip>"), "127.0.0.1");
  EXPECT_EQ(GetTagValue(CServerCmd().QueryLastBind(kPeerAddress), "<lastip>", "</lastip>"),
            "127.0.0.1");

  // A queued notice must appear inside the data tag of the next pull.
  server_->QueueNotice("通知一");
  const std::string notices = CServerCmd().PullNotices(kPeerAddress);
  EXPECT_NE(GetTagValue(notices, "<data>", "</data>").find("通知一"), std::string::npos) << notices;

  // ASSERT rather than EXPECT, because the settings check below means nothing if the add failed.
  ASSERT_TRUE(CServerCmd().AddIp(kPeerAddress, "198.51.100.9", "1").starts_with("<ok>"));
  const std::string settings = CServerCmd().GetSettings(kPeerAddress);
  EXPECT_NE(GetTagValue(settings, "<iplist>", "</iplist>").find("198.51.100.9"), std::string::npos)
      << settings;

  // The address removed here was never added; the reply must not be "<ok>" and must carry a
  // non-empty data tag for the caller to show.
  const std::string refused = CServerCmd().DeleteIp(kPeerAddress, "203.0.113.250");
  EXPECT_FALSE(refused.starts_with("<ok>"));
  EXPECT_FALSE(GetTagValue(refused, "<data>", "</data>").empty()) << refused;
}

TEST_F(CommandExchangeTest, LargeDayLogComesBackWhole) {
  std::string log;
  // Appends lines until the log reaches 10 << 20 = 10,485,760 bytes. The last octet of each line
  // follows log.size() % 250, so the lines are not all the same.
  while (log.size() < (std::size_t{10} << 20)) {
    log +=
        "2024-05-01 10:00:00 添加授权IP,IP:198.51.100." + std::to_string(log.size() % 250) + "\n";
  }
  ASSERT_TRUE(server_->SetDayLog("2024-05-01", log));
  const std::string reply = CServerCmd().FetchLog(kPeerAddress, "2024-05-01", "0");
  // On failure only the first 200 characters are printed, not the whole reply.
  ASSERT_TRUE(reply.starts_with("<ok>")) << reply.substr(0, 200);
  EXPECT_EQ(GetTagValue(reply, "<data>", "</data>"), log);
}

// Six threads run five rounds each. Each thread writes only its own element of good, so the
// counters share no element and need no lock.
TEST_F(CommandExchangeTest, ExchangesOnSeveralThreadsRunSideBySide) {
  constexpr int kThreads = 6;
  constexpr int kRounds = 5;
  std::vector<int> good(kThreads, 0);
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([t, &good] {
      for (int i = 0; i < kRounds; ++i) {
        if (CServerCmd().GetClientIp(kPeerAddress).starts_with("<ok>")) {
          ++good[t];
        }
      }
    });
  }
  // Every thread is joined before the counts are read, so all rounds have finished.
  for (std::thread& thread : threads) {
    thread.join();
  }
  for (int t = 0; t < kThreads; ++t) {
    EXPECT_EQ(good[t], kRounds) << "thread " << t;
  }
}

}  // namespace
}  // namespace krv
