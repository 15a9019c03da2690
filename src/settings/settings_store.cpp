/*
 * Store functions set values in memory and log changes or failures under the operator's name.
 * SaveSettings then writes the six settings into the file text in one modification, leaving other
 * keys as they are, and reports the result through the prompter.
 */
#include "settings/settings_store.h"

#include <utility>

#include "foundation/paths.h"
#include "settings/settings_form.h"
#include "storage/configuration.h"
#include "storage/local_logs.h"
#include "system/autorun.h"

namespace krv {
namespace {

void LogSettingsChange(const std::string& content) {
  WriteOperationLog("-", GetOperatorName(), content);
}

std::string_view OnOff(bool on) {
  return on ? "1" : "0";
}

}  // namespace

std::string MakeClientAutorunCommandLine() {
  const std::string executable = GetExecutablePath();
  // When the executable path has no separator, the app folder is used instead; otherwise the
  // folder keeps its trailing separator, e.g. "/opt/k/krvsafe" gives "/opt/k/".
  const std::size_t separator = executable.rfind(kPathSeparator);
  const std::string folder =
      separator == std::string::npos ? GetAppDir() : executable.substr(0, separator + 1);
  return MakeAutorunCommandLine(folder + "KrvSafeUI");
}

bool StoreAutorun(bool enable, bool was_enabled, std::string_view command_line,
                  Prompter& prompter) {
  // The stored flag follows the request even when the autostart entry call below fails.
  SetAutorun(OnOff(enable));
  const bool done = SetAutorun(command_line, enable);
  // No warning when the state would not change, e.g. when removing an entry that was already off
  // fails.
  if (!done && enable != was_enabled) {
    prompter.ShowMessage(kSettingsCaption, PromptIcon::Warning,
                         enable ? "设置为开机自动启动失败！" : "取消开启自动启动失败！");
    LogSettingsChange(enable ? "设置为开机自动启动失败." : "取消开启自动启动失败.");
  }
  return done;
}

void StoreScanPeriod(int index) {
  SetRequestRate(GetScanPeriodMinutes(index));
}

void StorePopup(bool on, bool was_on) {
  SetShowTray(OnOff(on));
  if (on != was_on) LogSettingsChange(on ? "开启托盘显示" : "关闭托盘显示");
}

void StoreOpenPassword(std::string_view entry) {
  const std::string password = LowerPassword(entry);
  // The comparison is made after lowering, so retyping the same password in another letter case is
  // not logged as a change.
  const bool changed = password != GetOpenPass();
  SetOpenPass(password);
  if (changed) LogSettingsChange("修改软件UI管理密码.");
}

void StoreSoundSwitch(bool on, bool was_on) {
  SetPlaySound(OnOff(on));
  if (on != was_on) LogSettingsChange(on ? "开启播放声音" : "关闭播放声音");
}

bool StoreSoundPath(bool sound_on, std::string_view path, std::string_view previous,
                    Prompter& prompter) {
  const SoundFileVerdict verdict = JudgeSoundFile(path);
  if (verdict != SoundFileVerdict::kUsable) {
    // With the sound off an unusable path is skipped without being stored, so the old path stays
    // in memory.
    if (!sound_on) return true;
    prompter.ShowMessage(kSettingsCaption, PromptIcon::Warning,
                         MakeSoundFileWarning(verdict, path));
    return false;
  }
  // Compared and stored as typed, so a change only in letter case is logged and kept.
  if (path != previous) LogSettingsChange("修改声音文件为：" + std::string(path));
  SetSoundPath(path);
  return true;
}

SettingsOutcome SaveSettings(Prompter& prompter) {
  // Only the settings go into what the file holds now: a binding that another process
  // (a krvsafe in a terminal, a headless scan) saved meanwhile stays.
  const std::pair<const ConfigurationKey*, std::string> settings[] = {
      {&kRequestRateKey, GetRequestRate()}, {&kAutorunKey, GetAutorun()},
      {&kOpenPassKey, GetOpenPass()},       {&kShowTrayKey, GetShowTray()},
      {&kPlaySoundKey, GetPlaySound()},     {&kSoundPathKey, GetSoundPath()}};
  // OK always writes the file, changed or not, so a missing file is created again.
  const ConfigurationChange saved = ModifyConfiguration([&settings](std::string& text) {
    for (const auto& [key, value] : settings) {
      SetConfigurationValue(text, *key, value);
    }
    return true;
  });
  // Only kUnsaved counts as a failure; any other ConfigurationChange is reported as saved.
  if (saved == ConfigurationChange::kUnsaved) {
    prompter.ShowMessage(kSettingsCaption, PromptIcon::Error, kSettingsUnsavedText);
    return SettingsOutcome::kSaveFailed;
  }
  prompter.ShowMessage(kSettingsCaption, PromptIcon::Information, "保存成功！");
  return SettingsOutcome::kSaved;
}

}  // namespace krv
