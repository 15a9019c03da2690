// What the one-shot tick after a scan with new notifications does: the pop-up, the
// sound, or both, as the settings say.
#pragma once

#include <string>
#include <string_view>

namespace krv {

// The delay between a scan that found notifications and the pop-up.
inline constexpr int kNotificationTickMs = 100;

// The sound file the default configuration names. It is a Windows path; the client
// plays its own notification sound in its place.
inline constexpr char kBuiltInSoundPath[] = "C:\\Windows\\Media\\notify.wav";

// The default path in any case, blanks around it ignored.
bool IsBuiltInSoundPath(std::string_view path);

struct NotificationActions {
  bool show_popup = false;
  bool play_sound = false;
  bool own_sound = false;  // play the client's own sound instead of sound_path
  std::string sound_path;
};

// The settings showtray ("0" = no pop-up), playsound ("1" = sound) and soundpath.
NotificationActions DecideNotificationActions(std::string_view show_tray,
                                              std::string_view play_sound,
                                              std::string_view sound_path);

}  // namespace krv
