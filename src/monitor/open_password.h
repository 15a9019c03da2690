// The open password that guards the main window: three tries, an exact comparison, and
// no entry at all while the stored password holds "<" or ">" (it could not have been
// set through the settings and would break the configuration's markup).
#pragma once

#include <string>
#include <string_view>

namespace krv {

inline constexpr char kOpenPasswordWrongText[] = "密码错误！";
inline constexpr char kOpenPasswordSpecialText[] = "打开密码不能含有特殊字符“<”或“>”。";
inline constexpr int kOpenPasswordTries = 3;

// Whether the prompt is needed at all.
bool IsOpenPasswordSet(std::string_view open_password);

enum class OpenPasswordVerdict {
  kAccepted,   // the window opens
  kWrong,      // "密码错误！", the field is emptied, another try
  kLastWrong,  // "密码错误！" for the third time: the client ends
  kLocked,     // the stored password holds "<" or ">": the message, then only closing
};

class OpenPasswordGate {
 public:
  explicit OpenPasswordGate(std::string open_password);

  OpenPasswordVerdict Check(std::string_view entry);
  int failures() const { return failures_; }

 private:
  std::string open_password_;
  int failures_ = 0;
};

}  // namespace krv
