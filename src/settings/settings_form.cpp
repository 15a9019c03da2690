/*
 * Fills the settings form from the configuration, maps scan period texts to radio indexes and
 * back, and checks passwords and sound paths. Each check returns an error text or an empty one, so
 * callers can run several in a row and stop at the first that is not empty.
 */
#include "settings/settings_form.h"

#include "foundation/files.h"
#include "foundation/paths.h"
#include "foundation/text.h"
#include "storage/configuration.h"

namespace krv {
namespace {

// Shared by both character checks: passwords add blanks and angle brackets to it, sound paths add
// only the angle brackets.
bool HoldsBreakOrSeparator(std::string_view text) {
  return text.find_first_of("\r\n") != std::string_view::npos ||
         FindText(text, "|||") != std::string::npos;
}

bool HoldsPasswordSpecial(std::string_view text) {
  return text.find_first_of(" <>") != std::string_view::npos || HoldsBreakOrSeparator(text);
}

}  // namespace

int GetScanPeriodIndex(std::string_view minutes) {
  // The comparison is exact, so "5 " or "05" read as index 0, the 1-minute period.
  if (minutes == kScanPeriodMinutes[2]) return 2;
  if (minutes == kScanPeriodMinutes[1]) return 1;
  return 0;
}

std::string_view GetScanPeriodMinutes(int index) {
  // Any index other than 1 or 2, negative ones included, falls back to "1" and never indexes past
  // the array.
  return index == 1 || index == 2 ? kScanPeriodMinutes[static_cast<std::size_t>(index)]
                                  : kScanPeriodMinutes[0];
}

SettingsForm FillSettingsForm() {
  SettingsForm form;
  form.period_index = GetScanPeriodIndex(GetRequestRate());
  form.autorun = GetAutorun() != "0";
  form.password = GetOpenPass();
  form.password_again = form.password;
  form.popup = GetShowTray() != "0";
  form.sound = GetPlaySound() == "1";
  form.sound_path = GetSoundPath();
  return form;
}

std::string CheckPasswordCharacters(std::string_view first, std::string_view second) {
  if (HoldsPasswordSpecial(first) || HoldsPasswordSpecial(second)) {
    return "密码中不要含有空格或< >等特殊字符。";
  }
  return {};
}

std::string CheckSoundPathCharacters(std::string_view path) {
  if (path.find_first_of("<>") != std::string_view::npos || HoldsBreakOrSeparator(path)) {
    return "声音文件路径不能含有特殊字符。";
  }
  return {};
}

std::string CheckPasswordEntries(std::string_view first, std::string_view second) {
  // Both entries are compared after ASCII letters are lowered, so "Abc" and "aBC" agree; the
  // length limit counts the bytes of the lowered first entry.
  const std::string lowered = LowerPassword(first);
  if (lowered != LowerPassword(second)) return "两次密码输入不一致，请检查密码。";
  if (lowered.size() > kLongestOpenPassword) {
    return "密码输入太长很难记住，请不要超过20个字符。";
  }
  return {};
}

std::string LowerPassword(std::string_view password) {
  return LowerAsciiLetters(password);
}

bool IsFullWavePath(std::string_view path) {
  std::string lowered(path);
  ToLowerText(lowered);
  // Absolute here means starting with kPathSeparator, and ".wav" may stand anywhere in the lowered
  // path, not only at its end.
  return lowered.starts_with(kPathSeparator) && FindText(lowered, ".wav") != std::string::npos;
}

SoundFileVerdict JudgeSoundFile(std::string_view path) {
  const std::string file(path);
  // An empty path counts as missing without asking the file system; only an existing file is
  // judged by its name.
  if (file.empty() || !FileExists(file)) return SoundFileVerdict::kMissing;
  return IsFullWavePath(file) ? SoundFileVerdict::kUsable : SoundFileVerdict::kNotUsable;
}

std::string MakeSoundFileWarning(SoundFileVerdict verdict, std::string_view path) {
  switch (verdict) {
    case SoundFileVerdict::kMissing:
      return "播放提示音的文件“" + std::string(path) + "”不存在。";
    case SoundFileVerdict::kNotUsable:
      return "播放提示音只允许“.wav”类型的文件。";
    case SoundFileVerdict::kUsable:
      break;
  }
  return {};
}

}  // namespace krv
