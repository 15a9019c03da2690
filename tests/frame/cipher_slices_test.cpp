/*
 * Checks that the sliced AES calls agree with the whole-text ones. `EncryptPiecesWithKey`, fed
 * consecutive pieces, must pass its sink exactly the bytes `EncryptWithKey` makes for the joined
 * text. `DecryptInPlace` must leave only the plain text in the buffer. On failure both must report
 * the same status and reason as their whole-text counterparts. Sizes straddle both the 16-byte
 * block and the `kSlice` boundaries.
 */
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "channel/aes_cipher.h"

namespace krv {
namespace {

constexpr std::string_view kKeyText = "0123456789abcdefKEYTEXT";
// 256 << 10 = 262144 bytes; the limit on sink calls below is derived from it.
constexpr std::size_t kSlice = std::size_t{256} << 10;

// `mt19937` with a fixed seed gives the same bytes on every run; seeding by size gives each case
// its own data.
std::string RandomBytes(std::size_t size, unsigned seed) {
  std::mt19937 random(seed);
  std::string bytes(size, '\0');
  for (char& c : bytes) {
    c = static_cast<char>(random());
  }
  return bytes;
}

// A fresh context each time, so the reference cipher does not depend on any earlier call.
std::string EncryptWhole(std::string_view plain) {
  AesContext context;
  std::string cipher;
  std::string reason;
  EXPECT_EQ(EncryptWithKey(context, kKeyText, plain, cipher, reason), kCipherOk);
  return cipher;
}

// The plain text cut at the given positions into consecutive pieces.
std::vector<std::string_view> Cut(std::string_view plain, const std::vector<std::size_t>& cuts) {
  std::vector<std::string_view> pieces;
  std::size_t from = 0;
  for (const std::size_t cut : cuts) {
    // Cuts must be ascending and no larger than the size. Equal cuts give empty pieces: size 15
    // with {0, 0, 7} yields "", "", 7 bytes and 8 bytes.
    pieces.push_back(plain.substr(from, cut - from));
    from = cut;
  }
  pieces.push_back(plain.substr(from));
  return pieces;
}

TEST(CipherSlicesTest, PiecesEncryptAsTheirJoinedText) {
  const struct {
    std::size_t size;
    std::vector<std::size_t> cuts;
  } kCases[] = {
      {1, {}},
      {15, {0, 0, 7}},
      {16, {16}},
      {17, {1, 2, 3, 16}},
      {33, {15, 17, 33}},
      {kSlice - 1, {}},
      {kSlice, {5}},
      {kSlice + 17, {kSlice - 3, kSlice + 1}},
      {3 * kSlice + 100, {27, 2 * kSlice + 9, 3 * kSlice + 90}},
  };
  for (const auto& c : kCases) {
    const std::string plain = RandomBytes(c.size, static_cast<unsigned>(c.size));
    const std::vector<std::string_view> pieces = Cut(plain, c.cuts);
    AesContext context;
    std::string cipher;
    std::string reason;
    std::size_t calls = 0;
    ASSERT_EQ(EncryptPiecesWithKey(
                  context, kKeyText, pieces,
                  [&](std::string_view slice) {
                    ++calls;
                    cipher.append(slice);
                    return true;
                  },
                  reason),
              kCipherOk)
        << c.size;
    EXPECT_EQ(cipher, EncryptWhole(plain)) << c.size;
    // The slice count bounds the calls whatever the cuts: 17 bytes in five pieces allows 17 /
    // 262144 + 1 = 1 call, and 3 × kSlice + 100 bytes allows 4.
    EXPECT_LE(calls, c.size / kSlice + 1) << "slices are filled before they go";
  }
}

TEST(CipherSlicesTest, EmptyInputAndRefusingSinkFailLikeTheWholeTextCipher) {
  const std::string plain = RandomBytes(kSlice + 40, 3);
  const std::string_view pieces[] = {plain};
  const std::string_view empty_pieces[] = {"", ""};
  const auto accept = [](std::string_view) { return true; };
  const struct {
    const char* name;
    std::span<const std::string_view> pieces;
    std::string_view key_text;
    std::function<bool(std::string_view)> sink;
    int status;
    std::string reason;
  } kCases[] = {
      {"no bytes", empty_pieces, kKeyText, accept, kCipherEmptyInput, "indata or key is empty!!"},
      {"no key", pieces, "", accept, kCipherEmptyInput, "indata or key is empty!!"},
      {"sink refuses", pieces, kKeyText, [](std::string_view) { return false; }, kCipherFailed,
       "aes_encrypt_with_known_key failed!!"},
  };
  for (const auto& c : kCases) {
    AesContext context;
    std::string reason = "stale";
    EXPECT_EQ(EncryptPiecesWithKey(context, c.key_text, c.pieces, c.sink, reason), c.status)
        << c.name;
    EXPECT_EQ(reason, c.reason) << c.name;
  }
}

TEST(CipherSlicesTest, InPlaceDecryptionLeavesThePlainTextAtTheFront) {
  for (const std::size_t size : {std::size_t{1}, std::size_t{16}, kSlice + 5, 2 * kSlice}) {
    const std::string plain = RandomBytes(size, static_cast<unsigned>(size) + 1);
    for (const std::size_t offset : {std::size_t{0}, std::size_t{3}, std::size_t{8}}) {
      // The 'H' bytes stand in front of the cipher, as a frame header would, and `offset` tells
      // the decryption where the cipher starts.
      std::string data = std::string(offset, 'H') + EncryptWhole(plain);
      AesContext context;
      std::string reason = "stale";
      ASSERT_EQ(DecryptInPlace(context, kKeyText, data, offset, reason), kCipherOk)
          << size << "/" << offset;
      // The header is gone too: the buffer holds exactly the plain text, and the reason is
      // cleared.
      EXPECT_TRUE(data == plain) << size << "/" << offset;
      EXPECT_EQ(reason, "");
    }
  }
}

TEST(CipherSlicesTest, InPlaceDecryptionClearsWhatItCannotOpen) {
  // A block whose last plain byte is 0 has no valid padding count.
  std::string zero_pad_block = EncryptWhole(std::string(16, '\0')).substr(0, 16);
  const struct {
    const char* name;
    std::string data;
    std::size_t offset;
    std::string_view key_text;
    int status;
  } kCases[] = {
      {"nothing behind the offset", "KSK", 3, kKeyText, kCipherEmptyInput},
      {"offset beyond the end", "KSK", 9, kKeyText, kCipherEmptyInput},
      {"no key", "KSK" + EncryptWhole("x"), 3, "", kCipherEmptyInput},
      {"not whole blocks", "KSK" + EncryptWhole("x") + "y", 3, kKeyText, kCipherFailed},
      {"bad padding", "KSK" + zero_pad_block, 3, kKeyText, kCipherFailed},
  };
  for (const auto& c : kCases) {
    std::string data = c.data;
    std::string plain = "stale";
    std::string whole_reason;
    std::string reason;
    AesContext context;
    EXPECT_EQ(DecryptInPlace(context, c.key_text, data, c.offset, reason), c.status) << c.name;
    // Every failure empties the buffer, including the header in front of the offset.
    EXPECT_EQ(data, "") << c.name;
    const std::string_view rest =
        c.offset < c.data.size() ? std::string_view(c.data).substr(c.offset) : "";
    EXPECT_EQ(DecryptWithKey(context, c.key_text, rest, plain, whole_reason), c.status) << c.name;
    EXPECT_EQ(reason, whole_reason) << c.name;
  }
}

}  // namespace
}  // namespace krv
