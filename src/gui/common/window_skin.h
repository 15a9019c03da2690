// The look every window of the client shares: no caption, the background
// RGB(241,241,241), corners rounded off after every resize, and dragged by a left-button
// press anywhere on its background (a window manager may take over the move; without
// one the window follows the mouse itself).
#pragma once

#include <QColor>
#include <QDialog>
#include <QObject>
#include <QPoint>
#include <QRegion>
#include <QSize>
#include <QWidget>

namespace krv::gui {

inline const QColor kWindowBackground{241, 241, 241};

// The window's shape: its rectangle with the corners of 3 x 3 pixel ellipses cut off.
QRegion MakeRoundedWindowRegion(const QSize& size);

// Makes window caption-less and skinned; window_type is Qt::Window, Qt::Dialog or
// Qt::Tool. The skin lives as long as the window.
void ApplyWindowSkin(QWidget* window, Qt::WindowType window_type = Qt::Window);

// The event filter behind ApplyWindowSkin.
class WindowSkin : public QObject {
  Q_OBJECT
 public:
  explicit WindowSkin(QWidget* window);

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  QWidget* window_;
  bool dragging_ = false;
  QPoint drag_offset_;
};

// A skinned dialog: the base of the client's dialogs.
class SkinnedDialog : public QDialog {
  Q_OBJECT
 public:
  explicit SkinnedDialog(QWidget* parent = nullptr);
};

}  // namespace krv::gui
