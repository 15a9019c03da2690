#include "krvsafe-peer/password_cache.h"

#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/hmac.h>
#include <openssl/rand.h>

#include "krvsafe-peer/peer_state.h"

namespace krv::peer {
namespace {

struct ProcessKey {
  std::array<unsigned char, 32> bytes{};
  bool ready = false;
};

// Drawn once per process and never stored: a tag is worthless outside this process.
const ProcessKey& GetProcessKey() {
  static const ProcessKey key = [] {
    ProcessKey drawn;
    drawn.ready = RAND_bytes(drawn.bytes.data(), static_cast<int>(drawn.bytes.size())) == 1;
    return drawn;
  }();
  return key;
}

// False when no key could be drawn; every check then takes the slow way.
bool MakeTag(std::string_view password, std::array<unsigned char, 32>& tag) {
  const ProcessKey& key = GetProcessKey();
  unsigned int length = 0;
  return key.ready &&
         HMAC(EVP_sha256(), key.bytes.data(), static_cast<int>(key.bytes.size()),
              reinterpret_cast<const unsigned char*>(password.data()), password.size(), tag.data(),
              &length) != nullptr &&
         length == tag.size();
}

}  // namespace

bool VerifiedPasswords::Check(std::string_view user, std::string_view password,
                              std::string_view password_hash) {
  Tag tag;
  const bool tagged = MakeTag(password, tag);
  if (tagged) {
    std::lock_guard guard(mutex_);
    const auto found = entries_.find(user);
    if (found != entries_.end() && found->second.password_hash == password_hash &&
        CRYPTO_memcmp(found->second.tag.data(), tag.data(), tag.size()) == 0) {
      return true;
    }
  }
  // The slow check runs unlocked: other users' requests need not wait for it.
  if (!CheckPassword(password, password_hash)) {
    return false;
  }
  if (tagged) {
    std::lock_guard guard(mutex_);
    entries_.insert_or_assign(std::string(user), Entry{std::string(password_hash), tag});
  }
  return true;
}

}  // namespace krv::peer
