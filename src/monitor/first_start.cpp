/*
 * Either loads the stored configuration or, when no configuration file is found, runs the
 * first-start setup: greeting, app folder, default configuration and the autostart registration.
 */
#include "monitor/first_start.h"

#include "foundation/files.h"
#include "foundation/paths.h"
#include "storage/configuration.h"
#include "system/autorun.h"
#include "system/product_info.h"

namespace krv {

bool IsFirstStart() {
  return !FileExists(GetConfigurationPath());
}

PrepareOutcome PrepareConfiguration(Prompter& prompter, const AutorunSetter& set_autorun,
                                    std::string_view executable_path) {
  if (!IsFirstStart()) {
    std::string error;
    if (LoadConfiguration(&error)) {
      return PrepareOutcome::kLoaded;
    }
    prompter.ShowMessage(kCaptionProduct, PromptIcon::Error, error);
    return PrepareOutcome::kLoadFailed;
  }
  prompter.ShowMessage(kCaptionProduct, PromptIcon::Error, kFirstStartGreeting);
  CreateFolder(GetAppDir());
  if (!WriteDefaultConfiguration()) {
    prompter.ShowMessage(kCaptionProduct, PromptIcon::Error,
                         "错误：配置文件写入失败：" + GetConfigurationPath());
    return PrepareOutcome::kWriteFailed;
  }
  // When registration fails, autorun is stored as "0" and saved, so the saved setting matches what
  // happened; the outcome stays kFirstStart.
  if (!set_autorun(MakeAutorunCommandLine(executable_path))) {
    SetAutorun("0");
    SaveConfiguration();
  }
  return PrepareOutcome::kFirstStart;
}

}  // namespace krv
