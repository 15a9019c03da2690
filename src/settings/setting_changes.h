// One setting changed on its own, as the command-line client does it: the checks, the
// stores, the log lines and the save of the settings window's OK that concern that
// setting, with the same texts, and nothing else. Each saves when its checks pass.
#pragma once

#include <string_view>

#include "monitor/prompter.h"
#include "settings/settings_store.h"

namespace krv {

// minutes: "1", "3" or "5"; anything else is refused.
SettingsOutcome ChangeScanPeriod(std::string_view minutes, Prompter& prompter);
// The autostart entry starts command_line when enabled.
SettingsOutcome ChangeAutorun(bool enable, std::string_view command_line, Prompter& prompter);
SettingsOutcome ChangePopup(bool on, Prompter& prompter);
// The password typed twice; an empty password removes it.
SettingsOutcome ChangeOpenPassword(std::string_view entry, std::string_view again,
                                   Prompter& prompter);
// The sound switch and its file; an empty path keeps the stored one.
SettingsOutcome ChangeSound(bool on, std::string_view path, Prompter& prompter);

}  // namespace krv
