// How the server management window fetches a server's data off its own thread. The
// worker is a plain function that only talks to the server and returns texts; the
// session keeps the state that the window thread and the worker share: the busy flag,
// the worker-finished flag, and the reply handed over under a lock.
#pragma once

#include <cstdint>
#include <mutex>
#include <string>
#include <string_view>

#include "admin/admin_services.h"
#include "monitor/prompter.h"

namespace krv {

// Status line colours as Windows COLORREF values (0x00BBGGRR).
inline constexpr std::uint32_t kStatusConnectedColour = 0x129F0B;     // RGB(11,159,18)
inline constexpr std::uint32_t kStatusDisconnectedColour = 0x2878B4;  // RGB(180,120,40)
inline constexpr std::uint32_t kStatusBackgroundColour = 0xC4B8A9;    // RGB(169,184,196)

// Without a management target the window can't work: says so and returns false.
bool CheckManagementTarget(std::string_view address, Prompter& prompter);

// The state of the CDN check box: the binding record's cdn is "1".
bool ReadCdnBinding(std::string_view address);

// "正在连接服务器[<address>]...": shown while a fetch runs.
std::string MakeConnectingStatus(std::string_view address);

struct FetchResult {
  bool connected = false;
  std::string reply;           // the command 5 reply, when connected
  std::string client_address;  // from command 12; empty when that failed
  std::string status;          // the status line after the fetch
};

// Command 5 and, when it succeeded, command 12. Blocks for the length of both exchanges.
FetchResult FetchServerData(std::string_view address, const ExchangeLimits& limits);

class ManagementSession {
 public:
  explicit ManagementSession(std::string address, ExchangeLimits limits = {});

  const std::string& address() const { return address_; }

  // Opening, and every operation that fetches afresh without looking at busy: marks a
  // fetch as scheduled.
  void ScheduleFetch();
  // "刷 新" and the protection switches: false (nothing scheduled) while a fetch is
  // already scheduled or running.
  bool TryScheduleFetch();

  // The worker's whole run, on a thread of its own. Stores the reply for TakeReply,
  // then clears busy and sets worker finished.
  FetchResult RunFetch();

  // The reply and client address of the last successful fetch, copied under the lock.
  std::string TakeReply() const;
  std::string client_address() const;

  bool busy() const;
  bool connected() const;
  // The window closes only while no worker runs.
  bool CanClose() const;

 private:
  std::string address_;
  ExchangeLimits limits_;
  mutable std::mutex mutex_;
  bool busy_ = false;
  bool worker_finished_ = true;
  bool connected_ = false;
  std::string reply_;
  std::string client_address_;
};

}  // namespace krv
