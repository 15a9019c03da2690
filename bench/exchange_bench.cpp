// One exchange with the in-process server peer on loopback, beside a bare TCP connect
// with a one-byte echo measured in the same run; a 10 MiB day log end to end; and the
// peer's password check, slow and remembered.
#include <arpa/inet.h>
#include <benchmark/benchmark.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "channel/frame_codec.h"
#include "channel/server_commands.h"
#include "foundation/markup.h"
#include "krvsafe-peer/password_cache.h"
#include "krvsafe-peer/peer_server.h"
#include "krvsafe-peer/peer_state.h"
#include "storage/configuration.h"
#include "storage/server_records.h"

namespace krv {
namespace {

constexpr const char* kAddress = "127.0.0.1";
constexpr const char* kLogDay = "2024-05-01";
// 10 << 20 is 10,485,760 bytes.
constexpr std::size_t kLargeLogBytes = std::size_t{10} << 20;

using Clock = std::chrono::steady_clock;

// The result is a fractional count of microseconds; 1.5 ms gives 1500.0.
double Microseconds(Clock::duration duration) {
  return std::chrono::duration<double, std::micro>(duration).count();
}

// values is taken by value, so nth_element reorders a copy. For an even count the upper middle is
// chosen: with 4 values it is the third smallest.
double Median(std::vector<double> values) {
  if (values.empty()) {
    return 0;
  }
  std::nth_element(values.begin(), values.begin() + values.size() / 2, values.end());
  return values[values.size() / 2];
}

// The peer with one bound user and the configuration record that points at it. The
// user's password is stored with the full slow hash: binding pays it once, and every
// request measured after that is answered from the peer's memory of verified passwords.
class BoundPeer {
 public:
  // On a failed start or user add, error_ is set and the configuration is left as it was. Both
  // benchmarks check error() first and skip.
  BoundPeer() : server_(peer::PeerOptions{}) {
    std::string error;
    if (!server_.Start(&error) || !server_.AddUser("admin", "Pa55")) {
      error_ = "peer did not start: " + error;
      return;
    }
    // The record points at whatever port the peer was given, so the client reaches this in-process
    // peer.
    const std::string record = MakeNewServerRecord(kAddress, server_.port(), "admin", "Pa55");
    SetConfigurationText("<serverlist>|||" + record + "</serverlist>");
    // Binding runs against the bare record. The returned connkey is the proof of success; without
    // it, the whole reply goes into the error.
    const std::string bound = CServerCmd().Bind(kAddress);
    const std::string key = GetTagValue(bound, "<connkey>", "</connkey>");
    if (key.empty()) {
      error_ = "binding failed: " + bound;
      return;
    }
    // The configuration is rewritten with the key inside the record, so later CServerCmd calls use
    // the bound connection.
    SetConfigurationText("<serverlist>|||" + record + "<connkey>" + key +
                         "</connkey></serverlist>");
    std::string log;
    // Lines are appended until the log reaches at least 10 MiB, so the last line may overshoot.
    // log_size_ stores the real size, which the fetch check compares against.
    while (log.size() < kLargeLogBytes) {
      log += "2024-05-01 10:00:00 admin 添加授权IP(永久),IP:198.51.100." +
             std::to_string(log.size() % 250) + "\n";
    }
    server_.SetDayLog(kLogDay, log);
    log_size_ = log.size();
  }
  ~BoundPeer() { server_.Stop(); }

  const std::string& error() const { return error_; }
  std::size_t log_size() const { return log_size_; }

 private:
  peer::PeerServer server_;
  std::string error_;
  std::size_t log_size_ = 0;
};

// A function-local static is built on first use and shared by both peer benchmarks. Binding and
// log building are paid once, and Stop runs at process exit.
BoundPeer& Peer() {
  static BoundPeer peer;
  return peer;
}

// Answers one byte per connection with the same byte.
class EchoServer {
 public:
  EchoServer() {
    listener_ = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    ::bind(listener_, reinterpret_cast<sockaddr*>(&address), sizeof address);
    ::listen(listener_, 64);
    ::getsockname(listener_, reinterpret_cast<sockaddr*>(&address), &length);
    // sin_port stays 0 from the zero initialisation, so bind takes any free loopback port and
    // getsockname writes the chosen one back into address.
    port_ = ntohs(address.sin_port);
    // The thread starts last, after listener_ and port_ are set, because Serve reads listener_.
    thread_ = std::thread([this] { Serve(); });
  }
  ~EchoServer() {
    // Serve checks stop_ at least every 50 ms, so join waits about that long at most once no
    // connection is pending.
    stop_ = true;
    thread_.join();
    ::close(listener_);
  }
  int port() const { return port_; }

 private:
  void Serve() {
    while (!stop_) {
      pollfd wait{listener_, POLLIN, 0};
      // The 50 ms timeout lets the loop recheck stop_ even when nobody connects.
      if (::poll(&wait, 1, 50) <= 0) {
        continue;
      }
      const int connection = ::accept(listener_, nullptr, nullptr);
      char byte = 0;
      if (connection >= 0 && ::recv(connection, &byte, 1, 0) == 1) {
        ::send(connection, &byte, 1, MSG_NOSIGNAL);
      }
      ::close(connection);
    }
  }

