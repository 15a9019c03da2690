/*
 * Checks DecideNotificationActions against a table of setting texts: the pop-up shows unless
 * show_tray is "0", sound needs play_sound to be exactly "1", and the system notify.wav path, in
 * any letter case and with spaces around it, turns into the own sound with an empty path.
 */
#include "monitor/notification_tick.h"

#include <gtest/gtest.h>

namespace krv {
namespace {

TEST(NotificationTickTest, ActionsFollowTheSettings) {
  const struct Case {
    const char* show_tray;
    const char* play_sound;
    const char* sound_path;
    bool popup;
    bool sound;
    bool own_sound;
    const char* path;
  } cases[] = {
      {"1", "1", "/s.wav", true, true, false, "/s.wav"},
      {"0", "1", "/s.wav", false, true, false, "/s.wav"},
      {"1", "0", "/s.wav", true, false, false, ""},
      {"", "", "/s.wav", true, false, false, ""},
      {"0", "yes", "/s.wav", false, false, false, ""},
      {"1", "1", "C:\\Windows\\Media\\notify.wav", true, true, true, ""},
      {"1", "1", " c:\\windows\\media\\NOTIFY.WAV ", true, true, true, ""},
      {"1", "1", "C:\\Windows\\Media\\ding.wav", true, true, false, "C:\\Windows\\Media\\ding.wav"},
  };
  for (const Case& c : cases) {
    const NotificationActions actions =
        DecideNotificationActions(c.show_tray, c.play_sound, c.sound_path);
    // The inputs joined by '|' name the failing row in each message.
    const std::string what = std::string(c.show_tray) + "|" + c.play_sound + "|" + c.sound_path;
    EXPECT_EQ(actions.show_popup, c.popup) << what;
    EXPECT_EQ(actions.play_sound, c.sound) << what;
    EXPECT_EQ(actions.own_sound, c.own_sound) << what;
    EXPECT_EQ(actions.sound_path, c.path) << what;
  }
}

}  // namespace
}  // namespace krv
