/*
 * Drives ReadReply and ExchangeFrame against a ScriptedSocket whose script of data, pauses, errors
 * and closes plays the server's side, on a fixed test clock that the pauses advance, so time
 * bounds are measured in exact ticks. ReplyFrame builds what a server sends under kKey, and the
 * cases vary how it arrives: whole, split, delayed, unterminated, corrupted or never. Later tests
 * run whole exchanges: request-side failures, partial sends, the attempt budget that sends and
 * reads share, and which text wins when attempts end differently. The closing tests compare
 * against bytes fixed outside this code.
 */
#include "channel/message_frame.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "channel/frame_codec.h"
#include "channel/winsock_errors.h"
#include "frame/scripted_socket.h"
#include "storage/builtin_keys.h"
#include "support/test_support.h"

namespace krv {
namespace {

using test::ScriptedSocket;

// Key that both the built frames and ReadReply's decryption use; the wrong-key case builds with
// another key so that opening fails.
constexpr std::string_view kKey = "connection-key";
// Body every successful case expects back; it mixes ASCII markup with non-ASCII text, so the round
// trip covers multi-byte characters.
const std::string kBody = "<ok><ip>203.0.113.7</ip><data>正常</data>";

// BuildReplyFrame seals the body under kKey and ends the frame with kEndMarker, which
// WithoutMarker relies on.
std::string ReplyFrame(std::string_view body = kBody) {
  return BuildReplyFrame(body, kKey);
}
// Cuts kEndMarker.size() bytes off the end, leaving a frame that can only end by a close, an error
// or the idle bound.
std::string WithoutMarker(const std::string& frame) {
  return frame.substr(0, frame.size() - kEndMarker.size());
}

class MessageFrameTest : public ::testing::Test {
 protected:
  // The clock that Idle steps advance, so elapsed time is exact: a silent peer that costs the 5000
  // ms idle bound reads as 5000 ticks.
  std::uint64_t Ticks() { return clock_.clock().Ticks(); }

