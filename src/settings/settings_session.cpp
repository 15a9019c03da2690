/*
 * Takes the configuration as opened_ and stored_ when constructed. Each OK runs every check before
 * any store, then moves stored_ forward so the next OK logs only what changed since.
 */
#include "settings/settings_session.h"

#include <utility>

#include "storage/configuration.h"

namespace krv {

SettingsSession::SettingsSession(std::string autorun_command_line)
    : autorun_command_line_(std::move(autorun_command_line)),
      opened_(FillSettingsForm()),
      stored_(opened_) {}

SettingsOutcome SettingsSession::PressOk(const SettingsForm& entered, Prompter& prompter) {
  for (const std::string& error :
       {CheckPasswordCharacters(entered.password, entered.password_again),
        CheckSoundPathCharacters(entered.sound_path),
        CheckPasswordEntries(entered.password, entered.password_again)}) {
    if (!error.empty()) {
      prompter.ShowMessage(kSettingsCaption, PromptIcon::Error, error);
      return SettingsOutcome::kRefused;
    }
  }

  // Autorun compares against opened_ rather than stored_, so its failure warning depends on the
  // state the window opened with.
  StoreAutorun(entered.autorun, opened_.autorun, autorun_command_line_, prompter);
  StoreScanPeriod(entered.period_index);
  StorePopup(entered.popup, stored_.popup);
  StoreOpenPassword(entered.password);
  StoreSoundSwitch(entered.sound, stored_.sound);
  // previous_path is taken before stored_ is overwritten; afterwards sound_path is read back from
  // the configuration, so a refused path leaves the last stored one.
  const std::string previous_path = stored_.sound_path;
  stored_ = entered;
  const bool usable = StoreSoundPath(entered.sound, entered.sound_path, previous_path, prompter);
  stored_.sound_path = GetSoundPath();
  return usable ? SaveSettings(prompter) : SettingsOutcome::kRefused;
}

}  // namespace krv
