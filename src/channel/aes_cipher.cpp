#include "channel/aes_cipher.h"

#include <openssl/evp.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <exception>
#include <limits>
#include <memory>

namespace krv {

namespace {

constexpr std::size_t kBlockBytes = 16;
constexpr std::string_view kEmptyInputReason = "indata or key is empty!!";
constexpr std::string_view kFailedReason = "aes_encrypt_with_known_key failed!!";

using AesKey = std::array<unsigned char, kBlockBytes>;

// The first 16 bytes of the key text; a shorter key text is completed with zero bytes
// so that a short seed still gives a usable, repeatable key.
AesKey TakeAesKey(std::string_view key_text) {
  AesKey key{};
  std::copy_n(key_text.begin(), std::min(key_text.size(), key.size()), key.begin());
  return key;
}

int Fail(std::string& reason) {
  reason = kFailedReason;
  return kCipherFailed;
}

// Runs whole blocks through the context; the length must be a multiple of 16.
bool CryptBlocks(EVP_CIPHER_CTX* ctx, const unsigned char* in, std::size_t length,
                 unsigned char* out) {
  // EVP takes int lengths: feed large inputs in slices.
  constexpr std::size_t kSlice = std::size_t{1} << 30;
  while (length > 0) {
    const std::size_t part = std::min(length, kSlice);
    int written = 0;
    if (EVP_CipherUpdate(ctx, out, &written, in, static_cast<int>(part)) != 1 ||
        static_cast<std::size_t>(written) != part) {
      return false;
    }
    in += part;
    out += part;
    length -= part;
  }
  return true;
}

bool StartCipher(EVP_CIPHER_CTX* ctx, std::string_view key_text, bool encrypt) {
  const AesKey key = TakeAesKey(key_text);
  // The padding rule is the protocol's own, so OpenSSL only ever sees whole blocks.
  return EVP_CipherInit_ex(ctx, EVP_aes_128_ecb(), nullptr, key.data(), nullptr, encrypt ? 1 : 0) ==
             1 &&
         EVP_CIPHER_CTX_set_padding(ctx, 0) == 1;
}

unsigned char* Bytes(std::string& text) {
  return reinterpret_cast<unsigned char*>(text.data());
}

const unsigned char* Bytes(std::string_view text) {
  return reinterpret_cast<const unsigned char*>(text.data());
}

}  // namespace

struct AesContext::Impl {
  EVP_CIPHER_CTX* ctx = EVP_CIPHER_CTX_new();
  Impl() = default;
  Impl(const Impl&) = delete;
  Impl& operator=(const Impl&) = delete;
  ~Impl() { EVP_CIPHER_CTX_free(ctx); }
};

AesContext::AesContext() : impl_(std::make_unique<Impl>()) {}
AesContext::~AesContext() = default;

int EncryptWithKey(AesContext& context, std::string_view key_text, std::string_view plain,
                   std::string& cipher, std::string& reason) {
  cipher.clear();
  reason.clear();
  if (plain.empty() || key_text.empty()) {
    reason = kEmptyInputReason;
    return kCipherEmptyInput;
  }
  EVP_CIPHER_CTX* ctx = context.impl().ctx;
  const std::size_t whole = plain.size() / kBlockBytes * kBlockBytes;
  const std::size_t rest = plain.size() - whole;
  if (ctx == nullptr || plain.size() > std::numeric_limits<std::size_t>::max() - kBlockBytes ||
      !StartCipher(ctx, key_text, true)) {
    return Fail(reason);
  }
  try {
    cipher.resize(whole + kBlockBytes);
  } catch (const std::exception&) {
    return Fail(reason);
  }
  // Every input gains a last block: the r remaining bytes, then 16 - r bytes of 16 - r.
  std::array<unsigned char, kBlockBytes> last{};
  std::copy_n(Bytes(plain) + whole, rest, last.begin());
  std::fill(last.begin() + static_cast<std::ptrdiff_t>(rest), last.end(),
            static_cast<unsigned char>(kBlockBytes - rest));
  if (!CryptBlocks(ctx, Bytes(plain), whole, Bytes(cipher)) ||
      !CryptBlocks(ctx, last.data(), kBlockBytes, Bytes(cipher) + whole)) {
    cipher.clear();
    return Fail(reason);
  }
  return kCipherOk;
}

int DecryptWithKey(AesContext& context, std::string_view key_text, std::string_view cipher,
                   std::string& plain, std::string& reason) {
  plain.clear();
  reason.clear();
  if (cipher.empty() || key_text.empty()) {
    reason = kEmptyInputReason;
    return kCipherEmptyInput;
  }
  EVP_CIPHER_CTX* ctx = context.impl().ctx;
  if (cipher.size() % kBlockBytes != 0 || ctx == nullptr || !StartCipher(ctx, key_text, false)) {
    return Fail(reason);
  }
  try {
    plain.resize(cipher.size());
  } catch (const std::exception&) {
    return Fail(reason);
  }
  if (!CryptBlocks(ctx, Bytes(cipher), cipher.size(), Bytes(plain))) {
    plain.clear();
    return Fail(reason);
  }
  // Only the last byte decides how much padding goes; the bytes before it are not checked.
  const int pad = static_cast<std::int8_t>(plain.back());
  if (pad < 1 || pad > static_cast<int>(kBlockBytes)) {
    plain.clear();
    return Fail(reason);
  }
  plain.erase(plain.size() - static_cast<std::size_t>(pad));
  return kCipherOk;
}

}  // namespace krv
