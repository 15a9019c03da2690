/*
 * Changes one setting through the same checks and store functions that the settings window's OK
 * uses, then saves all settings. A failed character or entry check shows an error and returns
 * kRefused before anything is stored.
 */
#include "settings/setting_changes.h"

#include <algorithm>
#include <string>

#include "settings/settings_form.h"
#include "storage/configuration.h"

namespace krv {
namespace {

SettingsOutcome Refuse(std::string_view error, Prompter& prompter) {
  prompter.ShowMessage(kSettingsCaption, PromptIcon::Error, error);
  return SettingsOutcome::kRefused;
}

}  // namespace

SettingsOutcome ChangeScanPeriod(std::string_view minutes, Prompter& prompter) {
  // Only the exact texts "1", "3" and "5" pass, so "01" or " 3" are refused.
  if (std::find(kScanPeriodMinutes.begin(), kScanPeriodMinutes.end(), minutes) ==
      kScanPeriodMinutes.end()) {
    return Refuse("检测周期只能是1、3或5分钟。", prompter);
  }
  StoreScanPeriod(GetScanPeriodIndex(minutes));
  return SaveSettings(prompter);
}

SettingsOutcome ChangeAutorun(bool enable, std::string_view command_line, Prompter& prompter) {
  // The previous state comes from the configuration through FillSettingsForm, so a failed
  // autostart call is only warned about when the setting would change; the save runs either way.
  StoreAutorun(enable, FillSettingsForm().autorun, command_line, prompter);
  return SaveSettings(prompter);
}

SettingsOutcome ChangePopup(bool on, Prompter& prompter) {
  StorePopup(on, FillSettingsForm().popup);
  return SaveSettings(prompter);
}

SettingsOutcome ChangeOpenPassword(std::string_view entry, std::string_view again,
                                   Prompter& prompter) {
  for (const std::string& error :
       {CheckPasswordCharacters(entry, again), CheckPasswordEntries(entry, again)}) {
    if (!error.empty()) return Refuse(error, prompter);
  }
  StoreOpenPassword(entry);
  return SaveSettings(prompter);
}

SettingsOutcome ChangeSound(bool on, std::string_view path, Prompter& prompter) {
  const std::string stored_path = GetSoundPath();
  // An empty path falls back to the stored path, so switching the sound alone keeps its file, but
  // that stored path is still checked and judged.
  const std::string_view new_path = path.empty() ? std::string_view(stored_path) : path;
  if (const std::string error = CheckSoundPathCharacters(new_path); !error.empty()) {
    return Refuse(error, prompter);
  }
  StoreSoundSwitch(on, FillSettingsForm().sound);
  // The switch is already stored when an unusable path refuses here, though nothing is saved.
  if (!StoreSoundPath(on, new_path, stored_path, prompter)) return SettingsOutcome::kRefused;
  return SaveSettings(prompter);
}

}  // namespace krv
