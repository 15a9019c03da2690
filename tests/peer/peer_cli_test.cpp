/*
 * Tests RunPeerCommand by running it against string streams, then reopening the state file it
 * wrote through StateStore. Each Run resets the three streams, so out_ and err_ hold only the last
 * command's output. The fourth PeerCommandIo member is a callback; it is empty here, and the serve
 * test uses it to read the port from the output written so far. Exit codes seen are 0 for success,
 * 1 for a failed action and 2 for bad usage.
 */
#include "krvsafe-peer/peer_cli.h"

#include <gtest/gtest.h>

#include <sstream>

#include "foundation/codec.h"
#include "foundation/text.h"
#include "krvsafe-peer/peer_server.h"
#include "krvsafe-peer/state_store.h"
#include "support/test_support.h"

namespace krv::peer {
namespace {

class PeerCliTest : public krv::test::TempDirTest {
 protected:
  int Run(std::vector<std::string> args, const std::string& input = "") {
    in_.str(input);
    out_.str("");
    err_.str("");
    PeerCommandIo io{in_, out_, err_, [] {}};
    return RunPeerCommand(args, io);
  }
  // A fresh StateStore on the same file means the checks see what reached disk, not what a command
  // held in memory.
  PeerState Load() {
    StateStore store(state_);
    std::string error;
    EXPECT_TRUE(store.Open(error)) << error;
    return store.Snapshot();
  }

  std::string state_ = temp_.File("peer.state");
  std::istringstream in_;
  std::ostringstream out_;
  std::ostringstream err_;
};

TEST_F(PeerCliTest, AddUserTakesThePasswordFromTheArgumentsOrStandardInput) {
  EXPECT_EQ(Run({"adduser", "--state", state_, "Admin", "pw1"}), 0) << err_.str();
  // With no password argument, the password is read as a line from the input.
  EXPECT_EQ(Run({"adduser", "--state", state_, "other"}, "pw2\n"), 0) << err_.str();
  const PeerState state = Load();
  ASSERT_EQ(state.users.size(), 2u);
  // "Admin" was stored under the lower-case name, so the lookup by "admin" finds it.
  EXPECT_TRUE(CheckPassword("pw1", FindUser(state, "admin")->password_hash));
  EXPECT_TRUE(CheckPassword("pw2", FindUser(state, "other")->password_hash));
  // A name with '<' fails with 1. Nothing goes to standard output, and the error text does not
  // repeat the password.
  EXPECT_EQ(Run({"adduser", "--state", state_, "a<b", "pw"}), 1);
  EXPECT_EQ(out_.str() + err_.str(), err_.str());
  EXPECT_EQ(err_.str().find("pw"), std::string::npos);
}

TEST_F(PeerCliTest, NotifyQueuesWholeLinesAsTheyStandAndWrapsPlainTexts) {
  ASSERT_EQ(Run({"notify", "--state", state_, "2024-05-01 09:00:00 svc ops [restart] web1"}), 0)
      << err_.str();
  // Terminal arguments arrive as UTF-8.
  ASSERT_EQ(Run({"notify", "--state", state_, GbkToUtf8("备份 完成 <ok>")}), 0) << err_.str();
  // The plain text is wrapped into a five-field line of date, time, "svc", "server" and the text
  // in brackets. Its blanks become full-width spaces and its angle brackets are dropped.
  const PeerState state = Load();
  ASSERT_EQ(state.notices.size(), 2u);
  EXPECT_EQ(state.notices[0], "2024-05-01 09:00:00 svc ops [restart] web1");
  TextList fields;
  SplitText(state.notices[1], " ", fields, true, 1);
  ASSERT_EQ(fields.size(), 5u) << state.notices[1];
  EXPECT_EQ(fields[2], "svc");
  EXPECT_EQ(fields[3], "server");
  EXPECT_EQ(fields[4], "[备份　完成　ok]");
}

TEST_F(PeerCliTest, DayLogServesAFileForADay) {
  const std::string source = temp_.File("day.txt");
  krv::test::WriteRawFile(source, "2024-04-30 08:00:00 ui admin x\r\n");
  ASSERT_EQ(Run({"daylog", "--state", state_, "2024-04-30", source}), 0) << err_.str();
  // The copy is cleaned as a day log, with CRLF turned into LF. It lands in a folder named after
  // the state file plus ".logs".
  EXPECT_EQ(krv::test::ReadRawFile(state_ + ".logs/2024-04-30.log"),
            "2024-04-30 08:00:00 ui admin x\n");
  // A date that does not exist and a missing source file both fail with 1.
  EXPECT_EQ(Run({"daylog", "--state", state_, "2024-02-30", source}), 1);
  EXPECT_EQ(Run({"daylog", "--state", state_, "2024-04-30", temp_.File("missing")}), 1);
}

TEST_F(PeerCliTest, BadUsageIsReportedWithExitCodeTwo) {
  const std::vector<std::vector<std::string>> kCases = {
      {},
      {"launch"},
      {"notify", "text"},
      {"notify", "--state", state_},
      {"adduser", "--state"},
      {"serve", "--port", "eighty"},
      {"serve", "--fault", "sometimes"},
      {"serve", "--user", "admin"},
      {"serve", "--colour", "red"},
  };
  for (const auto& args : kCases) {
    EXPECT_EQ(Run(args), 2) << (args.empty() ? "" : args[0]);
    EXPECT_FALSE(err_.str().empty());
  }
  EXPECT_EQ(Run({"--help"}), 0);
  EXPECT_NE(out_.str().find("notify --state FILE TEXT"), std::string::npos);
}

TEST_F(PeerCliTest, ServeListensUntilAskedToEnd) {
  std::istringstream in("pw\n");
  std::ostringstream out;
  std::ostringstream err;
  int port_seen = 0;
  // The port is the number after the last ':' in what has been printed so far.
  PeerCommandIo io{in, out, err, [&] {
                     const std::string text = out.str();
                     port_seen = std::stoi(text.substr(text.rfind(':') + 1));
                   }};
  // Port 0 lets the system pick a free port, and "--pass -" takes the password from the input
  // line.
  EXPECT_EQ(RunPeerCommand(
                {"serve", "--port", "0", "--state", state_, "--user", "admin", "--pass", "-"}, io),
            0)
      << err.str();
  EXPECT_GT(port_seen, 0);
  const PeerState state = Load();
  ASSERT_EQ(state.users.size(), 1u);
  EXPECT_TRUE(CheckPassword("pw", state.users[0].password_hash));
}

}  // namespace
}  // namespace krv::peer
