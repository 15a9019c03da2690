// A label that acts as a link: plain text, the hand cursor, clicked() on a left click.
#pragma once

#include <QColor>
#include <QLabel>

namespace krv::gui {

class LinkLabel : public QLabel {
  Q_OBJECT
 public:
  explicit LinkLabel(const QString& text, QWidget* parent = nullptr);

  // The text colour; the background stays transparent.
  void SetTextColour(const QColor& colour);

 signals:
  void clicked();

 protected:
  void mousePressEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
};

}  // namespace krv::gui
