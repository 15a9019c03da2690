// The OK button of the system settings window. It remembers what the window opened
// with and what it last stored, so every change is logged once, however often OK is
// pressed before the window closes.
#pragma once

#include <string>

#include "monitor/prompter.h"
#include "settings/settings_form.h"
#include "settings/settings_store.h"

namespace krv {

class SettingsSession {
 public:
  // Fills the form from the configuration text. The autostart entry, when OK enables
  // it, starts autorun_command_line.
  explicit SettingsSession(std::string autorun_command_line = MakeClientAutorunCommandLine());

  // What the window shows when it opens.
  const SettingsForm& opened() const { return opened_; }

  // OK with the values of the window's controls. In order: the password characters, the
  // sound path characters and the two password entries are checked (an error stops
  // before anything is stored); then autorun, period, pop-up, password and sound are
  // stored, each change logged; then the sound file is judged (with the sound on, a file
  // that can't be used stops with a warning before the save, leaving the stored values
  // in memory); then the configuration is saved.
  SettingsOutcome PressOk(const SettingsForm& entered, Prompter& prompter);

 private:
  std::string autorun_command_line_;
  SettingsForm opened_;
  SettingsForm stored_;  // the states last stored by this window; at first those it opened with
};

}  // namespace krv
