// A stream socket that plays a script instead of talking to a network, on the fixed
// clock of the test: idle spans advance that clock while the exchange waits, so the
// time bounds are checked without waiting for real.
#pragma once

#include <algorithm>
#include <cstring>
#include <deque>
#include <string>

#include "channel/socket_layer.h"
#include "channel/winsock_errors.h"
#include "foundation/clock.h"

namespace krv::test {

class ScriptedSocket final : public StreamSocket {
 public:
  // What the next receives see, in order. After the script the line stays silent.
  ScriptedSocket& Data(std::string bytes) { return Push({Step::kData, std::move(bytes), 0}); }
  ScriptedSocket& Idle(int ms) { return Push({Step::kIdle, {}, ms}); }
  ScriptedSocket& Error(int code) { return Push({Step::kError, {}, code}); }
  // An orderly close: every later receive returns 0.
  ScriptedSocket& Close() { return Push({Step::kClose, {}, 0}); }

  // Answers of the next send calls: bytes accepted (-1 with an error for a refusal);
  // calls beyond the list accept everything.
  void AcceptOnSend(long bytes, int error = 0) { send_answers_.push_back({bytes, error}); }

  SocketResult Send(std::string_view bytes) override {
    ++send_calls_;
    SocketResult answer{static_cast<long>(bytes.size()), 0};
    if (!send_answers_.empty()) {
      answer = send_answers_.front();
      send_answers_.pop_front();
      answer.bytes = std::min<long>(answer.bytes, static_cast<long>(bytes.size()));
    }
    if (answer.bytes > 0) {
      sent_.append(bytes.substr(0, static_cast<std::size_t>(answer.bytes)));
    }
    return answer;
  }

  SocketResult Receive(char* buffer, std::size_t size) override {
    ++receive_calls_;
    if (closed_) {
      return {0, 0};
    }
    if (script_.empty() || script_.front().kind == Step::kIdle) {
      return {-1, kWsaWouldBlock};
    }
    Step& step = script_.front();
    switch (step.kind) {
      case Step::kData: {
        const std::size_t n = std::min(size, step.bytes.size());
        std::memcpy(buffer, step.bytes.data(), n);
        step.bytes.erase(0, n);
        if (step.bytes.empty()) {
          script_.pop_front();
        }
        return {static_cast<long>(n), 0};
      }
      case Step::kError: {
        const int code = step.value;
        script_.pop_front();
        return {-1, code};
      }
      default:
        closed_ = true;
        return {0, 0};
    }
  }

  bool WaitReadable(int timeout_ms) override {
    ++read_waits_;
    if (closed_ || (!script_.empty() && script_.front().kind != Step::kIdle)) {
      return true;
    }
    int waited = timeout_ms;
    if (!script_.empty()) {
      Step& idle = script_.front();
      waited = std::min(timeout_ms, idle.value);
      idle.value -= waited;
      if (idle.value == 0) {
        script_.pop_front();
      }
    }
    SleepMs(waited);
    return !script_.empty() && script_.front().kind != Step::kIdle;
  }

  bool WaitWritable(int timeout_ms) override {
    (void)timeout_ms;
    ++write_waits_;
    return true;
  }

  const std::string& sent() const { return sent_; }
  int send_calls() const { return send_calls_; }
  int receive_calls() const { return receive_calls_; }
  int write_waits() const { return write_waits_; }

 private:
  struct Step {
    enum Kind { kData, kIdle, kError, kClose } kind;
    std::string bytes;
    int value;
  };
  ScriptedSocket& Push(Step step) {
    script_.push_back(std::move(step));
    return *this;
  }

  std::deque<Step> script_;
  std::deque<SocketResult> send_answers_;
  std::string sent_;
  bool closed_ = false;
  int send_calls_ = 0;
  int receive_calls_ = 0;
  int read_waits_ = 0;
  int write_waits_ = 0;
};

}  // namespace krv::test
