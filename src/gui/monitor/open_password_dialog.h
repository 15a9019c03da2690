// The prompt for the open password before the main window appears. It ends accepted
// when the entry matches; rejected (the client then ends with exit code 0) by "取消",
// by its close button, or after the third wrong entry.
#pragma once

#include <QLineEdit>
#include <QPushButton>

#include "gui/common/qt_prompter.h"
#include "gui/common/window_skin.h"
#include "monitor/open_password.h"

namespace krv::gui {

class OpenPasswordDialog : public SkinnedDialog {
  Q_OBJECT
 public:
  explicit OpenPasswordDialog(std::string open_password, QWidget* parent = nullptr);

  QLineEdit* passwordField() const { return field_; }
  QPushButton* okButton() const { return ok_; }
  QPushButton* cancelButton() const { return cancel_; }
  QPushButton* closeButton() const { return close_; }

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  void Submit();
  // After a wrong entry, the pause and then the message.
  void ReportWrongEntry(bool last);

  OpenPasswordGate gate_;
  QtPrompter prompter_;
  QLineEdit* field_ = nullptr;
  QPushButton* ok_ = nullptr;
  QPushButton* cancel_ = nullptr;
  QPushButton* close_ = nullptr;
};

}  // namespace krv::gui
