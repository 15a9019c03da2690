// The notification pop-up: a small window that slides up in the bottom-right corner of
// the work area, lists the new notifications and hides again 20 seconds after its last
// change. It never takes the focus from what the administrator is doing.
#pragma once

#include <QLabel>
#include <QPushButton>
#include <QTimer>
#include <QWidget>
#include <vector>

#include "foundation/text.h"
#include "monitor/popup_geometry.h"

namespace krv::gui {

class NoticePopup : public QWidget {
  Q_OBJECT
 public:
  static constexpr int kFullWidth = 420;
  static constexpr int kFullHeight = 170;

  explicit NoticePopup(QWidget* parent = nullptr);

  // Hides a showing still on screen, fills the lines and slides in again.
  void ShowNotices(const TextList& notices);

  // The lines as shown, top to bottom.
  std::vector<QLabel*> lineLabels() const { return lines_; }
  // Tests shorten these instead of waiting 20 seconds.
  QTimer& closeTimer() { return close_timer_; }
  QTimer& slideTimer() { return slide_timer_; }
  QPushButton& moreButton() { return *more_; }
  QPushButton& closeButton() { return *close_; }

 signals:
  // "更多>>": the message viewer of today should open.
  void moreRequested();

 protected:
  void paintEvent(QPaintEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;

 private:
  void Fill(const TextList& notices);
  void SlideStep();
  void LayOut();
  // Every change of the pop-up starts the 20 seconds again.
  void Touch();

  std::vector<QLabel*> lines_;
  QPushButton* more_;
  QPushButton* close_;
  QTimer slide_timer_;
  QTimer close_timer_;
  int step_ = 0;
  const int step_height_ = PopupStepHeight(kFullHeight);
};

}  // namespace krv::gui
