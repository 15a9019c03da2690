/*
 * Builds the fixed-size settings dialog from absolutely placed controls and moves a SettingsForm
 * into and out of them. OK, ">" and "..." hand their work to SettingsSession, the sound-file
 * helpers and the dialog's own QtPrompter. UseSoundOutputForSettings sets a process-wide pointer
 * that SoundOutputForSettings returns. While that pointer is null it falls back to an output that
 * refuses every file.
 */
#include "gui/settings/settings_dialog.h"

#include <QLabel>
#include <algorithm>

#include "gui/common/dialog_fonts.h"
#include "gui/common/file_dialogs.h"
#include "gui/common/gbk_text.h"
#include "gui/common/skin_button.h"
#include "settings/sound_file_choice.h"

namespace krv::gui {
namespace {

// Refuses every file: ">" then says the file can't be played.
class NoSoundOutput : public SoundOutput {
 public:
  void Stop() override {}
  bool PlayAsync(const std::string&) override { return false; }
};

// A function-local static, so the pointer is null before any registration, whatever order static
// objects are initialised in.
SoundOutput*& RegisteredOutput() {
  static SoundOutput* output = nullptr;
  return output;
}

// Every label is 18 pixels high; only text, position, width and font vary.
QLabel* AddLabel(QWidget* parent, std::string_view text, int x, int y, int width,
                 const QFont& font) {
  auto* label = new QLabel(FromGbk(text), parent);
  label->setFont(font);
  label->setGeometry(x, y, width, 18);
  return label;
}

QLabel* AddNote(QWidget* parent, std::string_view text, int x, int y) {
  // Notes are 460 pixels wide and grey, set under the entry they explain.
  QLabel* note = AddLabel(parent, text, x, y, 460, DialogFont());
  note->setStyleSheet(QStringLiteral("color: #606060;"));
  return note;
}

// One text per period radio button; the array index is also the button's id in period_group_ and
// the form's period_index.
constexpr std::string_view kPeriodTexts[] = {"1分钟", "3分钟", "5分钟"};

}  // namespace

// Only the pointer is kept, so the caller keeps the output alive while a dialog may play on it;
// passing null returns to the refusing output.
void UseSoundOutputForSettings(SoundOutput* output) {
  RegisteredOutput() = output;
}

SoundOutput& SoundOutputForSettings() {
  // Static, so the fallback outlives every reference handed out.
  static NoSoundOutput none;
  return RegisteredOutput() != nullptr ? *RegisteredOutput() : none;
}

SettingsDialog::SettingsDialog(SoundOutput& sound, QWidget* parent,
                               std::string autorun_command_line)
    : SkinnedDialog(parent), output_(sound), session_(std::move(autorun_command_line)) {
  setFont(DialogFont());
  setWindowTitle(FromGbk("系统设置 - Korvan·Tesmo【企业版】"));
  buildControls();
  // The controls must exist before showForm fills them with the values the session opened with.
  showForm(session_.opened());
  setFixedSize(540, 400);
}

void SettingsDialog::buildControls() {
  auto* band = new QWidget(this);
  band->setGeometry(0, 0, 540, 40);
  band->setStyleSheet(QStringLiteral("background: #2878b4;"));
  QLabel* title = AddLabel(band, "系统设置", 14, 11, 300, DialogBoldFont());
  title->setStyleSheet(QStringLiteral("color: white;"));
  auto* close = new QPushButton(QStringLiteral("X"), band);
  // With the 540-pixel dialog, x 506 plus the 24-pixel width leaves the button 10 pixels from the
  // right edge.
  close->setGeometry(540 - 34, 8, 24, 24);
  close->setToolTip(FromGbk("关闭窗口"));
  ApplyButtonSkin(close, ButtonSkin::kOnBanner);
  connect(close, &QPushButton::clicked, this, &QDialog::reject);

  const QFont bold = DialogBoldFont();
  AddLabel(this, "1、检测周期：", 16, 54, 120, bold);
  // Ids 0 to 2 match kPeriodTexts; button i sits at x 140 + 80·i, so 140, 220 and 300.
  for (int i = 0; i < 3; ++i) {
    period_buttons_[i] = new QRadioButton(FromGbk(kPeriodTexts[i]), this);
    period_buttons_[i]->setGeometry(140 + 80 * i, 54, 76, 18);
    period_group_.addButton(period_buttons_[i], i);
  }
  AddNote(this, "说明：较短的检测周期可以更快的得到服务器端的消息。", 40, 76);

  AddLabel(this, "2、开机自动启动：", 16, 106, 120, bold);
  autorun_ = new QCheckBox(FromGbk("开机自动启动"), this);
  autorun_->setGeometry(140, 106, 200, 18);
  AddNote(this, "说明：设置开机启动可以每次自动启动客户端管理程序，自动认证IP地址。", 40, 128);

  AddLabel(this, "3、软件打开密码：", 16, 158, 120, bold);
  password_ = new QLineEdit(this);
  password_again_ = new QLineEdit(this);
  for (QLineEdit* edit : {password_, password_again_}) {
    edit->setEchoMode(QLineEdit::Password);
  }
  password_->setGeometry(140, 156, 160, 22);
  password_again_->setGeometry(310, 156, 160, 22);
  AddNote(this, "输入软件打开密码，如不需要密码请清空", 40, 182);
  AddNote(this, "注意：两次密码要相同，且不要包含特殊符号", 40, 202);

  AddLabel(this, "4、自动弹出消息：", 16, 232, 120, bold);
  popup_ = new QCheckBox(FromGbk("托盘后，会自动弹出最新的通知消息"), this);
  popup_->setGeometry(140, 232, 340, 18);

  AddLabel(this, "5、消息提示声音：", 16, 264, 120, bold);
  sound_ = new QCheckBox(FromGbk("有新消息时语音提示"), this);
  sound_->setGeometry(140, 264, 300, 18);
  sound_path_ = new QLineEdit(this);
  sound_path_->setGeometry(40, 292, 390, 22);
  play_ = new QPushButton(QStringLiteral(">"), this);
  play_->setGeometry(436, 292, 36, 22);
  choose_ = new QPushButton(QStringLiteral("..."), this);
  choose_->setGeometry(476, 292, 40, 22);
  connect(play_, &QPushButton::clicked, this, &SettingsDialog::playSound);
  connect(choose_, &QPushButton::clicked, this, &SettingsDialog::chooseSoundFile);

  auto* ok = new QPushButton(FromGbk("确定"), this);
  ok->setGeometry(300, 350, 90, 28);
  ok->setDefault(true);
  auto* cancel = new QPushButton(FromGbk("取消"), this);
  cancel->setGeometry(400, 350, 90, 28);
  for (QPushButton* button : {play_, choose_, ok, cancel}) {
    ApplyButtonSkin(button);
  }
  connect(ok, &QPushButton::clicked, this, [this] { pressOk(); });
  // Cancel and the banner's X both reject, so neither hands the entries to the session.
  connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
}

SettingsForm SettingsDialog::readForm() const {
  SettingsForm form;
  // checkedId gives -1 when no button is checked; max turns that into 0, the first period.
  form.period_index = std::max(period_group_.checkedId(), 0);
  form.autorun = autorun_->isChecked();
  form.password = ToGbk(password_->text());
  form.password_again = ToGbk(password_again_->text());
  form.popup = popup_->isChecked();
  form.sound = sound_->isChecked();
  form.sound_path = ToGbk(sound_path_->text());
  return form;
}

void SettingsDialog::showForm(const SettingsForm& form) {
  // clamp keeps a stored index out of range from reading past period_buttons_: 7 checks the third
  // button, -1 the first.
  period_buttons_[std::clamp(form.period_index, 0, 2)]->setChecked(true);
  autorun_->setChecked(form.autorun);
  password_->setText(FromGbk(form.password));
  password_again_->setText(FromGbk(form.password_again));
  popup_->setChecked(form.popup);
  sound_->setChecked(form.sound);
  sound_path_->setText(FromGbk(form.sound_path));
}

// Closes only once the file holds the settings; a refusal or a failed save keeps the
// entries for another try.
SettingsOutcome SettingsDialog::pressOk() {
  // The form is read afresh on every press, so an entry corrected after a refusal is what the next
  // press sends.
  const SettingsOutcome outcome = session_.PressOk(readForm(), prompter_);
  if (outcome == SettingsOutcome::kSaved) {
    accept();
  }
  return outcome;
}

void SettingsDialog::playSound() {
  // The button stays disabled while PlaySoundFile runs and may prompt, and is enabled again
  // whatever it did.
  play_->setEnabled(false);
  CPlaySound player(output_);
  PlaySoundFile(ToGbk(sound_path_->text()), player, prompter_);
  play_->setEnabled(true);
}

void SettingsDialog::chooseSoundFile() {
  // The chooser opens at a place GetSoundChooserStart derives from the path now in the edit.
  const QString start = FromGbk(GetSoundChooserStart(ToGbk(sound_path_->text())));
  QStringList filters;
  // Each filter becomes "name(pattern)", and the filters are joined with ";;", the separator Qt
  // file dialogs use between filters.
  for (const FileFilter& filter : kSoundFileFilters) {
    filters.append(FromGbk(filter.name) + QStringLiteral("(") + FromGbk(filter.pattern) +
                   QStringLiteral(")"));
  }
  const QString chosen = ChooseOpenFileName(this, FromGbk("选择提示音文件"), start,
                                            filters.join(QStringLiteral(";;")));
  // A cancelled chooser gives an empty name and changes nothing; a chosen file replaces the path
  // only when AcceptChosenSoundFile accepts it, reporting through prompter_.
  if (!chosen.isEmpty() && AcceptChosenSoundFile(ToGbk(chosen), prompter_)) {
    sound_path_->setText(chosen);
  }
}

}  // namespace krv::gui
