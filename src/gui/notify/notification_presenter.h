// The one-shot tick after a scan with new notifications: the pop-up and the sound, as
// the settings showtray, playsound and soundpath say.
#pragma once

#include <functional>

#include "foundation/text.h"
#include "gui/notify/notice_popup.h"
#include "gui/notify/qt_sound_output.h"
#include "system/play_sound.h"

namespace krv::gui {

class NotificationPresenter {
 public:
  // popup gives the pop-up, made when it is first needed.
  NotificationPresenter(std::function<NoticePopup&()> popup, QtSoundOutput& sound);

  // Reads the settings from the configuration text.
  void Present(const TextList& notices);

 private:
  std::function<NoticePopup&()> popup_;
  QtSoundOutput& sound_;
  CPlaySound player_;
};

}  // namespace krv::gui
