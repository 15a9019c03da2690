// The main window's 2-second tray tick: the "running" balloon, and new tries of the
// icon while no tray host is there.
#pragma once

#include <string>

namespace krv {

inline constexpr int kTrayTickMs = 2000;
// After the running balloon the next tick comes this much later, so the balloon stays a
// moment before the next tick clears it (without pausing the window thread).
inline constexpr int kRunningBalloonExtraMs = 1000;
// For how many ticks a missing tray icon is tried again: a tray host that starts with
// the desktop session may come up after the client. Later the client does without.
inline constexpr int kTrayIconTries = 15;
inline constexpr char kBalloonTitle[] = "Korvan";
inline constexpr char kRunningBalloonText[] = "Tesmo【客户端】正在运行中...";
inline constexpr char kTrayToolTip[] = "Korvan·Tesmo【企业版】";

class CTrayTimer {
 public:
  struct Tick {
    std::string balloon;         // shown when not empty
    bool clear_balloon = false;  // hide the balloon still on screen
    bool try_icon = false;       // try to add the tray icon again
    int next_tick_ms = kTrayTickMs;
  };

  // Set when the client starts hidden and each time the window is closed to the tray:
  // the next tick says that the client keeps running.
  void RequestRunningNote() { running_note_ = true; }
  bool running_note_requested() const { return running_note_; }

  // One tick. icon_added: the icon stands in a tray; tray_available: a tray host runs.
  Tick OnTick(bool icon_added, bool tray_available);

 private:
  bool running_note_ = false;
  bool balloon_shown_ = false;
  int tries_left_ = kTrayIconTries;
};

}  // namespace krv
