// The system settings dialog: scan period, autorun, the open password, the automatic
// pop-up and the notification sound. The window reads its controls into a form and
// hands it to the settings rules, which check, store, log and save.
#pragma once

#include <QButtonGroup>
#include <QCheckBox>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <memory>
#include <string>

#include "gui/common/qt_prompter.h"
#include "gui/common/window_skin.h"
#include "settings/settings_form.h"
#include "settings/settings_session.h"
#include "settings/settings_store.h"
#include "system/play_sound.h"

namespace krv::gui {

// The output the dialog's ">" plays on. The client registers its notification sound
// output once; until then ">" reports that the file can't be played.
void UseSoundOutputForSettings(SoundOutput* output);
SoundOutput& SoundOutputForSettings();

class SettingsDialog : public SkinnedDialog {
  Q_OBJECT

 public:
  SettingsDialog(SoundOutput& sound, QWidget* parent = nullptr,
                 std::string autorun_command_line = MakeClientAutorunCommandLine());

  // The controls as a form, and the form shown in the controls.
  SettingsForm readForm() const;
  void showForm(const SettingsForm& form);

  // OK, ">", "..."; what the buttons run.
  SettingsOutcome pressOk();
  void playSound();
  void chooseSoundFile();

  QRadioButton* periodButton(int index) const { return period_buttons_[index]; }
  QCheckBox* autorunBox() const { return autorun_; }
  QLineEdit* passwordEdit() const { return password_; }
  QLineEdit* passwordAgainEdit() const { return password_again_; }
  QCheckBox* popupBox() const { return popup_; }
  QCheckBox* soundBox() const { return sound_; }
  QLineEdit* soundPathEdit() const { return sound_path_; }
  QPushButton* playButton() const { return play_; }

 private:
  void buildControls();

  SoundOutput& output_;
  SettingsSession session_;
  QtPrompter prompter_{this};
  QButtonGroup period_group_;
  QRadioButton* period_buttons_[3] = {};
  QCheckBox* autorun_ = nullptr;
  QLineEdit* password_ = nullptr;
  QLineEdit* password_again_ = nullptr;
  QCheckBox* popup_ = nullptr;
  QCheckBox* sound_ = nullptr;
  QLineEdit* sound_path_ = nullptr;
  QPushButton* play_ = nullptr;
  QPushButton* choose_ = nullptr;
};

}  // namespace krv::gui
