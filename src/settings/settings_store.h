// Storing the settings in the configuration text, every change recorded in the
// operation log (source "-", the operator's login name), and the one save behind them.
// The setters change memory only; SaveSettings writes the file.
#pragma once

#include <string>
#include <string_view>

#include "monitor/prompter.h"

namespace krv {

// The command line of the autostart entry: the window client "KrvSafeUI" beside the
// running executable, quoted, followed by /auto. The command-line client lives in the
// same folder, so both register the same entry.
std::string MakeClientAutorunCommandLine();

// Stores autorun "1" or "0" and writes or removes the autostart entry. When that fails
// and enable differs from was_enabled, the failure is shown as a warning and logged.
// Returns whether the entry call worked; a failure never stops the caller.
bool StoreAutorun(bool enable, bool was_enabled, std::string_view command_line, Prompter& prompter);

// Stores the period of the index (see GetScanPeriodMinutes).
void StoreScanPeriod(int index);
// Stores showtray; logs a change from was_on.
void StorePopup(bool on, bool was_on);
// Stores the entry lower-cased as the open password (empty: no password); logs when it
// differs from the password stored so far.
void StoreOpenPassword(std::string_view entry);
// Stores playsound; logs a change from was_on.
void StoreSoundSwitch(bool on, bool was_on);
// A usable path is stored as typed, and logged when it differs from previous. A path
// that can't be used is skipped while the sound is off; while it is on, its warning is
// shown and false returned: the caller stops without saving.
bool StoreSoundPath(bool sound_on, std::string_view path, std::string_view previous,
                    Prompter& prompter);

enum class SettingsOutcome {
  kSaved,       // stored and written to the file; "保存成功！" was shown
  kSaveFailed,  // in force in memory, but the file could not be written (error shown)
  kRefused,     // a check refused the input (message shown); the window stays open
};

inline constexpr std::string_view kSettingsUnsavedText =
    "设置已生效，但配置文件保存失败，程序退出后新的设置将丢失。";

// Writes the configuration file and says how that went.
SettingsOutcome SaveSettings(Prompter& prompter);

}  // namespace krv
