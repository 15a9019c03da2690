// The buttons of the skinned windows: flat, with a colour change under the mouse. A
// button on a dark band (the main window's header) uses the light text of that band.
#pragma once

#include <QAbstractButton>

namespace krv::gui {

enum class ButtonSkin {
  kPlain,     // on the light window background
  kOnBanner,  // on the dark header band
};

void ApplyButtonSkin(QAbstractButton* button, ButtonSkin skin = ButtonSkin::kPlain);

}  // namespace krv::gui
