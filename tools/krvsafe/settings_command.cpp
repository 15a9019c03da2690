// krvsafe settings: the system settings window, one setting at a time, so that a
// machine without a desktop can be configured. Every check, text, log line and save is
// the window's.
#include <algorithm>
#include <array>
#include <ostream>

#include "foundation/codec.h"
#include "krvsafe/command_context.h"
#include "krvsafe/json_output.h"
#include "krvsafe/text_table.h"
#include "settings/setting_changes.h"
#include "settings/settings_form.h"
#include "storage/configuration.h"

namespace krv::cli {
namespace {

// The order here is the order of the lines that "get" prints, and the names CheckSettingsCommand
// accepts.
constexpr std::array<std::string_view, 5> kSettingNames{"period", "autorun", "popup", "sound",
                                                        "openpass"};

bool IsSettingName(std::string_view name) {
  return std::find(kSettingNames.begin(), kSettingNames.end(), name) != kSettingNames.end();
}

std::string_view OnOff(bool on) {
  return on ? "on" : "off";
}

// The value as "get" shows it; the open password itself is never shown, only whether
// there is one.
std::string DescribeSetting(std::string_view name, const SettingsForm& form) {
  // Each branch matches one name of kSettingNames; callers pass only those names, so anything that
  // falls past "sound" is "openpass".
  if (name == "period") return std::string(GetScanPeriodMinutes(form.period_index));
  if (name == "autorun") return std::string(OnOff(form.autorun));
  if (name == "popup") return std::string(OnOff(form.popup));
  if (name == "sound") {
    std::string text(OnOff(form.sound));
    // The sound path is held as GBK and converted to UTF-8 for output, so a path "C:\a.wav" prints
    // as "on C:\a.wav".
    if (!form.sound_path.empty()) text += " " + GbkToUtf8(form.sound_path);
    return text;
  }
  return form.password.empty() ? "none" : "set";
}

// An empty only means every setting; a name limits the output to that one setting.
int PrintSettings(const CommandContext& context, std::string_view only) {
  const SettingsForm form = FillSettingsForm();
  if (context.json) {
    Json document = Json::object();
    for (const std::string_view name : kSettingNames) {
      if (!only.empty() && name != only) continue;
      document[std::string(name)] = DescribeSetting(name, form);
    }
    WriteJson(context.out, document);
    return kExitOk;
  }
  for (const std::string_view name : kSettingNames) {
    // With all settings each line starts with its name padded to ten columns ("period" gets four
    // spaces, "openpass" two); with a single name only the value is printed, so a script can read
    // it as is.
    if (only.empty()) {
      std::string label(name);
      label.resize(10, ' ');
      context.out << label;
    } else if (name != only) {
      continue;
    }
    // The value passes through MakeTerminalSafe before it reaches the terminal, since the sound
    // path is free text.
    context.out << MakeTerminalSafe(DescribeSetting(name, form), false) << "\n";
  }
  return kExitOk;
}

// The new open password: one line of standard input with --password-stdin (an empty
// line removes it), else typed twice at the terminal, as the window asks for it.
bool ReadOpenPassword(const CommandContext& context, std::string& first, std::string& second,
                      int& code) {
  if (context.args.Has("--password-stdin")) {
    // Input that ends before any line counts as a usage error, while an empty line is a valid
    // answer that removes the password.
    if (!std::getline(context.in, first)) {
      code = ReportUsageError(context, "--password-stdin: no password on standard input");
      return false;
    }
    // Input written with Windows line ends keeps a trailing carriage return that is not part of
    // the password.
    if (first.ends_with('\r')) first.pop_back();
    // The second entry repeats the first, so the two entries that ChangeOpenPassword receives
    // always agree for input read from standard input.
    second = first;
  } else if (!context.host.ask) {
    code = ReportUsageError(context, "no terminal to type the password on: use --password-stdin");
    return false;
  } else if (!context.host.ask("open password (empty: none): ", true, first) ||
             !context.host.ask("the same again: ", true, second)) {
    code = ReportUsageError(context, "no password typed");
    return false;
  }
  // Both entries are converted from UTF-8 to GBK before ChangeOpenPassword receives them, the same
  // encoding the settings use for the sound path.
  first = Utf8ToGbk(first);
  second = Utf8ToGbk(second);
  return true;
}

int ReportOutcome(SettingsOutcome outcome) {
  // Only a save counts as success; any other outcome of a change ends with kExitRefused.
  return outcome == SettingsOutcome::kSaved ? kExitOk : kExitRefused;
}

}  // namespace

// Only the arguments are checked here, so RunSettingsCommand can assume a valid shape; for example
// "set sound on /x.wav" gives four positionals, two of them values, within the two that sound
// allows.
int CheckSettingsCommand(const CommandContext& context) {
  const std::string operation = PositionalAt(context, 0);
  const std::string name = PositionalAt(context, 1);
  const std::string value = PositionalAt(context, 2);
  const std::size_t count = context.args.positional().size();
  // An empty first word is accepted and handled as "get" for all settings.
  if (!operation.empty() && operation != "get" && operation != "set") {
    return ReportUsageError(context, "the first word is get or set, not \"" + operation + "\"");
  }
  if (!name.empty() && !IsSettingName(name)) {
    return ReportUsageError(
        context, "no setting \"" + name + "\" (period, autorun, popup, sound or openpass)");
  }
  if (context.args.Has("--password-stdin") && !(operation == "set" && name == "openpass")) {
    return ReportUsageError(context, "--password-stdin only goes with settings set openpass");
  }
  if (operation != "set") {
    // "get" and the bare command take at most one name, so more than two positionals are refused.
    return count <= 2 ? kExitOk : ReportUsageError(context, "settings get takes one name");
  }
  if (context.json) return ReportUsageError(context, "--json goes with settings get");
  if (name.empty()) return ReportUsageError(context, "settings set needs a name and a value");
  // Here name is not empty, so count is at least two and the subtraction cannot wrap.
  const std::size_t values = count - 2;
  if (name == "openpass") {
    return values == 0 ? kExitOk
                       : ReportUsageError(context,
                                          "the open password is never an argument: "
                                          "it is typed, or read with --password-stdin");
  }
  if (name == "period") {
    // Only the number of values is checked; the period value itself is left to ChangeScanPeriod.
    return values == 1 ? kExitOk : ReportUsageError(context, "settings set period 1|3|5");
  }
  // Sound alone takes an optional path after on or off, so it allows two values.
  const std::size_t most = name == "sound" ? 2 : 1;
  if (values < 1 || values > most || (value != "on" && value != "off")) {
    return ReportUsageError(
        context, "settings set " + name + " on|off" + (name == "sound" ? " [PATH]" : ""));
  }
  return kExitOk;
}

int RunSettingsCommand(CommandContext& context) {
  const std::string operation = PositionalAt(context, 0);
  const std::string name = PositionalAt(context, 1);
  const std::string value = PositionalAt(context, 2);
  // Both "get" and the bare command print; an empty name prints every setting.
  if (operation != "set") return PrintSettings(context, name);
  Prompter& prompter = context.prompter;
  if (name == "period") return ReportOutcome(ChangeScanPeriod(value, prompter));
  if (name == "autorun") {
    return ReportOutcome(ChangeAutorun(value == "on", MakeClientAutorunCommandLine(), prompter));
  }
  if (name == "popup") return ReportOutcome(ChangePopup(value == "on", prompter));
  if (name == "sound") {
    // A missing path reaches ChangeSound as an empty text.
    return ReportOutcome(ChangeSound(value == "on", Utf8ToGbk(PositionalAt(context, 3)), prompter));
  }
  // Only "openpass" is left at this point, since the check admits no other name.
  std::string first;
  std::string second;
  int code = kExitOk;
  if (!ReadOpenPassword(context, first, second, code)) return code;
  return ReportOutcome(ChangeOpenPassword(first, second, prompter));
}

}  // namespace krv::cli
