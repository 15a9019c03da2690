/*
 * Drives the exchange through failures and checks the exact text the caller gets for each. The
 * peer is set to a fault mode, a ChoppingSocket or CancelOnSendSocket stands in for the connection
 * behind StreamSocket so ExchangeFrame can be driven directly, a port is refused, a reply exceeds
 * its size bound, or the cancel token fires during connect, send or read. ReadOnce sends one frame
 * and reads its reply once, without retries, to show what the first attempt sees. Comparing that
 * with the full exchange shows the retries keep the check's text.
 */
#include <dirent.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <future>
#include <string>
#include <thread>

#include "channel/exchange_limits.h"
#include "channel/frame_codec.h"
#include "channel/message_frame.h"
#include "channel/server_commands.h"
#include "channel/sock_client.h"
#include "channel/socket_layer.h"
#include "channel/winsock_errors.h"
#include "exchange/peer_fixture.h"
#include "foundation/markup.h"
#include "storage/builtin_keys.h"
#include "support/test_support.h"
#include "support/wake_recording_clock.h"

namespace krv {
namespace {

using test::kPeerAddress;
using test::SmallLimits;

constexpr std::uint32_t kLoopback = 0x7F000001;

// A loopback port on which nothing listens: bound once, then released.
int RefusingPort() {
  // The zeroed address has port 0, so bind takes a free port and getsockname reads it back.
  // Closing the socket releases the port, so connects to it are refused unless something else
  // takes it in the meantime.
  const int handle = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(kLoopback);
  socklen_t length = sizeof address;
  EXPECT_EQ(::bind(handle, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
  EXPECT_EQ(::getsockname(handle, reinterpret_cast<sockaddr*>(&address), &length), 0);
  ::close(handle);
  return ntohs(address.sin_port);
}

// Counts the entries of /proc/self/fd, which include "." and ".." and the folder's own descriptor.
// The number is only meaningful when compared with another count taken the same way.
int OpenDescriptorCount() {
  int count = 0;
  if (DIR* folder = ::opendir("/proc/self/fd")) {
    while (::readdir(folder) != nullptr) {
      ++count;
    }
    ::closedir(folder);
  }
  return count;
}

// Hands at most a given number of bytes to each send call of a real connection, the way
// a full send buffer does.
class ChoppingSocket final : public StreamSocket {
 public:
  ChoppingSocket(TcpSocket& connection, std::size_t bytes_per_call)
      : connection_(connection), bytes_per_call_(bytes_per_call) {}
  // Passes on only the first bytes_per_call bytes of whatever is left, so the sender must loop.
  // Each call is counted, which is how the five-call limit is checked.
  SocketResult Send(std::string_view bytes) override {
    ++send_calls_;
    return connection_.Send(bytes.substr(0, bytes_per_call_));
  }
  SocketResult Receive(char* buffer, std::size_t size) override {
    return connection_.Receive(buffer, size);
  }
  bool WaitReadable(int timeout_ms) override { return connection_.WaitReadable(timeout_ms); }
  bool WaitWritable(int timeout_ms) override { return connection_.WaitWritable(timeout_ms); }
  int send_calls() const { return send_calls_; }

 private:
  TcpSocket& connection_;
  std::size_t bytes_per_call_;
  int send_calls_ = 0;
};

// Cancels the token at its first send call, which would block: a cancel that arrives
// while the request is being sent.
class CancelOnSendSocket final : public StreamSocket {
 public:
  explicit CancelOnSendSocket(CancelToken& token) : token_(token) {}
  // Every call cancels the token and reports would-block without sending anything. Receive also
  // blocks and both waits report ready, so only the exchange's cancel check can end it.
  SocketResult Send(std::string_view) override {
    ++send_calls_;
    token_.Cancel();
    return {-1, kWsaWouldBlock};
  }
  SocketResult Receive(char*, std::size_t) override { return {-1, kWsaWouldBlock}; }
  bool WaitReadable(int) override { return true; }
  bool WaitWritable(int) override { return true; }
  int send_calls() const { return send_calls_; }

 private:
  CancelToken& token_;
  int send_calls_ = 0;
};

// Bounds that only a cancel ends within a test's patience; a cancel that fails to end
// the exchange shows as the time-out text instead of a hang.
ExchangeLimits CancellableLimits() {
  // Connect pause and idle bound of 600,000 ms (ten minutes) are far beyond any test, while the
  // total of 30,000 ms turns a missed cancel into the time-out text instead of a hang.
  ExchangeLimits limits;
  limits.connect_pause_ms = 600000;
  limits.retry_pause_ms = 20;
  limits.reply_idle_ms = 600000;
  limits.total_ms = 30000;
  limits.cancel = CancelToken::Make();
  return limits;
}

class FaultExchangeTest : public test::PeerTest {
 protected:
  // One request and a single reading of its reply, without the exchange's retries: the
  // text of the reply check as the first attempt sees it.
  std::string ReadOnce(std::string_view request, std::string_view seed) {
    // ReadOnce is a plain blocking socket with a 2-second receive timeout, connected to the peer's
    // port.
    TcpSocket socket;
    EXPECT_EQ(socket.Open(), 0);
    EXPECT_EQ(socket.SetReceiveTimeout(2000), 0);
    EXPECT_EQ(socket.Connect(kLoopback, static_cast<std::uint16_t>(server_->port())), 0);
    std::string frame;
    std::string reason;
    // The seed argument is used as the frame's key here, so a wrong seed shows what a mismatched
    // connection key produces.
    EXPECT_TRUE(BuildRequestFrame(request, "admin", seed, GetFrameSeed(), frame, reason));
    EXPECT_EQ(socket.Send(frame).bytes, static_cast<long>(frame.size()));
    std::string reply;
    // Default limits and a 60-second deadline; ReadReply fills reply with either the decoded reply
    // or the check's text.
    ReadReply(socket, seed, ExchangeLimits{}, ExchangeDeadline(60000), reply);
    return reply;
  }

  std::string ClientIpRequest() const {
    return BuildCommandRequest(record_, ServerCommand::kGetClientIp, "");
  }
};

TEST_F(FaultExchangeTest, FaultModesEndAsTheirTexts) {
  struct Case {
    const char* name;
    peer::FaultOptions fault;
    ExchangeLimits limits;
    std::string reply;  // "<ok>": the normal answer
  };
  // A 400 ms total bound, so a silent peer ends with the time-out text that names 400.
  ExchangeLimits short_total = SmallLimits();
  short_total.total_ms = 400;
  // The "delay" cases differ only in limits and delay: 300 ms under the default limits, and 250 ms
  // under SmallLimits, where the reply arrives after more than one reading.
  const Case cases[] = {
      {"delay within the idle bound", {peer::FaultMode::Delay, 300, 16, 0}, {}, "<ok>"},
      {"reply in pieces", {peer::FaultMode::Pieces, 0, 7, 5}, {}, "<ok>"},
      {"delay beyond one reading", {peer::FaultMode::Delay, 250, 16, 0}, SmallLimits(), "<ok>"},
      {"reply one byte at a time", {peer::FaultMode::Drip, 0, 1, 1}, {}, "<ok>"},
      {"reset after a complete reply", {peer::FaultMode::ResetAfterReply}, SmallLimits(), "<ok>"},
      // A failed check is read again and finds the close; the check's text stays.
      {"close without answer", {peer::FaultMode::CloseWithoutReply}, SmallLimits(), ""},
      {"garbage", {peer::FaultMode::Garbage}, SmallLimits(), "数据头错误"},
      {"wrong crc", {peer::FaultMode::WrongCrc}, SmallLimits(), "数据校验错误"},
      {"silent", {peer::FaultMode::Silent}, SmallLimits(), ""},
      {"silent beyond the total bound",
       {peer::FaultMode::Silent},
       short_total,
       "<err><data>与服务器通信超时（400毫秒）</data>"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    server_->SetFault(c.fault);
    const std::string reply = CServerCmd(c.limits).GetClientIp(kPeerAddress);
    // "<ok>" in a case stands for the full normal answer for this client.
    if (c.reply == "<ok>") {
      EXPECT_EQ(reply, "<ok><ip>127.0.0.1</ip>");
    } else {
      EXPECT_EQ(reply, c.reply);
    }
  }
}

// The silent peer again, with a ScopedClock installed: the exchange must still end, with the same
// empty reply it gives on the real clock.
TEST_F(FaultExchangeTest, SilentServerIsBoundedOnAStandingClock) {
  server_->SetFault({peer::FaultMode::Silent});
  const test::ScopedClock standing(2026, 3, 7, 9, 0);
  EXPECT_EQ(CServerCmd(SmallLimits()).GetClientIp(kPeerAddress), "");
}

TEST_F(FaultExchangeTest, FirstReadingShowsTheTextOfTheReplyCheck) {
  server_->SetFault({peer::FaultMode::Garbage});
  // Each reply check's own text is what a single reading returns; with the fault cleared, the same
  // call gives the normal answer.
  EXPECT_EQ(ReadOnce(ClientIpRequest(), connection_key_), "数据头错误");
  server_->SetFault({peer::FaultMode::WrongCrc});
  EXPECT_EQ(ReadOnce(ClientIpRequest(), connection_key_), "数据校验错误");
  server_->SetFault({peer::FaultMode::None});
  EXPECT_EQ(ReadOnce(ClientIpRequest(), connection_key_), "<ok><ip>127.0.0.1</ip>");

  // A frame keyed with the wrong value fails either at decryption (prefix checked) or at the
  // checksum, depending on the bytes.
  const std::string wrong_key = ReadOnce(ClientIpRequest(), "not-the-key");
  EXPECT_TRUE(wrong_key.starts_with("数据解密失败：") || wrong_key == "数据校验错误") << wrong_key;
  // Writes the wrong key into the record, so the full exchange with its retries must end with
  // exactly the text the single reading gave.
  WriteRecord("not-the-key");
  EXPECT_EQ(CServerCmd(SmallLimits()).GetClientIp(kPeerAddress), wrong_key);
}

TEST_F(FaultExchangeTest, ReplyBeyondTheSizeBoundIsCutOff) {
  // A 2 MiB log against a max_reply_bytes of 1 MiB, so the reply is cut off with the size-bound
  // text.
  ASSERT_TRUE(server_->SetDayLog("2024-05-01", std::string(std::size_t{2} << 20, 'x')));
  ExchangeLimits limits = SmallLimits();
  limits.max_reply_bytes = std::size_t{1} << 20;
  EXPECT_EQ(CServerCmd(limits).FetchLog(kPeerAddress, "2024-05-01", "0"),
            "<err><data>回复数据超过1MB上限</data>");
}

TEST_F(FaultExchangeTest, PartialSendsAreContinuedWithinFiveCalls) {
  struct Case {
    std::size_t bytes_per_call;
    std::string reply;
  };
  // The frame is built from the same request the exchange sends, so its size matches what
  // ChoppingSocket is fed.
  const std::size_t frame_size = [&] {
    std::string frame;
    std::string reason;
    BuildRequestFrame(ClientIpRequest(), "admin", connection_key_, GetFrameSeed(), frame, reason);
    return frame.size();
  }();
  // With frame_size 600: 201 bytes per call takes 3 calls and 121 takes 5, both within the limit.
  // 100 bytes would need 6, so the exchange stops and reports would-block (10035).
  const Case cases[] = {
      {frame_size / 3 + 1, "<ok><ip>127.0.0.1</ip>"},
      {frame_size / 5 + 1, "<ok><ip>127.0.0.1</ip>"},
      {frame_size / 6, "<err><data>发送消息失败（10035）</data>"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.bytes_per_call);
    TcpSocket connection;
    ASSERT_EQ(connection.Open(), 0);
    // The socket is non-blocking, so Connect's result is ignored: it may still be in progress when
    // sending starts.
    ASSERT_EQ(connection.SetNonBlocking(), 0);
    connection.Connect(kLoopback, static_cast<std::uint16_t>(server_->port()));
    ChoppingSocket chopping(connection, c.bytes_per_call);
    const FrameResult result = ExchangeFrame(chopping, ClientIpRequest(), "admin", connection_key_,
                                             true, {}, ExchangeDeadline(60000));
    EXPECT_EQ(result.text, c.reply);
    EXPECT_LE(chopping.send_calls(), 5);
  }
}

// The record points at the refused port. The normal client fails at sending with 10061, while the
// blocking client fails at connecting.
TEST(RefusedExchangeTest, RefusalShowsAtTheSendsOrAfterSixConnectCalls) {
  const int port = RefusingPort();
  const int descriptors = OpenDescriptorCount();
  SetConfigurationText("<serverlist>|||" + MakeNewServerRecord(kPeerAddress, port, "admin", "p") +
                       "<connkey>key</connkey></serverlist>");
  EXPECT_EQ(CServerCmd(SmallLimits()).GetClientIp(kPeerAddress),
            "<err><data>发送消息失败（10061）</data>");

  // Six connect calls with the product's pause of a second between them, on a clock
  // whose pauses pass at once.
  test::ScopedClock standing(2026, 3, 7, 9, 0);
  // The blocking client makes six connect calls with five one-second pauses between them, so the
  // standing clock's ticks advance by exactly 5000.
  const std::uint64_t start = standing.clock().Ticks();
  CKrvSockClient blocking;
  EXPECT_EQ(blocking.Exchange(kPeerAddress, port, "<cmd>12</cmd>", "admin", "key", true),
            "无法连接到目标服务器（10061）");
  EXPECT_EQ(standing.clock().Ticks() - start, 5000U);
  // The same descriptor count as before shows that no socket from either attempt was left open.
  EXPECT_EQ(OpenDescriptorCount(), descriptors);
}

TEST_F(FaultExchangeTest, CancelEndsTheExchangeInEachPhase) {
  // Each block cancels in a different phase and expects kCancelledReply.
  const std::string cancelled(kCancelledReply);
  {
    SCOPED_TRACE("connect: the pause between the calls of a blocking connect");
    test::ScopedWakeRecordingClock clock;
    ExchangeLimits limits = CancellableLimits();
    auto reply = std::async(std::launch::async, [&] {
      return CKrvSockClient(limits).Exchange(kPeerAddress, RefusingPort(), "<cmd>12</cmd>", "admin",
                                             "key", true);
    });
    // Cancels only after the connect loop has begun its first pause. The one recorded outcome,
    // true, means that wait was ended by the wake rather than by its time.
    ASSERT_TRUE(clock.clock().WaitForWaitsBegun(1, std::chrono::seconds(20)));
    limits.cancel->Cancel();
    EXPECT_EQ(reply.get(), cancelled);
    EXPECT_EQ(clock.clock().outcomes(), std::vector<bool>{true});
  }
  {
    SCOPED_TRACE("send");
    const ExchangeLimits limits = CancellableLimits();
    CancelOnSendSocket socket(*limits.cancel);
    const FrameResult result = ExchangeFrame(socket, ClientIpRequest(), "admin", connection_key_,
                                             true, limits, ExchangeDeadline(30000));
    EXPECT_EQ(result.text, cancelled);
    // Cancelled during the first send, the exchange makes no second send call and reports that the
    // request was not sent.
    EXPECT_EQ(socket.send_calls(), 1);
    EXPECT_FALSE(result.sent);
  }
  {
    SCOPED_TRACE("read: a silent server");
    server_->SetFault({peer::FaultMode::Silent});
    ExchangeLimits limits = CancellableLimits();
    auto reply = std::async(std::launch::async,
                            [&] { return CServerCmd(limits).GetClientIp(kPeerAddress); });
    const int before = server_->ConnectionCount();
    // Polls every 10 ms, for up to 2000 × 10 ms = 20 s, until the peer counts the new connection,
    // so the cancel lands while the reply is being read.
    for (int look = 0; look < 2000 && server_->ConnectionCount() == before; ++look) {
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    limits.cancel->Cancel();
    EXPECT_EQ(reply.get(), cancelled);
  }
}

TEST(RefusedExchangeTest, PortsOneAndTopAreAccepted) {
  // Ports 1 and 65534 must not be rejected by the address check; any other failure is allowed,
  // since nothing is assumed to listen there.
  for (const int port : {1, 65534}) {
    CKrvSockClient client(SmallLimits());
    const std::string reply =
        client.Exchange(kPeerAddress, port, "<cmd>12</cmd>", "admin", "key", false);
    EXPECT_FALSE(reply.starts_with("IP地址")) << reply;
  }
}

}  // namespace
}  // namespace krv
