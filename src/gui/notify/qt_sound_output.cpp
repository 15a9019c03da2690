/*
 * Plays sounds through a single QSoundEffect, created at the first sound that finds an output
 * device. External files and the built-in sound both pass through Play, which also records the
 * last source started.
 */
#include "gui/notify/qt_sound_output.h"

#include <QAudioDevice>
#include <QFile>
#include <QMediaDevices>

#include "storage/local_logs.h"

namespace krv::gui {

QtSoundOutput::QtSoundOutput(QObject* parent) : QObject(parent) {}

QUrl QtSoundOutput::OwnSoundSource() {
  return QUrl(QStringLiteral("qrc:/krv/notify.wav"));
}

bool QtSoundOutput::hasAudioOutput() {
  return !QMediaDevices::defaultAudioOutput().isNull();
}

void QtSoundOutput::Stop() {
  if (effect_ != nullptr) effect_->stop();
}

bool QtSoundOutput::PlayAsync(const std::string& path) {
  // The path's bytes are the file name's bytes, as the checks saw them.
  return Play(QUrl::fromLocalFile(QFile::decodeName(QByteArray::fromStdString(path))));
}

bool QtSoundOutput::PlayOwnSound() {
  return Play(OwnSoundSource());
}

bool QtSoundOutput::Play(const QUrl& source) {
  if (!hasAudioOutput()) {
    // The missing device is logged once per object; later calls without a device return false
    // silently.
    if (!reported_no_device_) {
      reported_no_device_ = true;
      WriteSystemLog("没有可用的声音输出设备，新消息不播放提示音。");
    }
    return false;
  }
  if (effect_ == nullptr) effect_ = std::make_unique<QSoundEffect>();
  // Stopping first lets a new sound cut off one still playing. The source is reset only when it
  // differs, so the same sound is not reloaded.
  effect_->stop();
  if (effect_->source() != source) effect_->setSource(source);
  last_source_ = source;
  effect_->play();
  return true;
}

}  // namespace krv::gui
