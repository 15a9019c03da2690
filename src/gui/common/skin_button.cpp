/*
 * Styles a button by replacing its whole style sheet with one of two fixed sheets, and gives it
 * the hand cursor and tab-only focus.
 */
#include "gui/common/skin_button.h"

namespace krv::gui {

void ApplyButtonSkin(QAbstractButton* button, ButtonSkin skin) {
  button->setCursor(Qt::PointingHandCursor);
  // Tab focus only, so a mouse click doesn't move the keyboard focus onto the button.
  button->setFocusPolicy(Qt::TabFocus);
  switch (skin) {
    case ButtonSkin::kPlain:
      button->setStyleSheet(QStringLiteral(
          "QAbstractButton { color: rgb(30,40,50); background-color: rgb(228,232,236); "
          "border: 1px solid rgb(160,170,180); border-radius: 2px; padding: 3px 12px; }"
          "QAbstractButton:hover { background-color: rgb(210,222,234); }"
          "QAbstractButton:pressed { background-color: rgb(190,205,220); }"
          "QAbstractButton:disabled { color: rgb(150,150,150); }"));
      break;
    case ButtonSkin::kOnBanner:
      // Transparent background with white text; hover and press lighten the band with a
      // translucent white overlay.
      button->setStyleSheet(
          QStringLiteral("QAbstractButton { color: white; background: transparent; border: none; "
                         "padding: 2px 8px; }"
                         "QAbstractButton:hover { background-color: rgba(255,255,255,40); }"
                         "QAbstractButton:pressed { background-color: rgba(255,255,255,80); }"));
      break;
  }
}

}  // namespace krv::gui
