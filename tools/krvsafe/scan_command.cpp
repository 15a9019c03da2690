// krvsafe scan: one cycle of the window's scan, or its worker until a signal.
#include <optional>

#include "krvsafe/command_context.h"
#include "krvsafe/printing_scan_view.h"
#include "krvsafe/signal_stop.h"
#include "monitor/scan_cycle.h"
#include "monitor/scan_worker.h"

namespace krv::cli {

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
    ScanCycle(view, context.services.limits).RunCycle();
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
  // A server being asked is not interrupted; the worker ends right after it.
  worker.Stop();
  return kExitOk;
}

}  // namespace krv::cli
