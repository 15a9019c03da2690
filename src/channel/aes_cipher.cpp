#include "channel/aes_cipher.h"

#include <openssl/evp.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>
#include <exception>
#include <limits>
#include <memory>

namespace krv {

namespace {

constexpr std::size_t kBlockBytes = 16;
constexpr std::string_view kEmptyInputReason = "indata or key is empty!!";
constexpr std::string_view kFailedReason = "aes_encrypt_with_known_key failed!!";

// Large texts pass the cipher in slices of this size: few calls, yet a slice is still in
// the cache when the next step (a sink, a move) touches it.
constexpr std::size_t kSliceBytes = std::size_t{256} << 10;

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

int EncryptPiecesWithKey(AesContext& context, std::string_view key_text,
                         std::span<const std::string_view> pieces,
                         const std::function<bool(std::string_view)>& sink, std::string& reason) {
  reason.clear();
  std::size_t total = 0;
  for (const std::string_view piece : pieces) {
    if (piece.size() > std::numeric_limits<std::size_t>::max() - kBlockBytes - total) {
      return Fail(reason);
    }
    total += piece.size();
  }
  if (total == 0 || key_text.empty()) {
    reason = kEmptyInputReason;
    return kCipherEmptyInput;
  }
  EVP_CIPHER_CTX* ctx = context.impl().ctx;
  if (ctx == nullptr || !StartCipher(ctx, key_text, true)) {
    return Fail(reason);
  }
  // The cipher keeps a piece's last partial block until the next piece completes it; a
  // slice has room for that block beside a full input slice.
  const auto slice = std::make_unique_for_overwrite<unsigned char[]>(kSliceBytes + kBlockBytes);
  std::size_t filled = 0;
  const auto flush = [&] {
    const bool ok =
        filled == 0 || sink(std::string_view(reinterpret_cast<const char*>(slice.get()), filled));
    filled = 0;
    return ok;
  };
  const auto feed = [&](const unsigned char* in, std::size_t length) {
    while (length > 0) {
      if (filled >= kSliceBytes && !flush()) {
        return false;
      }
      const std::size_t part = std::min(length, kSliceBytes - filled);
      int written = 0;
      if (EVP_CipherUpdate(ctx, slice.get() + filled, &written, in, static_cast<int>(part)) != 1) {
        return false;
      }
      filled += static_cast<std::size_t>(written);
      in += part;
      length -= part;
    }
    return true;
  };
  // The same last block as EncryptWithKey: 16 - r bytes of 16 - r after the r remaining.
  const std::size_t padding = kBlockBytes - total % kBlockBytes;
  std::array<unsigned char, kBlockBytes> last{};
  last.fill(static_cast<unsigned char>(padding));
  for (const std::string_view piece : pieces) {
    if (!feed(Bytes(piece), piece.size())) {
      return Fail(reason);
    }
  }
  if (!feed(last.data(), padding) || !flush()) {
    return Fail(reason);
  }
  return kCipherOk;
}

int DecryptInPlace(AesContext& context, std::string_view key_text, std::string& data,
                   std::size_t offset, std::string& reason) {
  reason.clear();
  const std::size_t length = data.size() > offset ? data.size() - offset : 0;
  if (length == 0 || key_text.empty()) {
    data.clear();
    reason = kEmptyInputReason;
    return kCipherEmptyInput;
  }
  EVP_CIPHER_CTX* ctx = context.impl().ctx;
  if (length % kBlockBytes != 0 || ctx == nullptr || !StartCipher(ctx, key_text, false)) {
    data.clear();
    return Fail(reason);
  }
  // Each slice is decrypted where it lies and moved to the front while still cached.
  unsigned char* bytes = Bytes(data);
  for (std::size_t done = 0; done < length;) {
    const std::size_t part = std::min(length - done, kSliceBytes);
    unsigned char* slice = bytes + offset + done;
    if (!CryptBlocks(ctx, slice, part, slice)) {
      data.clear();
      return Fail(reason);
    }
    if (offset != 0) {
      std::memmove(bytes + done, slice, part);
    }
    done += part;
  }
  data.resize(length);
  const int pad = static_cast<std::int8_t>(data.back());
  if (pad < 1 || pad > static_cast<int>(kBlockBytes)) {
    data.clear();
    return Fail(reason);
  }
  data.resize(length - static_cast<std::size_t>(pad));
  return kCipherOk;
}

}  // namespace krv