  int listener_ = -1;
  int port_ = 0;
  std::atomic<bool> stop_{false};
  std::thread thread_;
};

// The && chain stops at the first failed step, and the socket is closed either way. true means the
// byte went out and came back.
bool ConnectAndEcho(int port) {
  const int handle = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_port = htons(static_cast<std::uint16_t>(port));
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  char byte = 'x';
  const bool ok = ::connect(handle, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0 &&
                  ::send(handle, &byte, 1, MSG_NOSIGNAL) == 1 && ::recv(handle, &byte, 1, 0) == 1;
  ::close(handle);
  return ok;
}

void BM_ClientIpExchangeBesideBareEcho(benchmark::State& state) {
  if (!Peer().error().empty()) {
    state.SkipWithError(Peer().error().c_str());
    return;
  }
  EchoServer echo;
  std::vector<double> exchanges;
  std::vector<double> echoes;
  for (auto _ : state) {
    const auto start = Clock::now();
    const std::string reply = CServerCmd().GetClientIp(kAddress);
    const auto middle = Clock::now();
    const bool echoed = ConnectAndEcho(echo.port());
    const auto end = Clock::now();
    if (!reply.starts_with("<ok>") || !echoed) {
      state.SkipWithError(("exchange failed: " + reply).c_str());
      return;
    }
    exchanges.push_back(Microseconds(middle - start));
    echoes.push_back(Microseconds(end - middle));
    // With manual time only the exchange becomes the iteration time. The echo is timed in the same
    // iteration so both see the same machine load.
    state.SetIterationTime(std::chrono::duration<double>(middle - start).count());
  }
  const double exchange_median = Median(exchanges);
  const double echo_median = Median(echoes);
  state.counters["exchange_median_us"] = exchange_median;
  state.counters["bare_echo_median_us"] = echo_median;
  // For example, 300 us against 60 us gives a ratio of 5. It is 0 when the echo median is 0, which
  // happens when there are no samples.
  state.counters["ratio"] = echo_median > 0 ? exchange_median / echo_median : 0;
}
BENCHMARK(BM_ClientIpExchangeBesideBareEcho)->UseManualTime()->Unit(benchmark::kMicrosecond);

void BM_FetchTenMiBDayLog(benchmark::State& state) {
  if (!Peer().error().empty()) {
    state.SkipWithError(Peer().error().c_str());
    return;
  }
  std::vector<double> times;
  for (auto _ : state) {
    const auto start = Clock::now();
    const std::string reply = CServerCmd().FetchLog(kAddress, kLogDay, "0");
    // Dividing microseconds by 1000 gives the milliseconds reported as median_ms.
    times.push_back(Microseconds(Clock::now() - start) / 1000);
    // A reply shorter than the served log cannot hold all of it, so it counts as a failure even
    // when it starts with <ok>.
    if (reply.size() < Peer().log_size() || !reply.starts_with("<ok>")) {
      state.SkipWithError(("log not received: " + reply.substr(0, 100)).c_str());
      return;
    }
  }
  state.counters["median_ms"] = Median(times);
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * Peer().log_size()));
}
BENCHMARK(BM_FetchTenMiBDayLog)->Unit(benchmark::kMillisecond)->UseRealTime();

// The client's own share of a large reply: decryption, the CRC element and the check.
void BM_OpenTenMiBReplyBody(benchmark::State& state) {
  std::string body = "<ok><type>full</type><data>";
  while (body.size() < kLargeLogBytes) {
    body += "2024-05-01 10:00:00 admin 添加授权IP(永久),IP:198.51.100.7\n";
  }
  body += "</data>";
  // The frame is built once with the same key. The view strips kReplyHeader and kEndMarker,
  // leaving only the cipher body that OpenFrameBody takes, and it points into frame, which
  // outlives the loop.
  const std::string frame = BuildReplyFrame(body, "bench-key");
  const std::string_view cipher = std::string_view(frame).substr(
      kReplyHeader.size(), frame.size() - kReplyHeader.size() - kEndMarker.size());
  std::string text;
  std::string error;
  for (auto _ : state) {
    if (!OpenFrameBody(cipher, "bench-key", text, error)) {
      state.SkipWithError(error.c_str());
      return;
    }
    benchmark::DoNotOptimize(text.data());
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * body.size()));
}
BENCHMARK(BM_OpenTenMiBReplyBody)->Unit(benchmark::kMillisecond);

// The peer's password check of one request: the full slow hash, as the first request of
// a user pays it, and the check answered from memory, as every later request is.
void BM_PeerPasswordCheck(benchmark::State& state) {
  // Argument 0 times the full slow check; 1 times Check after an earlier successful check of the
  // same user and password.
  const bool warm = state.range(0) == 1;
  const std::string hash = peer::HashPassword("Pa55");
  peer::VerifiedPasswords passwords;
  // The first Check runs before the loop, so the slow hash it pays falls outside the timing.
  if (warm && !passwords.Check("admin", "Pa55", hash)) {
    state.SkipWithError("password not verified");
    return;
  }
  for (auto _ : state) {
    const bool ok =
        warm ? passwords.Check("admin", "Pa55", hash) : peer::CheckPassword("Pa55", hash);
    if (!ok) {
      state.SkipWithError("password not verified");
      return;
    }
  }
  state.SetLabel(warm ? "remembered" : "slow hash");
}
// The slow case is fixed at 20 iterations instead of the library's automatic count.
BENCHMARK(BM_PeerPasswordCheck)->Arg(0)->Iterations(20)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PeerPasswordCheck)->Arg(1)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace krv
