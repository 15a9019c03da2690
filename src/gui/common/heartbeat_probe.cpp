/*
 * A precise timer calls Tick every interval, and each tick restarts the elapsed timer and keeps
 * the largest gap seen.
 */
#include "gui/common/heartbeat_probe.h"

#include <algorithm>

namespace krv::gui {

HeartbeatProbe::HeartbeatProbe(int interval_ms, QObject* parent) : QObject(parent) {
  timer_.setInterval(interval_ms);
  timer_.setTimerType(Qt::PreciseTimer);
  connect(&timer_, &QTimer::timeout, this, &HeartbeatProbe::Tick);
}

void HeartbeatProbe::Start() {
  Reset();
  timer_.start();
}

void HeartbeatProbe::Stop() {
  timer_.stop();
}

void HeartbeatProbe::Reset() {
  longest_gap_ms_ = 0;
  ticks_ = 0;
  since_last_.start();
}

void HeartbeatProbe::Tick() {
  // restart returns the time since the last tick or Reset; a 10 ms timer held up for 250 ms
  // records 250.
  longest_gap_ms_ = std::max(longest_gap_ms_, since_last_.restart());
  ++ticks_;
}

}  // namespace krv::gui
