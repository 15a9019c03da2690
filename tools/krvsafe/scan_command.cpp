// krvsafe scan: one cycle of the window's scan, or its worker until a signal.
#include <atomic>
#include <optional>
#include <thread>

#include "channel/cancel_token.h"
#include "krvsafe/command_context.h"
#include "krvsafe/printing_scan_view.h"
#include "krvsafe/signal_stop.h"
#include "monitor/scan_cycle.h"
#include "monitor/scan_worker.h"

namespace krv::cli {
namespace {

// One cycle on a thread of its own while this one waits for SIGINT or SIGTERM, which end
// the cycle at once, exchanges under way included. False when a signal ended it.
bool RunOneCycle(ScanView& view, const CommandContext& context) {
  ExchangeLimits limits = context.services.limits;
  limits.cancel = CancelToken::Make();
  std::atomic<bool> stop{false};
  SignalStop signals;
  std::thread cycle;
  {
    const StopSignalsBlocked blocked;
    cycle = std::thread([&] {
      ScanCycle(view, limits).RunCycle(&stop);
      signals.Release();
    });
  }
  const bool signalled = signals.Wait();
  stop = true;
  limits.cancel->Cancel();
  cycle.join();
  return !signalled;
}

}  // namespace

int CheckScanCommand(const CommandContext& context) {
  if (context.json && !context.args.Has("--once")) {
    return ReportUsageError(context, "--json goes with scan --once");
  }
  return kExitOk;
}

int RunScanCommand(CommandContext& context) {
  const bool once = context.args.Has("--once");
  PrintingScanView view(context.out, context.err, !once, context.json);
  view.ShowProgress(context.host.error_is_terminal);
  view.FillRows();
  if (once) {
    if (!RunOneCycle(view, context)) return kExitRefused;
    if (context.json) view.WriteCycleJson(context.out);
    return view.cycle_failed() ? kExitRefused : kExitOk;
  }

  // The handlers are in place before the worker runs, so a signal never finds the
  // process without them.
  std::optional<SignalStop> signals;
  if (!context.host.wait_for_stop) {
    signals.emplace();
  }
  ScanWorkerOptions options;
  options.limits = context.services.limits;
  ScanWorker worker(view, options);
  {
    const StopSignalsBlocked blocked;
    worker.Start();
  }
  if (signals) {
    signals->Wait();
  } else {
    context.host.wait_for_stop();
  }
  // Servers being asked are not waited for: their exchanges are cancelled.
  worker.Stop();
  return kExitOk;
}

}  // namespace krv::cli
