// The about box: product and version, and a link to the maker's page about it.
#pragma once

#include <QDialog>
#include <QLabel>
#include <QPushButton>

#include "gui/common/link_label.h"
#include "gui/common/window_skin.h"
#include "system/maker_services.h"
#include "system/program_runner.h"

namespace krv::gui {

class AboutDialog : public SkinnedDialog {
  Q_OBJECT
 public:
  AboutDialog(const MakerServices& services, ProgramRunner& runner, QWidget* parent = nullptr);

  QLabel& versionLabel() { return *version_; }
  LinkLabel& link() { return *link_; }
  QPushButton& okButton() { return *ok_; }

 private:
  QLabel* version_;
  LinkLabel* link_;
  QPushButton* ok_;
};

}  // namespace krv::gui
