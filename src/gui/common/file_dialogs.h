// File dialogs of the windows. Tests answer the next one without a modal loop:
// SetNextFileName gives the name the next dialog returns (used once; an empty name is
// a cancelled dialog), ResetFileDialogHook in the test's cleanup forgets it.
#pragma once

#include <QString>
#include <QWidget>

namespace krv::gui {

// The chosen file, or the empty text when the dialog was cancelled.
QString ChooseOpenFileName(QWidget* parent, const QString& caption, const QString& folder,
                           const QString& filter);
QString ChooseSaveFileName(QWidget* parent, const QString& caption, const QString& folder,
                           const QString& filter);

void SetNextFileName(const QString& file_name);
// The caption of the last dialog asked for, answered or not.
QString LastFileDialogCaption();
void ResetFileDialogHook();

}  // namespace krv::gui
