#include "gui/notify/notification_presenter.h"

#include "monitor/notification_tick.h"
#include "storage/configuration.h"

namespace krv::gui {

NotificationPresenter::NotificationPresenter(std::function<NoticePopup&()> popup,
                                             QtSoundOutput& sound)
    : popup_(std::move(popup)), sound_(sound), player_(sound) {}

void NotificationPresenter::Present(const TextList& notices) {
  const NotificationActions actions =
      DecideNotificationActions(GetShowTray(), GetPlaySound(), GetSoundPath());
  if (actions.show_popup) popup_().ShowNotices(notices);
  if (!actions.play_sound) return;
  // A file that can't be played stays silent, as does a missing device.
  if (actions.own_sound) {
    sound_.PlayOwnSound();
  } else {
    player_.Play(actions.sound_path);
  }
}

}  // namespace krv::gui
