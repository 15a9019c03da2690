// The scan period and the countdown shown between cycles.
#pragma once

#include <string>
#include <string_view>

namespace krv {

class ScanView;

// Milliseconds between cycles for the "requestrate" setting: "1", "3" or "5" minutes;
// any other value one minute.
int ParseScanPeriod(std::string_view request_rate);

// "%d分%d秒后再次扫描..." above 60 whole seconds, else "%d秒后再次扫描...".
std::string FormatCountdown(int remaining_ms);

// One tick of the countdown display: writes the countdown to the status line, unless
// the list is empty.
void ShowCountdown(ScanView& view, int remaining_ms);

}  // namespace krv
