#include "monitor/scan_worker.h"

#include <algorithm>
#include <utility>

#include "foundation/clock.h"
#include "monitor/scan_cycle.h"

namespace krv {
namespace {

constexpr std::chrono::milliseconds kWaitStep{500};
constexpr int kWaitStepMs = 500;
// With no servers listed the list is looked at again after this long.
constexpr std::chrono::milliseconds kEmptyListPause{1000};
// The "/auto" start: 100 rounds of 20 ms.
constexpr int kSettleRounds = 100;
constexpr std::chrono::milliseconds kSettleRound{20};

ScanWorkerOptions WithCancelToken(ScanWorkerOptions options) {
  if (options.limits.cancel == nullptr) {
    options.limits.cancel = CancelToken::Make();
  }
  return options;
}

}  // namespace

ScanWorker::ScanWorker(ScanView& view, ScanWorkerOptions options)
    : view_(view), options_(WithCancelToken(std::move(options))) {}

ScanWorker::~ScanWorker() {
  Stop();
}

void ScanWorker::Start() {
  if (!thread_.joinable() && !stop_) {
    thread_ = std::thread([this] { Run(); });
  }
}

void ScanWorker::ScanNow() {
  {
    const std::lock_guard lock(mutex_);
    scan_now_ = true;
  }
  wake_.notify_all();
}

void ScanWorker::RequestStop() {
  {
    const std::lock_guard lock(mutex_);
    stop_ = true;
  }
  wake_.notify_all();
  options_.limits.cancel->Cancel();
}

void ScanWorker::Stop() {
  RequestStop();
  if (thread_.joinable()) {
    thread_.join();
  }
}

void ScanWorker::Run() {
  if (options_.settle_first) {
    for (int round = 0; round < kSettleRounds && !stop_; ++round) {
      WaitStep(kSettleRound, false);
    }
  }
  ScanCycle cycle(view_, options_.limits);
  while (true) {
    const CycleResult result = cycle.RunCycle(&stop_);
    switch (result.outcome) {
      case CycleOutcome::kStopped:
        return;
      case CycleOutcome::kNoServers:
        Pause(kEmptyListPause);
        break;
      case CycleOutcome::kScanned:
        if (!WaitOutPeriod(result.period_ms)) {
          return;
        }
        break;
    }
  }
}

bool ScanWorker::WaitOutPeriod(int period_ms) {
  int remaining_ms = period_ms;
  for (int step = period_ms / kWaitStepMs; step > 0; --step) {
    if (scan_now_.exchange(false)) {
      return true;
    }
    if (stop_) {
      return false;
    }
    view_.SetRemainingTime(remaining_ms);
    WaitStep(kWaitStep, true);
    remaining_ms -= kWaitStepMs;
  }
  return true;
}

void ScanWorker::Pause(std::chrono::milliseconds duration) {
  while (duration.count() > 0 && !stop_) {
    const std::chrono::milliseconds step = std::min(duration, kWaitStep);
    WaitStep(step, false);
    duration -= step;
  }
}

void ScanWorker::WaitStep(std::chrono::milliseconds duration, bool wake_on_scan_now) {
  std::unique_lock lock(mutex_);
  CurrentClock().WaitFor(wake_, lock, duration,
                         [&] { return stop_ || (wake_on_scan_now && scan_now_); });
}

}  // namespace krv
