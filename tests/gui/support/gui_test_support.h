// Helpers of the window suites: a temporary app folder, and the prompter and file
// dialog hooks reset after every test.
#pragma once

#include <QTemporaryDir>
#include <string>
#include <vector>

namespace krv::gui::test {

// A fresh folder that is the app folder while the object lives.
class ScopedAppDir {
 public:
  ScopedAppDir();
  ~ScopedAppDir();
  ScopedAppDir(const ScopedAppDir&) = delete;
  ScopedAppDir& operator=(const ScopedAppDir&) = delete;

  bool isValid() const { return dir_.isValid(); }
  // The folder, ending with "/".
  std::string path() const;
  std::string file(const std::string& name) const { return path() + name; }

 private:
  QTemporaryDir dir_;
};

// Forgets queued answers, shown prompts and file dialog answers: call in cleanup().
void ResetDialogHooks();

}  // namespace krv::gui::test

namespace krv::gui::test {

// The default configuration with a binding for each address (port 822), saved in the
// app folder.
void WriteConfigurationWithServers(const std::vector<std::string>& addresses);

}  // namespace krv::gui::test
