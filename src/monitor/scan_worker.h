// The scan worker: one thread that runs a scan cycle, counts the period down in steps
// of 500 ms and starts again, until it is stopped. "立即获取消息" cuts the wait short.
#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

#include "channel/cancel_token.h"
#include "channel/exchange_limits.h"
#include "monitor/scan_view.h"

namespace krv {

struct ScanWorkerOptions {
  // Started with "/auto": give the freshly opened window about two seconds first.
  bool settle_first = false;
  // limits.cancel may be a token of the caller's: cancelling it ends the exchanges
  // under way, and RequestStop cancels it. Without one the worker makes its own.
  ExchangeLimits limits;
};

class ScanWorker {
 public:
  // The view must outlive the worker.
  explicit ScanWorker(ScanView& view, ScanWorkerOptions options = {});
  ~ScanWorker();
  ScanWorker(const ScanWorker&) = delete;
  ScanWorker& operator=(const ScanWorker&) = delete;

  // Starts the thread; a second call, or one after a stop, does nothing.
  void Start();
  // Ends the current wait and starts the next cycle; the caller decides when the list
  // is worth scanning.
  void ScanNow();
  // The worker ends at once, also while servers are being asked: their exchanges are
  // cancelled, and what they had not brought back yet is not written. Returns at once;
  // safe from any thread.
  void RequestStop();
  // RequestStop, then waits for the thread to end: well within a second.
  void Stop();

 private:
  void Run();
  // Counts the period down; false when the stop flag ended it.
  bool WaitOutPeriod(int period_ms);
  // Waits up to duration in steps of at most 500 ms, ending early when stopped.
  void Pause(std::chrono::milliseconds duration);
  // Waits for duration (at most one step), woken early by a stop request and, when
  // asked, by a scan-now request.
  void WaitStep(std::chrono::milliseconds duration, bool wake_on_scan_now);

  ScanView& view_;
  const ScanWorkerOptions options_;
  std::mutex mutex_;
  std::condition_variable wake_;
  std::atomic<bool> stop_{false};
  std::atomic<bool> scan_now_{false};
  std::thread thread_;
};

}  // namespace krv
