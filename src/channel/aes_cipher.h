// AES-128 ECB over whole texts, with the product's own padding rule and status texts.
#pragma once

#include <cstddef>
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <string_view>

namespace krv {

inline constexpr int kCipherOk = 0;
inline constexpr int kCipherEmptyInput = -1;
inline constexpr int kCipherFailed = -3;

// One cipher context per message; never shared between threads.
class AesContext {
 public:
  AesContext();
  ~AesContext();
  AesContext(const AesContext&) = delete;
  AesContext& operator=(const AesContext&) = delete;
  struct Impl;
  Impl& impl() { return *impl_; }

 private:
  std::unique_ptr<Impl> impl_;
};

// The AES key is the first 16 bytes of key_text (a shorter key text is completed with
// zero bytes). Outputs are cleared first and are valid only for status kCipherOk.
int EncryptWithKey(AesContext& context, std::string_view key_text, std::string_view plain,
                   std::string& cipher, std::string& reason);
int DecryptWithKey(AesContext& context, std::string_view key_text, std::string_view cipher,
                   std::string& plain, std::string& reason);

// The cipher text of the joined pieces, exactly as EncryptWithKey makes it, handed to
// sink slice by slice as it is made: a text of many megabytes needs neither a joined copy
// nor a whole cipher buffer. A sink that returns false stops it with kCipherFailed.
int EncryptPiecesWithKey(AesContext& context, std::string_view key_text,
                         std::span<const std::string_view> pieces,
                         const std::function<bool(std::string_view)>& sink, std::string& reason);

// DecryptWithKey of data.substr(offset), with the plain text left in data itself from its
// start, so a large reply is opened without a second buffer. data is cleared unless the
// status is kCipherOk.
int DecryptInPlace(AesContext& context, std::string_view key_text, std::string& data,
                   std::size_t offset, std::string& reason);

// The 42-character key text derived from a seed; length 1..41 cuts it.
std::string MakeKeyText(std::string_view seed, int length = 0);

}  // namespace krv
