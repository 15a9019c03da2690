/*
 * A QLabel that consumes mouse presses and emits clicked on a left release inside its own
 * rectangle.
 */
#include "gui/common/link_label.h"

#include <QMouseEvent>
#include <QPalette>

namespace krv::gui {

LinkLabel::LinkLabel(const QString& text, QWidget* parent) : QLabel(text, parent) {
  setTextFormat(Qt::PlainText);
  setCursor(Qt::PointingHandCursor);
  setAttribute(Qt::WA_TranslucentBackground);
}

void LinkLabel::SetTextColour(const QColor& colour) {
  QPalette palette = this->palette();
  palette.setColor(QPalette::WindowText, colour);
  setPalette(palette);
}

void LinkLabel::mousePressEvent(QMouseEvent* event) {
  // Taken here, so the press doesn't start dragging the window.
  event->accept();
}

void LinkLabel::mouseReleaseEvent(QMouseEvent* event) {
  // A press that is dragged off the label and released outside it emits nothing, like a cancelled
  // button click.
  if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint())) {
    emit clicked();
  }
  event->accept();
}

}  // namespace krv::gui
