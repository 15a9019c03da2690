/*
 * Checks the AES channel cipher through EncryptWithKey and DecryptWithKey, and the key text that
 * MakeKeyText derives from a seed. Each call gets an AesContext, either a fresh one per call
 * through the Encrypt and Decrypt helpers or one shared across many calls. The tests cover a
 * known-answer block, growth to the next whole block, key truncation and zero-filling, refusal of
 * empty input, failures on partial blocks and bad padding, and the fixed values and shape of
 * MakeKeyText.
 */
#include <gtest/gtest.h>

#include <string>
#include <string_view>

#include "channel/aes_cipher.h"

namespace krv {
namespace {

// Reads two hex digits per byte. The loop needs both digits present, so a trailing odd digit is
// dropped, and an empty string gives an empty result.
std::string FromHex(std::string_view hex) {
  std::string bytes;
  for (std::size_t i = 0; i + 1 < hex.size(); i += 2) {
    bytes.push_back(static_cast<char>(std::stoi(std::string(hex.substr(i, 2)), nullptr, 16)));
  }
  return bytes;
}

constexpr std::string_view kKeyText = "169C19792B2677FOA84E21FOB3B298856ADD82DA38";

// One result type serves both directions: for Decrypt, the cipher field holds the recovered plain
// text.
struct Encrypted {
  int status;
  std::string cipher;
  std::string reason;
};

Encrypted Encrypt(std::string_view key, std::string_view plain) {
  AesContext context;
  // Both outputs start as "stale", so a test that expects "" proves the call cleared them and did
  // not just leave them alone.
  Encrypted out{0, "stale", "stale"};
  out.status = EncryptWithKey(context, key, plain, out.cipher, out.reason);
  return out;
}

Encrypted Decrypt(std::string_view key, std::string_view cipher) {
  AesContext context;
  Encrypted out{0, "stale", "stale"};
  out.status = DecryptWithKey(context, key, cipher, out.cipher, out.reason);
  return out;
}

// The cipher block whose decryption is exactly these 16 bytes: ECB encrypts the first
// block on its own.
std::string BlockDecryptingTo(std::string_view key, std::string_view block16) {
  // Encrypting exactly 16 bytes appends a whole padding block. Keeping only the first 16 bytes
  // leaves a one-block cipher, so its padding check rests on block16's own last byte.
  return Encrypt(key, block16).cipher.substr(0, 16);
}

// Encrypts one 16-byte block under a 16-byte key, then decrypts the result back to the plain text.
TEST(AesCipherTest, MatchesTheFips197KnownAnswerAndPadsAWholeBlock) {
  const std::string key = FromHex("000102030405060708090a0b0c0d0e0f");
  const std::string plain = FromHex("00112233445566778899aabbccddeeff");
  const Encrypted encrypted = Encrypt(key, plain);
  ASSERT_EQ(encrypted.status, kCipherOk);
  EXPECT_EQ(encrypted.reason, "");
  // The first 16 bytes are the known-answer block. Because the input filled a whole block, a
  // second full block of padding follows, making 32 bytes.
  EXPECT_EQ(encrypted.cipher, FromHex("69c4e0d86a7b0430d8cdb78070b4c55a"
                                      "954f64f2e4e86e9eee82d20216684899"));
  const Encrypted decrypted = Decrypt(key, encrypted.cipher);
  ASSERT_EQ(decrypted.status, kCipherOk);
  EXPECT_EQ(decrypted.cipher, plain);
}

TEST(AesCipherTest, OutputGrowsToTheNextWholeBlockAndRoundTrips) {
  // Lengths on both sides of each 16-byte boundary, plus one long text, exercise the padding
  // arithmetic.
  for (std::size_t length : {1u, 15u, 16u, 17u, 31u, 32u, 1000u}) {
    std::string plain(length, '\0');
    // The byte pattern wraps modulo 256, and 7 is odd. Over 256 consecutive i it therefore hits
    // every byte value, so the 1000-byte text includes zero bytes and high bytes.
    for (std::size_t i = 0; i < length; ++i) plain[i] = static_cast<char>(i * 7 + 0x81);
    const Encrypted encrypted = Encrypt(kKeyText, plain);
    ASSERT_EQ(encrypted.status, kCipherOk) << length;
    // Padding always adds at least one byte. For example 15 becomes 16, 16 becomes 32, 17 becomes
    // 32, and 1000 becomes (62 + 1) * 16 = 1008.
    EXPECT_EQ(encrypted.cipher.size(), (length / 16 + 1) * 16) << length;
    const Encrypted decrypted = Decrypt(kKeyText, encrypted.cipher);
    ASSERT_EQ(decrypted.status, kCipherOk) << length;
    EXPECT_EQ(decrypted.cipher, plain) << length;
  }
}

// Reuses one context and the same output strings across encrypt, decrypt and texts of different
// lengths. This shows that nothing left over from one call changes the next.
TEST(AesCipherTest, OneContextServesManyOperations) {
  AesContext context;
  std::string cipher, plain, reason;
  for (std::string_view text :
       {"<ok><data>1</data>", "second", "third text, longer than a block"}) {
    ASSERT_EQ(EncryptWithKey(context, kKeyText, text, cipher, reason), kCipherOk);
    ASSERT_EQ(DecryptWithKey(context, kKeyText, cipher, plain, reason), kCipherOk);
    EXPECT_EQ(plain, text);
  }
}

// The first pair differs only after byte 16 and gives equal ciphers. The last pair differs in byte
// 16 itself and gives different ciphers.
TEST(AesCipherTest, OnlyTheFirstSixteenKeyBytesCountAndShortKeysAreZeroFilled) {
  const std::string plain = "<ip>10.0.0.1</ip>";
  EXPECT_EQ(Encrypt("0123456789ABCDEF", plain).cipher,
            Encrypt("0123456789ABCDEFtail ignored", plain).cipher);
  // "abc" plus 13 zero bytes is 16 bytes, so a 3-byte key must behave as if zero-padded to that
  // length.
  EXPECT_EQ(Encrypt("abc", plain).cipher,
            Encrypt(std::string("abc") + std::string(13, '\0'), plain).cipher);
  EXPECT_NE(Encrypt("0123456789ABCDEF", plain).cipher, Encrypt("0123456789ABCDEX", plain).cipher);
}

// An empty key, empty data, or both are refused the same way by both directions, with one status
// and one fixed reason text.
TEST(AesCipherTest, EmptyInputOrKeyIsRefusedAndClearsOutputs) {
  struct Case {
    std::string_view key;
    std::string_view data;
  };
  for (const Case& c : {Case{kKeyText, ""}, Case{"", "text"}, Case{"", ""}}) {
    const Encrypted encrypted = Encrypt(c.key, c.data);
    EXPECT_EQ(encrypted.status, kCipherEmptyInput);
    EXPECT_EQ(encrypted.reason, "indata or key is empty!!");
    // The output is cleared even though it started as "stale".
    EXPECT_EQ(encrypted.cipher, "");
    const Encrypted decrypted = Decrypt(c.key, c.data);
    EXPECT_EQ(decrypted.status, kCipherEmptyInput);
    EXPECT_EQ(decrypted.reason, "indata or key is empty!!");
    EXPECT_EQ(decrypted.cipher, "");
  }
}

// None of these lengths is a multiple of 16, so decryption has no whole final block to read
// padding from and must fail with cleared output.
TEST(AesCipherTest, DecryptingAPartialBlockFails) {
  for (std::size_t length : {1u, 15u, 20u, 33u}) {
    const Encrypted decrypted = Decrypt(kKeyText, std::string(length, 'x'));
    EXPECT_EQ(decrypted.status, kCipherFailed) << length;
    EXPECT_EQ(decrypted.reason, "aes_encrypt_with_known_key failed!!") << length;
    EXPECT_EQ(decrypted.cipher, "") << length;
  }
}

// The last plain byte n is accepted only for 1 to 16, and then n bytes are cut. For example 0x03
// keeps the 13 bytes "0123456789abc", while 0x10 cuts the whole block.
TEST(AesCipherTest, OnlyTheLastByteDecidesThePadding) {
  struct Case {
    char last;
    int status;
    std::size_t kept;
  };
  // 0x00 and 0x11 fall just outside 1..16, and 0x80 and 0xFF test that a high byte read as a
  // signed char is still refused.
  const Case cases[] = {
      {'\x01', kCipherOk, 15},    {'\x03', kCipherOk, 13},    {'\x10', kCipherOk, 0},
      {'\x00', kCipherFailed, 0}, {'\x11', kCipherFailed, 0}, {'\x80', kCipherFailed, 0},
      {'\xFF', kCipherFailed, 0},
  };
  for (const Case& c : cases) {
    // The bytes before the last one are not padding bytes of any valid form.
    std::string block = "0123456789abcdeX";
    block.back() = c.last;
    const Encrypted decrypted = Decrypt(kKeyText, BlockDecryptingTo(kKeyText, block));
    EXPECT_EQ(decrypted.status, c.status) << int{static_cast<unsigned char>(c.last)};
    // A refused block yields an empty output, which is why every failing case keeps 0.
    EXPECT_EQ(decrypted.cipher, block.substr(0, c.kept));
    if (c.status == kCipherFailed) {
      EXPECT_EQ(decrypted.reason, "aes_encrypt_with_known_key failed!!");
    }
  }
}

// The 32-byte text ends in 0x7f, 0x01, 0x03, and its last byte is 3. The 0x01 before it would be
// valid padding on its own, but only the final byte counts, so exactly 3 bytes go.
TEST(AesCipherTest, PaddingIsReadFromTheLastBlockOfALongerText) {
  std::string blocks = std::string(16, 'A') + "0123456789abc\x7f\x01\x03";
  const Encrypted encrypted = Encrypt(kKeyText, blocks);
  // Encryption gives 48 bytes. Taking only 32 drops the padding block, so the text's own last
  // block is read as padded.
  const Encrypted decrypted = Decrypt(kKeyText, encrypted.cipher.substr(0, 32));
  ASSERT_EQ(decrypted.status, kCipherOk);
  EXPECT_EQ(decrypted.cipher, std::string(16, 'A') + "0123456789abc");
}

// Fixed seeds, including an empty one and non-ASCII bytes, must map to these exact 42-character
// texts.
TEST(MakeKeyTextTest, MatchesIndependentlyComputedValues) {
  struct Case {
    std::string_view seed;
    std::string_view key_text;
  };
  const Case cases[] = {
      {"", "F5AAF92FB4B4EO1B6B1C9O722A781E7248FOE89900"},
      {"a", "27BCC4CA2FBCFEA4O436696CB499B166277962E993"},
      {"192.168.1.10", "169C19792B2677FOA84E21FOB3B298856ADD82DA38"},
      {"\xd5\xfd\xb3\xa3", "1155A3COE51286E9C1OE4F78B48B98E1O75309579O"},
  };
  for (const Case& c : cases) EXPECT_EQ(MakeKeyText(c.seed), c.key_text) << c.seed;
}

// 300 distinct seeds, spaced 7919 apart, check that every result has the same length, is
// repeatable, and keeps the character limits below.
TEST(MakeKeyTextTest, HasTheShapeBothCiphersRelyOn) {
  for (int i = 0; i < 300; ++i) {
    const std::string seed = "seed-" + std::to_string(i * 7919);
    const std::string key = MakeKeyText(seed);
    ASSERT_EQ(key.size(), 42u) << seed;
    EXPECT_EQ(MakeKeyText(seed), key);
    // Only the sixteen hex digits and the letter O may appear.
    EXPECT_EQ(key.find_first_not_of("0123456789ABCDEFO"), std::string::npos) << key;
    // The first 29 characters never contain '0' or 'D', and the remaining 13 never contain 'B' or
    // 'C'.
    EXPECT_EQ(key.substr(0, 29).find_first_of("0D"), std::string::npos) << key;
    EXPECT_EQ(key.substr(29).find_first_of("BC"), std::string::npos) << key;
  }
}

// A length from 1 to 41 returns that prefix of the full text. Zero, 42, negatives and anything
// above give all 42 characters.
TEST(MakeKeyTextTest, LengthOneToFortyOneCutsAnyOtherValueKeepsAll) {
  const std::string full = MakeKeyText("192.168.1.10");
  struct Case {
    int length;
    std::size_t expected;
  };
  for (const Case& c : {Case{16, 16}, Case{1, 1}, Case{41, 41}, Case{0, 42}, Case{42, 42},
                        Case{-1, 42}, Case{1000, 42}}) {
    EXPECT_EQ(MakeKeyText("192.168.1.10", c.length), full.substr(0, c.expected)) << c.length;
  }
}

}  // namespace
}  // namespace krv
