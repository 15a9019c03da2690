/*
 * Turns the notification settings into the actions of one tick and recognises the default sound
 * path.
 */
#include "monitor/notification_tick.h"

#include "foundation/text.h"

namespace krv {

bool IsBuiltInSoundPath(std::string_view path) {
  std::string lowered = TrimBlanks(path);
  ToLowerText(lowered);
  std::string built_in = kBuiltInSoundPath;
  ToLowerText(built_in);
  return lowered == built_in;
}

NotificationActions DecideNotificationActions(std::string_view show_tray,
                                              std::string_view play_sound,
                                              std::string_view sound_path) {
  NotificationActions actions;
  // Only "0" hides the pop-up and only "1" plays a sound; sound_path is kept only for a sound that
  // is not the built-in path.
  actions.show_popup = show_tray != "0";
  actions.play_sound = play_sound == "1";
  if (actions.play_sound) {
    actions.own_sound = IsBuiltInSoundPath(sound_path);
    if (!actions.own_sound) actions.sound_path = sound_path;
  }
  return actions;
}

}  // namespace krv
