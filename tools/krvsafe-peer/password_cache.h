// Remembers, per user, that a password matched the user's stored hash, so the many
// requests of a scan pay the deliberately slow hash once and not once each. Only an
// HMAC-SHA256 of the password under a key drawn for this process is kept, in memory; the
// password itself never is. A changed stored hash voids the entry, and a password that
// does not match the entry still gets the full check, so guessing stays as slow as ever.
#pragma once

#include <array>
#include <map>
#include <mutex>
#include <string>
#include <string_view>

namespace krv::peer {

class VerifiedPasswords {
 public:
  // The answer of CheckPassword(password, password_hash), from memory after the user's
  // first success with this password and hash.
  bool Check(std::string_view user, std::string_view password, std::string_view password_hash);

 private:
  using Tag = std::array<unsigned char, 32>;
  struct Entry {
    std::string password_hash;
    Tag tag{};
  };

  std::mutex mutex_;
  std::map<std::string, Entry, std::less<>> entries_;
};

}  // namespace krv::peer
