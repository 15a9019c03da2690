/*
 * Tests PeerServer end to end over loopback sockets, using the bare client helpers to build
 * request frames and open replies. StartBound binds with command 1 under the built-in seed and
 * takes the connection key from <connkey>; later requests are framed and opened under that key.
 * The tests cover state kept across a restart through the shared state file, refusal of unknown
 * users and damaged frames, and the fault modes that spoil replies. They also cover silent
 * connections that only Stop ends, and large replies read both by the bare client and by the
 * client's own transport.
 */
#include "krvsafe-peer/peer_server.h"

#include <gtest/gtest.h>

#include <chrono>
#include <future>
#include <sstream>
#include <thread>

#include "channel/aes_cipher.h"
#include "channel/frame_codec.h"
#include "channel/sock_client.h"
#include "foundation/datetime.h"
#include "foundation/markup.h"
#include "foundation/text.h"
#include "krvsafe-peer/peer_cli.h"
#include "peer/peer_client.h"
#include "support/test_support.h"

namespace krv::peer {
namespace {

using test::Ask;
using test::ExchangeBytes;
using test::MakeFrame;
using test::OpenReply;
using test::RequestText;

// Returns the text between <name> and </name>, so Tag(reply, "data") picks one field out of a
// reply.
std::string Tag(std::string_view text, std::string_view name) {
  return GetTagValue(text, "<" + std::string(name) + ">", "</" + std::string(name) + ">");
}

class PeerServerTest : public krv::test::TempDirTest {
 protected:
  // Every server in a test gets the same state file under the temporary folder, which is what lets
  // a second server see the first one's state.
  PeerOptions Options() const {
    PeerOptions options;
    options.state_path = temp_.File("peer.state");
    return options;
  }
  // Starts a server with the user admin / pw, bound, and returns its connection key.
  std::string StartBound(PeerServer& server) {
    std::string error;
    // EXPECT is used because gtest's ASSERT cannot return a value from a helper; a failed start or
    // bind shows up as an empty key.
    EXPECT_TRUE(server.Start(&error)) << error;
    EXPECT_TRUE(server.AddUser("admin", "pw"));
    return Tag(Ask(server.port(), RequestText("admin", "pw", 1), "admin", GetFrameSeed()),
               "connkey");
  }
};

TEST_F(PeerServerTest, StateSurvivesARestart) {
  std::string key;
  {
    PeerServer server(Options());
    key = StartBound(server);
    ASSERT_FALSE(key.empty());
    // Command 6 with <forever>1</forever> stores the address with no expiry; the reply is exactly
    // "<ok>".
    EXPECT_EQ(
        Ask(server.port(), RequestText("admin", "pw", 6, "<ip>1.2.3.4</ip><forever>1</forever>"),
            "admin", key),
        "<ok>");
    server.QueueNotice("2024-05-01 09:00:00 svc server [kept] x");
    ASSERT_TRUE(server.SetDayLog("2024-04-30", "line\n"));
  }
  // The first server was destroyed at the closing brace, so the key, ip, notice and day log can
  // come only from the state file.
  PeerServer restarted(Options());
  std::string error;
  ASSERT_TRUE(restarted.Start(&error)) << error;
  // The key is unchanged, so a client bound before the restart keeps working without binding
  // again.
  EXPECT_EQ(restarted.ConnectionKey("admin"), key);
  const std::string settings =
      Ask(restarted.port(), RequestText("admin", "pw", 5, "<>"), "admin", key);
  // Command 5 returns the settings, where each ip list entry starts with the address followed by
  // ':'.
  EXPECT_NE(FindText(Tag(settings, "iplist"), "1.2.3.4:"), std::string::npos) << settings;
  const std::string status = Ask(restarted.port(), RequestText("admin", "pw", 2), "admin", key);
  EXPECT_NE(FindText(Tag(status, "data"), "[kept]"), std::string::npos) << status;
  // "<date>list</date>" asks for the list of days, here the stored day and today joined by '|'.
  EXPECT_EQ(
      Tag(Ask(restarted.port(), RequestText("admin", "pw", 3, "<date>list</date>"), "admin", key),
          "loglist"),
      "2024-04-30|" + GetDateText());
}

TEST_F(PeerServerTest, WrongUserOrPasswordIsRefusedReadably) {
  PeerServer server(Options());
  const std::string key = StartBound(server);
  const std::string wrong_password =
      Ask(server.port(), RequestText("admin", "nope", 2), "admin", key);
  EXPECT_NE(FindText(Tag(wrong_password, "data"), "授权失败"), std::string::npos) << wrong_password;
  // The unknown user gets the same refusal text as a wrong password; it is asked under the
  // built-in seed since it has no key.
  const std::string unknown_user =
      Ask(server.port(), RequestText("guest", "pw", 1), "guest", GetFrameSeed());
  EXPECT_NE(FindText(Tag(unknown_user, "data"), "授权失败"), std::string::npos) << unknown_user;
}

TEST_F(PeerServerTest, NotifySubcommandReachesTheRunningServer) {
  PeerServer server(Options());
  const std::string key = StartBound(server);
  ASSERT_EQ(Tag(Ask(server.port(), RequestText("admin", "pw", 2), "admin", key), "auth"), "");

  // The subcommand changes the state file while the server runs.
  std::istringstream in;
  std::ostringstream out;
  PeerCommandIo io{in, out, out, [] {}};
  // The subcommand writes only the state file, so the notice shown by the next status request must
  // have been read from that file by the running server.
  ASSERT_EQ(RunPeerCommand({"notify", "--state", Options().state_path,
                            "2024-05-01 09:00:00 svc server [from-outside]"},
                           io),
            0)
      << out.str();
  const std::string status = Ask(server.port(), RequestText("admin", "pw", 2), "admin", key);
  EXPECT_EQ(Tag(status, "data"), "2024-05-01 09:00:00 svc server [from-outside]");
  // Reading status takes the queued notices away, so none is left in the server's snapshot.
  EXPECT_TRUE(server.Snapshot().notices.empty());
}

TEST_F(PeerServerTest, RequestArrivingInSeveralSegmentsIsRead) {
  PeerServer server(Options());
  const std::string key = StartBound(server);
  const std::string frame = MakeFrame(RequestText("admin", "pw", 12), "admin", key);
  std::vector<std::string> pieces;
  // Five-byte pieces sent 20 ms apart force the server to assemble the frame across many reads.
  for (std::size_t at = 0; at < frame.size(); at += 5) {
    pieces.push_back(frame.substr(at, 5));
  }
  EXPECT_EQ(OpenReply(ExchangeBytes(server.port(), pieces, 20), key), "<ok><ip>127.0.0.1</ip>");
}

TEST_F(PeerServerTest, DamagedRequestsAreRefused) {
  PeerServer server(Options());
  const std::string key = StartBound(server);
  const std::string text = RequestText("admin", "pw", 8);
  AesContext context;
  std::string cipher;
  std::string reason;
  // The frame is built by hand so its CRC can be off by one. Crc16 plus 1 is masked to 16 bits, so
  // a CRC of 0xFFFF wraps to 0.
  ASSERT_EQ(EncryptWithKey(context, MakeKeyText(key, 0),
                           text + "<crc>" + std::to_string((Crc16(text) + 1) & 0xFFFF) + "</crc>",
                           cipher, reason),
            kCipherOk);
  // Header, user marker, '|', cipher and end marker follow the request layout, so only the CRC is
  // wrong.
  const std::string wrong_crc =
      "KCK" + MakeUserMarker("admin") + "|" + cipher + std::string(kEndMarker);
  EXPECT_EQ(OpenReply(ExchangeBytes(server.port(), {wrong_crc}), key),
            "<err><data>数据校验错误</data>");
  // A frame with an unknown header is answered under the built-in seed, because no user key can be
  // told from it.
  EXPECT_EQ(
      OpenReply(ExchangeBytes(server.port(), {"XYZ123" + std::string(kEndMarker)}), GetFrameSeed()),
      "<err><data>数据头错误</data>");
  const std::string stranger = MakeFrame(RequestText("guest", "pw", 2), "guest", "otherkey");
  EXPECT_NE(
      FindText(OpenReply(ExchangeBytes(server.port(), {stranger}), GetFrameSeed()), "授权失败"),
      std::string::npos);
  // ReceivedRequests holds only requests that passed every check, so the three damaged ones add
  // nothing to the bind.
  EXPECT_EQ(server.ReceivedRequests().size(), 1u);  // only the bind got through
}

TEST_F(PeerServerTest, FaultModesSpoilTheReplyAsAsked) {
  PeerServer server(Options());
  const std::string key = StartBound(server);
  const std::string frame = MakeFrame(RequestText("admin", "pw", 12), "admin", key);
  const std::string good = "<ok><ip>127.0.0.1</ip>";
  const struct {
    FaultOptions fault;
    std::string expected;
  } kCases[] = {
      {{FaultMode::Delay, 300, 0, 0}, good},
      {{FaultMode::Pieces, 0, 7, 20}, good},
      {{FaultMode::Garbage, 0, 0, 0}, "!frame"},
      {{FaultMode::WrongCrc, 0, 0, 0}, "!数据校验错误"},
      {{FaultMode::CloseWithoutReply, 0, 0, 0}, "!frame"},
      {{FaultMode::Drip, 0, 0, 1}, good},
      {{FaultMode::ResetAfterReply, 0, 0, 0}, good},
  };
  // Each case sends the same frame. Modes that only slow or split the reply still open to the good
  // text, while Garbage and CloseWithoutReply leave no readable frame.
  for (const auto& c : kCases) {
    server.SetFault(c.fault);
    const auto started = std::chrono::steady_clock::now();
    EXPECT_EQ(OpenReply(ExchangeBytes(server.port(), {frame}), key), c.expected)
        << static_cast<int>(c.fault.mode);
    // Only Delay is timed: the reply must take at least the 300 ms set in its case.
    if (c.fault.mode == FaultMode::Delay) {
      EXPECT_GE(std::chrono::steady_clock::now() - started, std::chrono::milliseconds(300));
    }
  }
  // Under another key the frame is whole but does not open.
  server.SetFault({FaultMode::WrongKey, 0, 0, 0});
  const std::string wrong_key = OpenReply(ExchangeBytes(server.port(), {frame}), key);
  // Either decryption fails, or the bytes it yields fail the CRC check, so both readings of a
  // wrong key are accepted.
  EXPECT_TRUE(wrong_key.starts_with("!数据解密失败：") || wrong_key == "!数据校验错误")
      << wrong_key;
}

// Polls are counted, not timed: a machine however slow gets as many.
constexpr int kPolls = 4000;
// 4000 polls 5 ms apart allow at least 20 seconds of sleep before a wait gives up.
constexpr auto kPollPause = std::chrono::milliseconds(5);

TEST_F(PeerServerTest, StopEndsASilentConnectionInsteadOfWaitingForIt) {
  PeerServer server(Options());
  const std::string key = StartBound(server);
  server.SetFault({FaultMode::Silent, 0, 0, 0});
  auto reply = std::async(std::launch::async, [&] {
    return ExchangeBytes(server.port(), {MakeFrame(RequestText("admin", "pw", 12), "admin", key)},
                         0, 20000);
  });
  // The count includes the bind's connection, so 2 means the silent connection has been accepted.
  for (int poll = 0; poll < kPolls && server.ConnectionCount() < 2; ++poll) {
    std::this_thread::sleep_for(kPollPause);
  }
  ASSERT_EQ(server.ConnectionCount(), 2);
  // The silent connection waits without end: only Stop can end it.
  auto stopped = std::async(std::launch::async, [&] { server.Stop(); });
  int polls = 0;
  while (polls < kPolls && stopped.wait_for(std::chrono::seconds(0)) != std::future_status::ready) {
    std::this_thread::sleep_for(kPollPause);
    ++polls;
  }
  ASSERT_LT(polls, kPolls) << "Stop is still waiting for the silent connection";
  // Stop closes the silent connection without a reply, so the client reads nothing.
  EXPECT_EQ(reply.get(), "");
}

TEST_F(PeerServerTest, ServesSeveralConnectionsAtOnce) {
  PeerServer server(Options());
  const std::string key = StartBound(server);
  // Silent connections stay open until Stop: a server that served one connection at a
  // time would never accept the second.
  server.SetFault({FaultMode::Silent, 0, 0, 0});
  constexpr int kClients = 6;
  std::vector<std::future<std::string>> replies;
  for (int i = 0; i < kClients; ++i) {
    // Each client gets its own thread, because Ask blocks until the peer closes or its timeout
    // passes, and silent connections never reply.
    replies.push_back(std::async(std::launch::async, [&] {
      return Ask(server.port(), RequestText("admin", "pw", 12), "admin", key);
    }));
  }
  // Reaching 1 + kClients requires the server to keep accepting while earlier silent connections
  // are still open.
  for (int poll = 0; poll < kPolls && server.ConnectionCount() < 1 + kClients; ++poll) {
    std::this_thread::sleep_for(kPollPause);
  }
  EXPECT_EQ(server.ConnectionCount(), 1 + kClients);
  server.Stop();
  for (auto& reply : replies) {
    EXPECT_EQ(reply.get(), "!frame");  // closed by the stop without a reply
  }
}

TEST_F(PeerServerTest, LargeDayLogArrivesWhole) {
  PeerServer server(Options());
  const std::string key = StartBound(server);
  std::string log;
  // Builds at least 3 MiB (3 << 20 bytes) of lines with non-ASCII text, far more than the client's
  // 64 KiB read buffer.
  for (int i = 0; log.size() < (std::size_t{3} << 20); ++i) {
    log += "2024-04-30 08:00:00 ui admin [登录后台" + std::to_string(i) + "]\n";
  }
  ASSERT_TRUE(server.SetDayLog("2024-04-30", log));
  // With oldsize 0, the reply type is "full" and <data> carries the whole log.
  const std::string reply = Ask(
      server.port(), RequestText("admin", "pw", 3, "<date>2024-04-30</date><oldsize>0</oldsize>"),
      "admin", key);
  EXPECT_EQ(Tag(reply, "type"), "full");
  // EXPECT_TRUE on == keeps gtest from printing both multi-megabyte strings on failure.
  EXPECT_TRUE(Tag(reply, "data") == log);
}

// The client's own transport reads the reply ten bytes at a time and treats a reset as a
// failure; a whole scan's status request must come through it.
TEST_F(PeerServerTest, TheClientTransportReadsTheReplies) {
  PeerServer server(Options());
  const std::string key = StartBound(server);
  server.QueueNotice("2024-05-01 09:00:00 svc server [hello]");
  CKrvSockClient client;
  const std::string reply = client.Exchange("127.0.0.1", server.port(),
                                            RequestText("admin", "pw", 2), "admin", key, false);
  // Exchange returns the opened reply text, not frame bytes, so it can be read directly with Tag.
  EXPECT_TRUE(reply.starts_with("<ok>")) << reply;
  EXPECT_NE(FindText(Tag(reply, "data"), "[hello]"), std::string::npos);
}

}  // namespace
}  // namespace krv::peer
