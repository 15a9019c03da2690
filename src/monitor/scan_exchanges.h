// The exchanges of one scan cycle, run on a few threads of their own so that a server
// that is slow or silent holds back only its own row. The cycle hands rows in and takes
// the replies back on its own thread, where every row, log and setting is written.
#pragma once

#include <condition_variable>
#include <deque>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <unordered_map>
#include <vector>

#include "channel/exchange_limits.h"

namespace krv {

struct ScanJob {
  int row = 0;
  std::string address;
};

struct ScanReply {
  int row = 0;
  std::string address;
  std::string reply;        // of PullNotices
  bool has_record = false;  // false: no binding has the address, nothing was sent
};

// The binding records by address, the first of each address, as the configuration held
// them when the cycle began.
using ScanRecords = std::unordered_map<std::string, std::string>;
ScanRecords ReadScanRecords();

class ScanExchanges {
 public:
  // At most threads exchanges at once; limits.cancel, when set, ends them.
  ScanExchanges(int threads, ExchangeLimits limits, ScanRecords records);
  // Cancels what still runs and waits for the threads.
  ~ScanExchanges();
  ScanExchanges(const ScanExchanges&) = delete;
  ScanExchanges& operator=(const ScanExchanges&) = delete;

  // Asks the server for its notifications and, while the own public address is not
  // known, for that too.
  void Submit(ScanJob job);
  // The next reply that came in, waiting up to timeout for one. A cancelled exchange
  // never shows up here.
  std::optional<ScanReply> WaitReply(std::chrono::milliseconds timeout);

 private:
  void Work();
  ScanReply Run(const ScanJob& job);

  const int max_threads_;
  const ExchangeLimits limits_;
  const ScanRecords records_;
  std::mutex mutex_;
  std::condition_variable jobs_changed_;
  std::condition_variable replies_changed_;
  std::deque<ScanJob> jobs_;
  std::deque<ScanReply> replies_;
  int idle_threads_ = 0;
  bool closing_ = false;
  bool asking_own_address_ = false;
  std::vector<std::thread> threads_;
};

}  // namespace krv
