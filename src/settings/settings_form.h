// The values of the system settings window and the checks its OK button runs before
// anything is stored. Both the window and the command-line client fill, check and store
// through these, so they refuse the same input with the same texts.
#pragma once

#include <array>
#include <string>
#include <string_view>

#include "system/product_info.h"

namespace krv {

inline constexpr std::string_view kSettingsCaption = kCaptionProduct;

// The scan periods offered, in minutes, by their index in the window's radio group
// ("1分钟", "3分钟", "5分钟") and as the configuration stores them.
inline constexpr std::array<std::string_view, 3> kScanPeriodMinutes{"1", "3", "5"};

inline constexpr std::size_t kLongestOpenPassword = 20;  // GBK bytes

struct SettingsForm {
  int period_index = 0;  // into kScanPeriodMinutes
  bool autorun = false;
  std::string password;        // first entry
  std::string password_again;  // second entry, a confirmation only
  bool popup = false;          // "托盘后，会自动弹出最新的通知消息"
  bool sound = false;          // "有新消息时语音提示"
  std::string sound_path;
  bool operator==(const SettingsForm&) const = default;
};

// The form as the configuration text holds it: an unknown period reads as 1 minute,
// autorun and pop-up are on unless "0", sound is on only when "1", both password
// entries receive the stored password.
SettingsForm FillSettingsForm();

// "5" is index 2, "3" index 1, anything else index 0.
int GetScanPeriodIndex(std::string_view minutes);
// The minutes stored for an index; anything but 1 and 2 stores "1".
std::string_view GetScanPeriodMinutes(int index);

// The checks return the error text to show, or an empty text when the input passes.
// Blanks, angle brackets, line breaks and the record separator "|||" are refused in a
// password: angles would break the markup, the others a line or record of the file.
std::string CheckPasswordCharacters(std::string_view first, std::string_view second);
// Angle brackets, line breaks and "|||" in the sound file path.
std::string CheckSoundPathCharacters(std::string_view path);
// The two entries must agree without regard to letter case, and the password must not
// be longer than kLongestOpenPassword bytes.
std::string CheckPasswordEntries(std::string_view first, std::string_view second);

// The password as it is stored: ASCII letters lowered. The second byte of a double-byte
// character is never touched, so a Chinese password stays the one that was typed.
std::string LowerPassword(std::string_view password);

// An absolute path whose lower-cased name holds ".wav": the only sound files accepted.
bool IsFullWavePath(std::string_view path);

// A sound file path as OK judges it.
enum class SoundFileVerdict {
  kUsable,     // an existing regular file, an absolute path, ".wav" in its name
  kMissing,    // empty, no such file, or a folder
  kNotUsable,  // exists, but without ".wav" or not an absolute path
};
SoundFileVerdict JudgeSoundFile(std::string_view path);

// The warning for a verdict other than kUsable.
std::string MakeSoundFileWarning(SoundFileVerdict verdict, std::string_view path);

}  // namespace krv
