#include "monitor/tray_timer.h"

namespace krv {

CTrayTimer::Tick CTrayTimer::OnTick(bool icon_added, bool tray_available) {
  Tick tick;
  if (!icon_added && tries_left_ > 0) {
    --tries_left_;
    tick.try_icon = tray_available;
  }
  // A balloon needs a tray: without one the note waits for the icon (or is never shown).
  const bool icon_ready = icon_added || tick.try_icon;
  if (running_note_ && icon_ready) {
    running_note_ = false;
    balloon_shown_ = true;
    tick.balloon = kRunningBalloonText;
    tick.next_tick_ms = kTrayTickMs + kRunningBalloonExtraMs;
  } else if (balloon_shown_) {
    balloon_shown_ = false;
    tick.clear_balloon = true;
  }
  return tick;
}

}  // namespace krv
