/*
 * Checks entries against the stored open password and counts wrong tries for each gate.
 */
#include "monitor/open_password.h"

namespace krv {

bool IsOpenPasswordSet(std::string_view open_password) {
  return !open_password.empty();
}

OpenPasswordGate::OpenPasswordGate(std::string open_password)
    : open_password_(std::move(open_password)) {}

OpenPasswordVerdict OpenPasswordGate::Check(std::string_view entry) {
  // A stored "<" or ">" locks the gate before any comparison and counts nothing; from the third
  // wrong entry on, every entry gives kLastWrong.
  if (open_password_.find_first_of("<>") != std::string::npos) {
    return OpenPasswordVerdict::kLocked;
  }
  if (entry == open_password_) {
    return OpenPasswordVerdict::kAccepted;
  }
  ++failures_;
  return failures_ >= kOpenPasswordTries ? OpenPasswordVerdict::kLastWrong
                                         : OpenPasswordVerdict::kWrong;
}

}  // namespace krv
