// Small pieces the administration windows share: the dark title band with the window's
// name and its close button, group captions in the bold dialog font, grey hint texts
// and skinned buttons.
#pragma once

class QDialog;
class QLabel;
class QPushButton;
class QWidget;

namespace krv::gui {

// The band across the top: the title and the close button ("关闭窗口"), which rejects
// the dialog.
QWidget* MakeTitleBand(QDialog* dialog, const char* gbk_title);
QLabel* MakeGroupCaption(const char* gbk_text, QWidget* parent);
QLabel* MakeHint(const char* gbk_text, QWidget* parent);
QPushButton* MakeButton(const char* gbk_text, QWidget* parent);

}  // namespace krv::gui
