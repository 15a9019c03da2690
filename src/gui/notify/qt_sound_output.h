// Notification sounds through Qt Multimedia. Files arrive here only after the checks of
// CPlaySound; nothing is ever handed to an outside player. Without an audio device the
// client stays silent: one line in the system log, no message, no wait. The sound
// system is first asked at the first sound, so a client that never plays one does not
// carry it.
#pragma once

#include <QObject>
#include <QSoundEffect>
#include <QUrl>
#include <memory>
#include <string>

#include "system/play_sound.h"

namespace krv::gui {

class QtSoundOutput : public QObject, public SoundOutput {
  Q_OBJECT
 public:
  explicit QtSoundOutput(QObject* parent = nullptr);

  void Stop() override;
  bool PlayAsync(const std::string& path) override;
  // The client's own notification sound, built in.
  bool PlayOwnSound();

  // Whether the system offers a device to play on.
  static bool hasAudioOutput();

  // What was started last (empty before the first sound).
  QUrl lastSource() const { return last_source_; }

  static QUrl OwnSoundSource();

 private:
  bool Play(const QUrl& source);

  std::unique_ptr<QSoundEffect> effect_;
  QUrl last_source_;
  bool reported_no_device_ = false;
};

}  // namespace krv::gui