  // Pins the test clock to one fixed moment for every test of the fixture.
  test::ScopedClock clock_{2026, 3, 7, 9, 0};
  // Defaults unless a test changes them; the tests show a 5000 ms idle bound, a 60 s total and a
  // 64 MB reply cap.
  ExchangeLimits limits_;
};

// One ReadReply scenario: a script for a fresh socket, the expected outcome and the expected
// reply, where "?" accepts either failure text of a wrong key.
struct ReadCase {
  const char* name;
  std::function<void(ScriptedSocket&)> script;
  ReplyOutcome outcome;
  std::string reply;
};

TEST_F(MessageFrameTest, ReadReplyEndsOnTheMarkerACloseOrTheIdleBound) {
  const std::string frame = ReplyFrame();
  const std::string bare = WithoutMarker(frame);
  // Text ReadReply leaves in reply when decryption fails, expected whenever extra or missing bytes
  // spoil the cipher text.
  const std::string bad_decrypt = "数据解密失败：aes_encrypt_with_known_key failed!!";
  // Without the marker, an orderly close or a not-connected error still counts as received, while
  // reset, network-down and timeout fail yet leave the decoded body in reply.
  const ReadCase cases[] = {
      {"whole frame", [&](ScriptedSocket& s) { s.Data(frame); }, ReplyOutcome::kReceived, kBody},
      {"pieces with pauses",
       [&](ScriptedSocket& s) {
         // Pauses of 40 and 900 ms add up to 940 ms, well inside the idle bound, so the three
         // pieces join into one frame.
         s.Data(frame.substr(0, 5)).Idle(40).Data(frame.substr(5, 20)).Idle(900);
         s.Data(frame.substr(25));
       },
       ReplyOutcome::kReceived, kBody},
      {"marker split over two receives",
       [&](ScriptedSocket& s) {
         // The last four bytes come in a second receive after a pause, so the end of the frame is
         // only seen once both pieces are joined.
         s.Data(frame.substr(0, frame.size() - 4)).Idle(10).Data(frame.substr(frame.size() - 4));
       },
       ReplyOutcome::kReceived, kBody},
      {"no marker, orderly close", [&](ScriptedSocket& s) { s.Data(bare).Close(); },
       ReplyOutcome::kReceived, kBody},
      {"no marker, other error", [&](ScriptedSocket& s) { s.Data(bare).Error(kWsaNotConnected); },
       ReplyOutcome::kReceived, kBody},
      {"no marker, reset", [&](ScriptedSocket& s) { s.Data(bare).Error(kWsaConnectionReset); },
       ReplyOutcome::kFailed, kBody},
      {"no marker, network down", [&](ScriptedSocket& s) { s.Data(bare).Error(kWsaNetworkDown); },
       ReplyOutcome::kFailed, kBody},
      {"no marker, timed out", [&](ScriptedSocket& s) { s.Data(bare).Error(kWsaTimedOut); },
       ReplyOutcome::kFailed, kBody},
      {"bytes behind the marker", [&](ScriptedSocket& s) { s.Data(frame + "xyz"); },
       ReplyOutcome::kFailed, bad_decrypt},
      {"nothing, then close", [&](ScriptedSocket& s) { s.Close(); }, ReplyOutcome::kFailed, ""},
      {"silent", [&](ScriptedSocket&) {}, ReplyOutcome::kFailed, ""},
      {"wrong header", [&](ScriptedSocket& s) { s.Data("KSX" + frame.substr(3)); },
       ReplyOutcome::kFailed, "数据头错误"},
      {"wrong key",
       [&](ScriptedSocket& s) { s.Data(BuildReplyFrame("<ok>" + std::string(40, 'x'), "other")); },
       ReplyOutcome::kFailed, "?"},
      {"idle time adds up over the pauses",
       [&](ScriptedSocket& s) {
         // 3000 plus 2500 is 5500 ms, past the 5000 ms idle bound although data came between the
         // pauses, so the read stops after 20 bytes and decryption fails.
         s.Data(frame.substr(0, 10)).Idle(3000).Data(frame.substr(10, 10)).Idle(2500);
         s.Data(frame.substr(20));
       },
       ReplyOutcome::kFailed, bad_decrypt},
      {"pauses within the idle bound",
       [&](ScriptedSocket& s) {
         // 2500 plus 2400 is 4900 ms, just inside the idle bound, so the whole frame is read.
         s.Data(frame.substr(0, 10)).Idle(2500).Data(frame.substr(10, 10)).Idle(2400);
         s.Data(frame.substr(20));
       },
       ReplyOutcome::kReceived, kBody},
  };
  for (const ReadCase& c : cases) {
    SCOPED_TRACE(c.name);
    ScriptedSocket socket;
    c.script(socket);
    // A fresh deadline per case, so pauses of earlier cases on the shared clock never count
    // against this one's total.
    const ExchangeDeadline deadline(limits_.total_ms);
    std::string reply;
    EXPECT_EQ(ReadReply(socket, kKey, limits_, deadline, reply), c.outcome);
    // A wrong key fails either in decryption or in the check after it, depending on the bytes, so
    // either text passes.
    if (c.reply == "?") {
      EXPECT_TRUE(reply.starts_with("数据解密失败：") || reply == "数据校验错误") << reply;
    } else {
      EXPECT_EQ(reply, c.reply);
    }
  }
}

TEST_F(MessageFrameTest, SilentPeerCostsTheIdleBoundOnce) {
  ScriptedSocket socket;
  const ExchangeDeadline deadline(limits_.total_ms);
  std::string reply;
  const std::uint64_t start = Ticks();
  EXPECT_EQ(ReadReply(socket, kKey, limits_, deadline, reply), ReplyOutcome::kFailed);
  // Exactly one idle bound passes: ReadReply does not retry a silent read.
  EXPECT_EQ(Ticks() - start, 5000U);
}

TEST_F(MessageFrameTest, LargeReplyIsReceivedInLargeChunks) {
  const std::string body = "<ok><data>" + std::string(1 << 20, 'L') + "</data>";
  ScriptedSocket socket;
  socket.Data(ReplyFrame(body));
  const ExchangeDeadline deadline(limits_.total_ms);
  std::string reply;
  ASSERT_EQ(ReadReply(socket, kKey, limits_, deadline, reply), ReplyOutcome::kReceived);
  EXPECT_EQ(reply, body);
  // 1 MiB in at most 17 receives means about 64 KiB per receive (2^20 / 16 = 65536), with one call
  // spare for the rest of the frame.
  EXPECT_LE(socket.receive_calls(), 17);
}

// Over a real network a receive often brings one segment only.
TEST_F(MessageFrameTest, LargeReplyArrivesWholeInSegmentSizedReceives) {
  // The frame goes out in 1460-byte pieces, over two hundred receives, each of which ReadReply
  // must append.
  const std::string body = "<ok><data>" + std::string(300000, 'S') + "</data>";
  const std::string frame = ReplyFrame(body);
  ScriptedSocket socket;
  for (std::size_t at = 0; at < frame.size(); at += 1460) {
    socket.Data(frame.substr(at, 1460));
  }
  const ExchangeDeadline deadline(limits_.total_ms);
  std::string reply;
  ASSERT_EQ(ReadReply(socket, kKey, limits_, deadline, reply), ReplyOutcome::kReceived);
  // EXPECT_TRUE keeps a mismatch from printing both strings of about 300 KB.
  EXPECT_TRUE(reply == body);
}

TEST_F(MessageFrameTest, BoundsOfTheWholeExchangeEndItWithTheirTexts) {
  EXPECT_EQ(MakeTimeoutText(ExchangeLimits{}), "<err><data>与服务器通信超时（60秒）</data>");
  EXPECT_EQ(MakeOversizeText(ExchangeLimits{}), "<err><data>回复数据超过64MB上限</data>");

  // With a 1024-byte cap, the 2000 bytes of the first receive already exceed it; the text gives
  // the cap as 1KB and no retry follows.
  limits_.max_reply_bytes = 1024;
  ScriptedSocket oversized;
  oversized.Data(std::string(2000, 'K')).Close();
  FrameResult result =
      ExchangeFrame(oversized, "<cmd>3</cmd>", "u", kKey, true, limits_, ExchangeDeadline(60000));
  EXPECT_EQ(result.text, "<err><data>回复数据超过1KB上限</data>");
  EXPECT_TRUE(result.sent);
  EXPECT_EQ(oversized.receive_calls(), 1) << "no further attempt";

  // A 7000 ms total is shorter than two 5000 ms idle bounds, so the total cuts the exchange at
  // exactly 7000 ticks and the text states 7 seconds.
  limits_.total_ms = 7000;
  ScriptedSocket silent;
  const std::uint64_t start = Ticks();
  result = ExchangeFrame(silent, "<cmd>2</cmd>", "u", kKey, true, limits_,
                         ExchangeDeadline(limits_.total_ms));
  EXPECT_EQ(result.text, "<err><data>与服务器通信超时（7秒）</data>");
  EXPECT_EQ(Ticks() - start, 7000U);
}

TEST_F(MessageFrameTest, RequestSideFailuresAreWrappedTexts) {
  ScriptedSocket socket;
  const ExchangeDeadline deadline(limits_.total_ms);
  // An empty request is refused before any send call.
  FrameResult result = ExchangeFrame(socket, "", "u", kKey, true, limits_, deadline);
  EXPECT_EQ(result.text, "<err><data>参数错误</data>");
  EXPECT_FALSE(result.sent);
  EXPECT_EQ(socket.send_calls(), 0);

  // A refusal ends the sending at once, a send that would block is tried five times.
  struct Case {
    int error;
    int send_calls;
  };
  for (const Case c : {Case{kWsaConnectionRefused, 1}, Case{kWsaConnectionReset, 1},
                       Case{kWsaWouldBlock, 5}, Case{kWsaNotConnected, 5}}) {
    SCOPED_TRACE(c.error);
    ScriptedSocket refusing;
    for (int i = 0; i < 5; ++i) {
      // Five refusals are queued; errors that end sending at once leave the rest unused.
      refusing.AcceptOnSend(-1, c.error);
    }
    result = ExchangeFrame(refusing, "<cmd>2</cmd>", "u", kKey, true, limits_, deadline);
    // The error code goes into the failure text, and no read follows a failed send.
    EXPECT_EQ(result.text, "<err><data>发送消息失败（" + std::to_string(c.error) + "）</data>");
    EXPECT_FALSE(result.sent);
    EXPECT_EQ(refusing.send_calls(), c.send_calls);
    EXPECT_EQ(refusing.receive_calls(), 0);
  }
}

TEST_F(MessageFrameTest, PartialSendIsContinuedWithinTheBudgetOfCalls) {
  ScriptedSocket socket;
  // Accept 10 bytes, then would-block, then 7; calls past the list take the rest, so four calls
  // carry the whole request.
  socket.AcceptOnSend(10);
  socket.AcceptOnSend(-1, kWsaWouldBlock);
  socket.AcceptOnSend(7);
  socket.Data(ReplyFrame());
  const ExchangeDeadline deadline(limits_.total_ms);
  const FrameResult result =
      ExchangeFrame(socket, "<cmd>12</cmd>", "ad min", kKey, true, limits_, deadline);
  EXPECT_EQ(result.text, kBody);
  EXPECT_TRUE(result.sent);
  EXPECT_EQ(socket.send_calls(), 4);
  RequestFrame pieces;
  // Splitting and opening the bytes actually sent proves the pieces were continued in order, with
  // nothing lost or repeated.
  ASSERT_TRUE(SplitRequestFrame(socket.sent(), pieces));
  std::string text;
  std::string error;
  ASSERT_TRUE(OpenFrameBody(pieces.cipher, kKey, text, error));
  EXPECT_EQ(text, "<cmd>12</cmd>");

  ScriptedSocket slow;
  // Five one-byte sends use up the five send calls before the request is out, so the exchange
  // reports a failed send.
  for (int i = 0; i < 5; ++i) {
    slow.AcceptOnSend(1);
  }
  EXPECT_EQ(ExchangeFrame(slow, "<cmd>12</cmd>", "u", kKey, true, limits_, deadline).text,
            "<err><data>发送消息失败（10035）</data>");
}

// Each failed send leaves one read attempt fewer: with no failed send the closed socket sees 6
// receives, with 2 it sees 4.
TEST_F(MessageFrameTest, FailedSendsAndFailedReadsShareOneCounter) {
  for (int failed_sends = 0; failed_sends <= 4; ++failed_sends) {
    SCOPED_TRACE(failed_sends);
    ScriptedSocket socket;
    for (int i = 0; i < failed_sends; ++i) {
      socket.AcceptOnSend(-1, kWsaNotConnected);
    }
    // After the close every receive returns 0, so each read attempt ends at once and the text
    // stays empty.
    socket.Close();
    const FrameResult result = ExchangeFrame(socket, "<cmd>2</cmd>", "u", kKey, true, limits_,
                                             ExchangeDeadline(limits_.total_ms));
    EXPECT_TRUE(result.sent);
    EXPECT_EQ(result.text, "");
    EXPECT_EQ(socket.receive_calls(), 6 - failed_sends);
  }
}

// A decoded answer wins over a later reset or close, a header error over a later close or timeout,
// and the empty text comes only when nothing arrived.
TEST_F(MessageFrameTest, ReadAttemptsEndWithTheMostTellingText) {
  struct Case {
    const char* name;
    std::function<void(ScriptedSocket&)> script;
    std::string text;
  };
  const std::string frame = ReplyFrame();
  const Case cases[] = {
      {"answer", [&](ScriptedSocket& s) { s.Data(frame); }, kBody},
      {"reset after a whole reply",
       [&](ScriptedSocket& s) { s.Data(frame).Error(kWsaConnectionReset).Close(); }, kBody},
      // Without its marker, but opened and checked: the data is intact.
      {"reset after a whole reply without its marker",
       [&](ScriptedSocket& s) { s.Data(WithoutMarker(frame)).Error(kWsaConnectionReset).Close(); },
       kBody},
      {"wrong header, then close", [&](ScriptedSocket& s) { s.Data("XYZ" + frame).Close(); },
       "数据头错误"},
      {"wrong header, then silence",
       [&](ScriptedSocket& s) { s.Data("XYZ" + frame).Error(kWsaTimedOut); }, "数据头错误"},
      {"nothing at all", [&](ScriptedSocket& s) { s.Close(); }, ""},
      {"answer on the second attempt",
       [&](ScriptedSocket& s) { s.Data("garbage").Error(kWsaTimedOut).Data(frame); }, kBody},
      {"wrong header on the last attempt",
       [&](ScriptedSocket& s) {
         // Five timeouts use five of the six read attempts; the sixth reads the bad header, and
         // its text remains.
         for (int i = 0; i < 5; ++i) {
           s.Error(kWsaTimedOut);
         }
         s.Data("XYZ" + frame);
       },
       "数据头错误"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ScriptedSocket socket;
    c.script(socket);
    const FrameResult result = ExchangeFrame(socket, "<cmd>2</cmd>", "u", kKey, true, limits_,
                                             ExchangeDeadline(limits_.total_ms));
    EXPECT_EQ(result.text, c.text);
    EXPECT_TRUE(result.sent);
  }
}

// With no reply wanted nothing is received, and the header depends on the key: the built-in seed
// gives a frame starting KCR, a connection key another prefix.
TEST_F(MessageFrameTest, FrameHeaderFollowsTheSeedAndNoReplyMeansNoReading) {
  ScriptedSocket socket;
  const ExchangeDeadline deadline(limits_.total_ms);
  FrameResult result =
      ExchangeFrame(socket, "<cmd>1</cmd>", "ad min", GetFrameSeed(), false, limits_, deadline);
  EXPECT_EQ(result.text, "");
  EXPECT_TRUE(result.sent);
  EXPECT_TRUE(socket.sent().starts_with("KCR"));
  EXPECT_EQ(socket.receive_calls(), 0);

  ScriptedSocket keyed;
  ExchangeFrame(keyed, "<cmd>2</cmd>", "ad min", kKey, false, limits_, deadline);
  EXPECT_TRUE(keyed.sent().starts_with("KCKNIMDA|"));
}

}  // namespace
}  // namespace krv

namespace krv {
namespace {

// Turns each pair of hex digits into one byte; an odd trailing digit is ignored, and a pair
// starting with a non-hex character makes std::stoi throw.
std::string FromHex(std::string_view hex) {
  std::string bytes;
  for (std::size_t i = 0; i + 1 < hex.size(); i += 2) {
    bytes.push_back(static_cast<char>(std::stoi(std::string(hex.substr(i, 2)), nullptr, 16)));
  }
  return bytes;
}

// Written out once from the published algorithms (MD5 key text, AES-128-ECB, CRC-16/
// XMODEM), not from this code: the client and the test peer share the frame code, so
// only bytes fixed outside it catch a literal that is wrong on both sides.
// "<cmd>12</cmd>" from user "ad min" under the seed "connection-key".
const std::string kReferenceRequest = FromHex(
    "4b434b4e494d44417c7a0ff1b1e9bee07bc7039214b401f088ae9b397a63387a2c6314ab8b7288ade00a0a5b"
    "6865645d0a");
// Its reply "<ok><ip>203.0.113.7</ip>" under the same seed.
const std::string kReferenceReply = FromHex(
    "4b534b3ac8978e0b1a2c398f206a5e36dfdb4f5e4d595abeca718ff45b256ccfc3420c86021ca6b52f37e5b6"
    "e78e0edc6f3f8c0a0a5b6865645d0a");

// Checks both directions against the fixed bytes: the request ExchangeFrame sends, the text it
// reads from the reference reply, and BuildReplyFrame reproducing that reply exactly.
TEST(ReferenceFrameTest, RequestAndReplyAreTheReferenceBytes) {
  test::ScopedClock clock(2026, 3, 7, 9, 0);
  test::ScriptedSocket socket;
  socket.Data(kReferenceReply);
  const FrameResult result = ExchangeFrame(socket, "<cmd>12</cmd>", "ad min", "connection-key",
                                           true, ExchangeLimits{}, ExchangeDeadline(60000));
  EXPECT_EQ(socket.sent(), kReferenceRequest);
  EXPECT_EQ(result.text, "<ok><ip>203.0.113.7</ip>");
  EXPECT_EQ(BuildReplyFrame("<ok><ip>203.0.113.7</ip>", "connection-key"), kReferenceReply);
}

TEST(ReferenceFrameTest, ReplySplitOverTwoReceivesAtEveryPointIsRead) {
  test::ScopedClock clock(2026, 3, 7, 9, 0);
  // Every cut from 1 to size minus 1, so splits inside the header, the cipher text and the end
  // marker all occur.
  for (std::size_t split = 1; split < kReferenceReply.size(); ++split) {
    SCOPED_TRACE(split);
    test::ScriptedSocket socket;
    socket.Data(kReferenceReply.substr(0, split)).Idle(10).Data(kReferenceReply.substr(split));
    std::string reply;
    EXPECT_EQ(ReadReply(socket, "connection-key", ExchangeLimits{}, ExchangeDeadline(60000), reply),
              ReplyOutcome::kReceived);
    EXPECT_EQ(reply, "<ok><ip>203.0.113.7</ip>");
  }
}

}  // namespace
}  // namespace krv
