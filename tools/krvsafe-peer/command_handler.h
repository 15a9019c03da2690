// Turns one decrypted request text into the reply text: checks the user, runs the
// command on the peer's state and writes every change it makes as a queued
// notification and a line of the day log.
#pragma once

#include <array>
#include <memory>
#include <string>
#include <string_view>

#include "krvsafe-peer/day_log_store.h"
#include "krvsafe-peer/password_cache.h"
#include "krvsafe-peer/state_store.h"

namespace krv::peer {

struct RequestOrigin {
  std::string caller_ip;    // the connection's remote address
  bool keyed = false;       // sent under a connection key ("KCK")
  std::string user_marker;  // only when keyed
};

inline constexpr std::string_view kSoftType = "vuzuru";
inline constexpr std::string_view kSoftVersion = "4.0.0";
inline constexpr int kAuthoriseMinutes = 12 * 60;
inline constexpr std::size_t kMaxQueuedNotices = 1000;

// "<err><data>" + text + "</data>".
std::string MakeErrorReply(std::string_view text);

// A reply text: head, then a day log when one is sent, then tail. The log is shared with
// the store, so a log of many megabytes is never copied into a reply.
struct Reply {
  // A reply that is all text converts to one without ceremony.
  Reply(std::string text = {}) : head(std::move(text)) {}
  Reply(std::string head_text, std::shared_ptr<const DayLog> day_log, std::string tail_text)
      : head(std::move(head_text)), log(std::move(day_log)), tail(std::move(tail_text)) {}

  std::string head;
  std::shared_ptr<const DayLog> log;
  std::string tail;

  std::array<std::string_view, 3> Pieces() const;
  std::string Text() const;
  bool IsOk() const { return head.starts_with("<ok>"); }
};

class CommandHandler {
 public:
  CommandHandler(StateStore& state, DayLogStore& logs, int protection_off_minutes);
  Reply Handle(std::string_view request, const RequestOrigin& origin);

 private:
  StateStore& state_;
  DayLogStore& logs_;
  int protection_off_minutes_;
  VerifiedPasswords passwords_;
};

// Adds a notification to the queue, dropping the oldest beyond kMaxQueuedNotices.
void QueueNoticeLine(PeerState& state, std::string line);

// A fresh connection key: 16 characters of a-z A-Z 0-9 from the system's secure source.
std::string MakeConnectionKey();

}  // namespace krv::peer
