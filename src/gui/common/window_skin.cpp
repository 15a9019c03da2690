/*
 * Gives a top-level widget the shared frameless look. ApplyWindowSkin sets the flags and the
 * background, then installs a WindowSkin filter parented to the window. The filter re-masks the
 * window on every resize and moves it on a left press. It first asks the platform to do the move,
 * and otherwise tracks the mouse from the press offset until release.
 */
#include "gui/common/window_skin.h"

#include <QEvent>
#include <QMouseEvent>
#include <QPalette>
#include <QWindow>

namespace krv::gui {

QRegion MakeRoundedWindowRegion(const QSize& size) {
  const int width = size.width();
  const int height = size.height();
  QRegion region(0, 0, width, height);
  // Below 3 pixels in either direction the cuts would take too much, since a 2 x 2 window would
  // lose all four of its pixels.
  if (width < 3 || height < 3) {
    return region;
  }
  // A 3 x 3 ellipse leaves out exactly the corner pixel of each corner.
  region -= QRegion(0, 0, 1, 1);
  region -= QRegion(width - 1, 0, 1, 1);
  region -= QRegion(0, height - 1, 1, 1);
  region -= QRegion(width - 1, height - 1, 1, 1);
  return region;
}

void ApplyWindowSkin(QWidget* window, Qt::WindowType window_type) {
  // setWindowFlags replaces all flags, so the type is passed together with the frameless hint.
  window->setWindowFlags(window_type | Qt::FramelessWindowHint);
  QPalette palette = window->palette();
  palette.setColor(QPalette::Window, kWindowBackground);
  window->setPalette(palette);
  window->setAutoFillBackground(true);
  window->installEventFilter(new WindowSkin(window));
}

WindowSkin::WindowSkin(QWidget* window) : QObject(window), window_(window) {}

bool WindowSkin::eventFilter(QObject* watched, QEvent* event) {
  if (watched != window_) {
    return false;
  }
  switch (event->type()) {
    case QEvent::Resize:
      window_->setMask(MakeRoundedWindowRegion(window_->size()));
      break;
    case QEvent::MouseButtonPress: {
      auto* press = static_cast<QMouseEvent*>(event);
      if (press->button() != Qt::LeftButton) {
        break;
      }
      // A window manager moves the window best; plain X servers and the offscreen
      // platform have none, and then the window follows the mouse itself.
      QWindow* handle = window_->windowHandle();
      if (handle != nullptr && handle->startSystemMove()) {
        return true;
      }
      dragging_ = true;
      // Press position relative to the frame: a press at (500,300) on a window at (400,250) keeps
      // (100,50), and each move places the corner at the mouse minus that offset.
      drag_offset_ = press->globalPosition().toPoint() - window_->frameGeometry().topLeft();
      return true;
    }
    case QEvent::MouseMove: {
      auto* move = static_cast<QMouseEvent*>(event);
      if (dragging_ && (move->buttons() & Qt::LeftButton)) {
        window_->move(move->globalPosition().toPoint() - drag_offset_);
        return true;
      }
      break;
    }
    case QEvent::MouseButtonRelease:
      dragging_ = false;
      break;
    default:
      break;
  }
  return false;
}

SkinnedDialog::SkinnedDialog(QWidget* parent) : QDialog(parent) {
  ApplyWindowSkin(this, Qt::Dialog);
}

}  // namespace krv::gui
