/*
 * Backs the play and choose buttons beside the sound path: playing turns each result of
 * CPlaySound::Play into either success or an error message, and choosing picks a start file and
 * checks the chosen name.
 */
#include "settings/sound_file_choice.h"

#include "foundation/files.h"
#include "foundation/paths.h"
#include "settings/settings_form.h"

namespace krv {
bool PlaySoundFile(std::string_view path, CPlaySound& sound, Prompter& prompter) {
  const auto refuse = [&prompter](std::string_view text) {
    prompter.ShowMessage(kSettingsCaption, PromptIcon::Error, text);
    return false;
  };
  switch (sound.Play(path)) {
    case CPlaySound::kPlaying:
      return true;
    case CPlaySound::kFileMissing:
      return refuse("wav文件不存在。");
    case CPlaySound::kNotWave:
      return refuse("只能播放.wav文件。");
    // Any other result of Play gets the general message about file format or sound device.
    default:
      return refuse("无法播放该wav文件：文件格式不正确或没有可用的声音设备。");
  }
}

std::string GetSoundChooserStart(std::string_view path_in_edit) {
  const std::string path(path_in_edit);
  // The edit's path is used only when it exists and starts with kPathSeparator.
  if (FileExists(path) && path.starts_with(kPathSeparator)) return path;
  const std::string media = GetWindowsDir() + "Media" + kPathSeparator;
  const std::string chinese = media + "通知.wav";
  // The Chinese-named file is preferred; notify.wav is returned even when it does not exist.
  return FileExists(chinese) ? chinese : media + "notify.wav";
}

bool AcceptChosenSoundFile(std::string_view chosen, Prompter& prompter) {
  if (IsFullWavePath(chosen)) return true;
  prompter.ShowMessage(kSettingsCaption, PromptIcon::Error, "请选择“.wav”类型文件。");
  return false;
}

}  // namespace krv
