// An in-process server peer for tests, benchmarks and the demo: it listens on a TCP
// port, reads one framed request per connection, answers it and closes. Its state lives
// in memory or, with a state path, in a file that survives restarts and that other
// processes (the notify subcommand) may change while it runs.
#pragma once

#include <atomic>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "krvsafe-peer/peer_state.h"

namespace krv::peer {

struct PeerOptions {
  std::string address = "127.0.0.1";
  int port = 0;                     // 0: any free port, see PeerServer::port()
  std::string state_path;           // empty: state kept in memory only
  std::string log_folder;           // day logs; empty: state_path + ".logs", or memory
  std::string frame_seed;           // empty: GetFrameSeed()
  int max_connections = 32;         // served at once; more wait in the listen queue
  int read_timeout_ms = 10000;      // a request that stalls this long is dropped
  int protection_off_minutes = 60;  // how long "switch off" lasts
  // One line per request (caller, command, user, outcome); never passwords or keys.
  std::function<void(const std::string&)> log;
};

// Faults of the reply. The request is still carried out, except with CloseWithoutReply
// and Silent, where it never reaches the command layer.
enum class FaultMode {
  None,
  Delay,              // answer after delay_ms
  Pieces,             // send the reply in piece_size pieces, piece_pause_ms apart
  CloseWithoutReply,  // read the request, then close
  Garbage,            // answer bytes that do not begin with "KSK"
  WrongCrc,           // a well-formed reply whose CRC element does not match
  Silent,             // read the request and never answer (until Stop)
  ResetAfterReply,    // the whole reply, then a reset instead of an orderly close
  WrongKey,           // a well-formed reply encrypted under another key
  Drip,               // the reply one byte at a time, piece_pause_ms apart
};

struct FaultOptions {
  FaultMode mode = FaultMode::None;
  int delay_ms = 0;
  int piece_size = 16;
  int piece_pause_ms = 50;
};

// "none", "delay", "pieces", "close", "garbage", "wrongcrc", "silent", "reset",
// "wrongkey", "drip".
bool ParseFaultMode(std::string_view name, FaultMode& mode);

class PeerServer {
 public:
  explicit PeerServer(PeerOptions options);
  ~PeerServer();
  PeerServer(const PeerServer&) = delete;
  PeerServer& operator=(const PeerServer&) = delete;

  // Loads the state file (when set) and starts listening. False with a reason when the
  // state file is unreadable or the address can't be bound.
  bool Start(std::string* error);
  // Closes the listener and every open connection, silent ones included, and waits for
  // the connection threads. Safe to call twice.
  void Stop();
  int port() const { return port_; }

  void SetFault(FaultOptions fault);

  // Adds the user or sets its password. False for a name that is empty or holds '<',
  // '>' or '|', or a password that is empty or holds '<' or '>'.
  bool AddUser(std::string_view user, std::string_view password);
  void QueueNotice(std::string_view line);
  // False for a date that is not an exact YYYY-MM-DD day. The server itself appends a
  // line for each change it makes to the log of the current day.
  bool SetDayLog(std::string_view date, std::string_view content);
  // Any other change of the state, saved like the server's own changes.
  void UpdateState(const std::function<void(PeerState&)>& change);

  PeerState Snapshot() const;
  std::string ConnectionKey(std::string_view user) const;
  int ConnectionCount() const { return connection_count_.load(); }
  // The last request texts received (CRC element removed), oldest first, at most 100.
  std::vector<std::string> ReceivedRequests() const;

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
  int port_ = 0;
  std::atomic<int> connection_count_{0};
};

}  // namespace krv::peer
