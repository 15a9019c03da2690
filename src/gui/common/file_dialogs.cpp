/*
 * Wraps Qt's static open and save dialogs behind one process-wide hook. Each call first records
 * its caption and takes any queued name, and the real modal dialog runs only when no name is
 * queued. The hook holds at most one pending name, so a second SetNextFileName before a dialog
 * replaces the first.
 */
#include "gui/common/file_dialogs.h"

#include <QFileDialog>
#include <optional>

namespace krv::gui {
namespace {

struct FileDialogHook {
  std::optional<QString> next_name;
  QString last_caption;
};

FileDialogHook& Hook() {
  static FileDialogHook hook;
  return hook;
}

// The hooked answer, when a test gave one.
std::optional<QString> TakeHookedAnswer(const QString& caption) {
  FileDialogHook& hook = Hook();
  hook.last_caption = caption;
  // Moved out and then reset, so a queued name answers exactly one dialog.
  std::optional<QString> answer = std::move(hook.next_name);
  hook.next_name.reset();
  return answer;
}

}  // namespace

QString ChooseOpenFileName(QWidget* parent, const QString& caption, const QString& folder,
                           const QString& filter) {
  // A queued empty name is still a value, so it is returned as a cancelled dialog without opening
  // one.
  if (std::optional<QString> answer = TakeHookedAnswer(caption)) {
    return *answer;
  }
  return QFileDialog::getOpenFileName(parent, caption, folder, filter);
}

QString ChooseSaveFileName(QWidget* parent, const QString& caption, const QString& folder,
                           const QString& filter) {
  if (std::optional<QString> answer = TakeHookedAnswer(caption)) {
    return *answer;
  }
  return QFileDialog::getSaveFileName(parent, caption, folder, filter);
}

void SetNextFileName(const QString& file_name) {
  Hook().next_name = file_name;
}

QString LastFileDialogCaption() {
  return Hook().last_caption;
}

void ResetFileDialogHook() {
  Hook() = FileDialogHook{};
}

}  // namespace krv::gui
