/*
 * Makes a temporary folder the app folder for as long as a ScopedAppDir lives, clears the prompt
 * and file-dialog hooks, and writes a configuration with server bindings into whichever app folder
 * is current when it is called.
 */
#include "support/gui_test_support.h"

#include "foundation/paths.h"
#include "gui/common/file_dialogs.h"
#include "gui/common/qt_prompter.h"
#include "storage/configuration.h"
#include "storage/server_records.h"

namespace krv::gui::test {

ScopedAppDir::ScopedAppDir() {
  SetAppDir(path());
}

ScopedAppDir::~ScopedAppDir() {
  SetAppDir("");
}

std::string ScopedAppDir::path() const {
  return dir_.path().toLocal8Bit().toStdString() + "/";
}

void ResetDialogHooks() {
  QtPrompter::ResetPromptHook();
  ResetFileDialogHook();
}

}  // namespace krv::gui::test

namespace krv::gui::test {

void WriteConfigurationWithServers(const std::vector<std::string>& addresses) {
  WriteDefaultConfiguration();
  for (const std::string& address : addresses) {
    // Each address gets port 822 and the same user and password; the configuration is saved once,
    // after all records are added.
    AddServerRecord(MakeNewServerRecord(address, 822, "admin", "pass"));
  }
  SaveConfiguration();
}

}  // namespace krv::gui::test
