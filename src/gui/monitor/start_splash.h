// The start-up splash: the product and its version on a dark face for a moment while
// the client prepares; it also makes sure the log folder exists.
#pragma once

#include <QWidget>

namespace krv::gui {

class StartSplash : public QWidget {
  Q_OBJECT
 public:
  explicit StartSplash(QWidget* parent = nullptr);

 protected:
  void paintEvent(QPaintEvent* event) override;
};

}  // namespace krv::gui
