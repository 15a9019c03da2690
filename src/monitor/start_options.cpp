/*
 * Reads the command line in one pass: "/auto" matches in any letter case, while "--app-dir" must
 * match exactly, with its value either as the next argument or after "=".
 */
#include "monitor/start_options.h"

#include "foundation/text.h"

namespace krv {
namespace {

constexpr std::string_view kAppDirOption = "--app-dir";

}  // namespace

StartOptions ParseStartOptions(const std::vector<std::string>& arguments) {
  StartOptions options;
  for (std::size_t i = 0; i < arguments.size(); ++i) {
    std::string lowered = arguments[i];
    ToLowerText(lowered);
    if (lowered == "/auto") {
      options.auto_start = true;
    } else if (arguments[i] == kAppDirOption) {
      // A missing or empty value stops parsing at once with error set, so later arguments are not
      // read.
      if (i + 1 == arguments.size() || arguments[i + 1].empty()) {
        options.error = "--app-dir 需要一个目录";
        return options;
      }
      // ++i consumes the value so it is not read as an option; {"--app-dir","/x","/AUTO"} gives
      // app_dir "/x" and auto_start true.
      options.app_dir = arguments[++i];
    } else if (arguments[i].starts_with(std::string(kAppDirOption) + "=")) {
      options.app_dir = arguments[i].substr(kAppDirOption.size() + 1);
      if (options.app_dir.empty()) {
        options.error = "--app-dir 需要一个目录";
        return options;
      }
    }
  }
  return options;
}

}  // namespace krv
