// A temporary app folder holding a default configuration, a home and XDG config folder
// of the test's own (so autostart entries land there), a fixed day, a prompter that
// records every box, and a fake sound output.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "foundation/datetime.h"
#include "foundation/files.h"
#include "foundation/markup.h"
#include "foundation/text.h"
#include "monitor/prompter.h"
#include "settings/settings_form.h"
#include "storage/configuration.h"
#include "storage/local_logs.h"
#include "support/test_support.h"
#include "support/wave_bytes.h"
#include "system/play_sound.h"

namespace krv::test {

struct Box {
  PromptIcon icon;
  std::string text;
  bool operator==(const Box&) const = default;
};

inline std::ostream& operator<<(std::ostream& out, const Box& box) {
  return out << "{icon " << static_cast<int>(box.icon) << ", " << box.text << "}";
}

inline Box ErrorBox(std::string text) {
  return {PromptIcon::Error, std::move(text)};
}
inline Box WarningBox(std::string text) {
  return {PromptIcon::Warning, std::move(text)};
}
inline Box InfoBox(std::string text) {
  return {PromptIcon::Information, std::move(text)};
}

// Records message boxes; every one must carry the product caption. No question is
// expected from the settings.
class RecordingPrompter : public Prompter {
 public:
  void ShowMessage(std::string_view caption, PromptIcon icon, std::string_view text) override {
    EXPECT_EQ(caption, kSettingsCaption);
    boxes.push_back({icon, std::string(text)});
  }
  bool AskYesNo(std::string_view, std::string_view text) override {
    ADD_FAILURE() << "unexpected question: " << text;
    return false;
  }
  std::vector<Box> boxes;
};

class FakeSoundOutput : public SoundOutput {
 public:
  void Stop() override {}
  bool PlayAsync(const std::string& path) override {
    played.push_back(path);
    return accept;
  }
  std::vector<std::string> played;
  bool accept = true;
};

// Sets an environment variable for its lifetime.
class ScopedEnv {
 public:
  ScopedEnv(const char* name, const std::string& value) : name_(name) {
    if (const char* old = std::getenv(name)) old_ = old;
    setenv(name, value.c_str(), 1);
  }
  ~ScopedEnv() {
    if (old_) {
      setenv(name_, old_->c_str(), 1);
    } else {
      unsetenv(name_);
    }
  }
  ScopedEnv(const ScopedEnv&) = delete;
  ScopedEnv& operator=(const ScopedEnv&) = delete;

 private:
  const char* name_;
  std::optional<std::string> old_;
};

class SettingsTest : public ::testing::Test {
 protected:
  SettingsTest() {
    EXPECT_TRUE(CreateFolder(temp_.File("home")));
    EXPECT_TRUE(WriteDefaultConfiguration());
  }
  ~SettingsTest() override { SetConfigurationText(""); }

  std::string AutostartEntry() const { return temp_.File("config/autostart/vuzuru.desktop"); }

  // A file with a wave header under the temporary folder; returns its path.
  std::string MakeWave(const std::string& name) const {
    const std::string path = temp_.File(name);
    WriteRawFile(path, test::MakeWaveBytes(8));
    return path;
  }

  // The content field of every line of today's operation log, in order.
  static std::vector<std::string> LoggedChanges() {
    TextList lines;
    SplitText(ReadRawFile(GetLogDir() + "sys" + GetDateText() + ".log"), "\r\n", lines, true, 1);
    std::vector<std::string> changes;
    for (const std::string& line : lines) {
      TextList fields;
      SplitText(line, " ", fields, true, 1);
      if (fields.size() == 5 && fields[2] == "-") changes.push_back(fields[4]);
    }
    return changes;
  }

  // The configuration as its file holds it; memory is left as it was.
  static std::string StoredText() {
    const std::string memory = GetConfigurationText();
    EXPECT_TRUE(LoadConfiguration());
    std::string stored = GetConfigurationText();
    SetConfigurationText(memory);
    return stored;
  }

  TempDir temp_;
  ScopedClock clock_{2026, 3, 7, 9, 5, 0};
  ScopedEnv home_{"HOME", temp_.File("home")};
  ScopedEnv config_home_{"XDG_CONFIG_HOME", temp_.File("config")};
  RecordingPrompter prompter_;
};

}  // namespace krv::test
