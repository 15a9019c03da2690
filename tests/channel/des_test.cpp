/*
 * Checks the DES block cipher of CDES under four DesVariant settings, and the file format CDES
 * writes and reads with it. Block tests build a KeySchedule with MakeKeySchedule and feed it to
 * EncryptBlock and DecryptBlock. The file tests use a fixture that gives each test its own
 * temporary folder, a shared CDES object and an 8-byte key. They cover one block per character,
 * stopping at a zero byte, partial trailing blocks, variant mismatches, decoding of blocks no
 * character produces, buffer capacity and I/O errors.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <string_view>

#include "channel/des_cipher.h"

namespace krv {
namespace {

namespace fs = std::filesystem;

// Reads exactly 16 hex digits into the 8 bytes of a block; extra digits are ignored.
DesBlock BlockFromHex(std::string_view hex) {
  DesBlock block{};
  for (std::size_t i = 0; i < block.size(); ++i) {
    block[i] = static_cast<std::uint8_t>(std::stoi(std::string(hex.substr(2 * i, 2)), nullptr, 16));
  }
  return block;
}

std::string BytesOf(const DesBlock& block) {
  return std::string(block.begin(), block.end());
}

std::string KeyFromHex(std::string_view hex) {
  return BytesOf(BlockFromHex(hex));
}

// Each constant sets just one of the two DesVariant flags, so a test can see that either flag on
// its own changes the result.
constexpr DesVariant kBitOrderOnly{true, false};
constexpr DesVariant kPc2Only{false, true};

// Each row checks the encryption of one block under one variant, and that decryption with the same
// schedule gives the plain block back.
TEST(DesBlockTest, KnownAnswersOfEveryVariant) {
  struct Case {
    DesVariant variant;
    std::string_view key, plain, cipher;
  };
  const Case cases[] = {
      {kStandardDes, "133457799BBCDFF1", "0123456789ABCDEF", "85E813540F0AB405"},
      {kStandardDes, "0123456789ABCDEF", "4E6F772069732074", "3FA40E8A984D4815"},
      {kProductDes, "133457799BBCDFF1", "0123456789ABCDEF", "A8B81A862144C61B"},
      {kBitOrderOnly, "133457799BBCDFF1", "0123456789ABCDEF", "FB277DB61F972025"},
      {kPc2Only, "133457799BBCDFF1", "0123456789ABCDEF", "57B1A50BCDC03CAD"},
  };
  for (const Case& c : cases) {
    // One schedule, built from the key and the variant, serves both directions.
    const CDES::KeySchedule schedule = CDES::MakeKeySchedule(KeyFromHex(c.key), c.variant);
    EXPECT_EQ(CDES::EncryptBlock(schedule, BlockFromHex(c.plain)), BlockFromHex(c.cipher))
        << c.cipher;
    EXPECT_EQ(CDES::DecryptBlock(schedule, BlockFromHex(c.cipher)), BlockFromHex(c.plain))
        << c.cipher;
  }
}

// Each non-standard variant must give a block different from standard DES for the same key and
// plain text.
TEST(DesBlockTest, EachDepartureAloneMovesAwayFromStandardDes) {
  const std::string key = KeyFromHex("133457799BBCDFF1");
  const DesBlock plain = BlockFromHex("0123456789ABCDEF");
  const DesBlock standard = CDES::EncryptBlock(CDES::MakeKeySchedule(key, kStandardDes), plain);
  for (DesVariant variant : {kProductDes, kBitOrderOnly, kPc2Only}) {
    EXPECT_NE(CDES::EncryptBlock(CDES::MakeKeySchedule(key, variant), plain), standard);
  }
}

// 4 variants times 64 seeds gives 256 key and block pairs. The key and block bytes come from
// seed-based formulas taken modulo 256.
TEST(DesBlockTest, DecryptInvertsEncryptForManyKeysAndBlocks) {
  for (DesVariant variant : {kProductDes, kStandardDes, kBitOrderOnly, kPc2Only}) {
    for (unsigned seed = 1; seed <= 64; ++seed) {
      std::string key(8, '\0');
      DesBlock block{};
      for (std::size_t i = 0; i < 8; ++i) {
        key[i] = static_cast<char>(seed * 37 + i * 101);
        block[i] = static_cast<std::uint8_t>(seed * 13 + i * 59);
      }
      const CDES::KeySchedule schedule = CDES::MakeKeySchedule(key, variant);
      const DesBlock cipher = CDES::EncryptBlock(schedule, block);
      // The cipher must differ from the plain block, so an identity transform cannot pass.
      EXPECT_NE(cipher, block);
      EXPECT_EQ(CDES::DecryptBlock(schedule, cipher), block);
    }
  }
}

// Gives each test its own folder, named by process id and test name, so runs in parallel processes
// do not share files. TearDown removes the folder.
class DesFileTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = fs::temp_directory_path() /
           ("krv_des_test_" + std::to_string(::getpid()) + "_" +
            ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::create_directories(dir_);
  }
  void TearDown() override { fs::remove_all(dir_); }

  std::string PathOf(std::string_view name) const { return (dir_ / name).string(); }

  static std::string ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    // Reads the whole file as raw bytes; a file that cannot be opened reads as empty.
    return std::string(std::istreambuf_iterator<char>(in), {});
  }
  // Writes the bytes exactly as given, with no encryption. It is used to plant files of handmade
  // blocks.
  static void WriteFile(const std::string& path, std::string_view bytes) {
    std::ofstream(path, std::ios::binary)
        .write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  }

  // An 8-character key, equal to the first eight characters of kKeyText in the AES tests.
  static constexpr std::string_view kKey = "169C1979";
  CDES des_;
  fs::path dir_;
};

// Each character of "A<" becomes its own 8-byte block, so the file is exactly these two known
// blocks, and their values depend on the variant.
TEST_F(DesFileTest, WritesOneKnownBlockPerCharacter) {
  struct Case {
    DesVariant variant;
    std::string_view blocks;
  };
  for (const Case& c : {Case{kProductDes,
                             "3D3B363A406EF7C5"
                             "6E70F28822C60B3F"},
                        Case{kStandardDes,
                             "0E95ED4D89760C90"
                             "1268D5F4D7EC565D"}}) {
    const std::string path = PathOf("known.db");
    // EncryptToFile returns 1 on success.
    ASSERT_EQ(des_.EncryptToFile(kKey, "A<", path, c.variant), 1);
    EXPECT_EQ(ReadFile(path), BytesOf(BlockFromHex(c.blocks.substr(0, 16))) +
                                  BytesOf(BlockFromHex(c.blocks.substr(16))));
  }
}

// Writing stops at the first zero byte, and every character before it costs 8 bytes. "abc" gives
// 24 bytes, "ab\0cd" gives 16 bytes and reads back as "ab", and a leading zero gives an empty file
// yet still returns 1.
TEST_F(DesFileTest, FileLengthIsEightBytesPerCharacterUpToTheFirstZero) {
  struct Case {
    std::string text;
    std::size_t file_size;
    std::string loaded;
  };
  const Case cases[] = {
      {"abc", 24, "abc"},
      {"", 0, ""},
      {std::string("ab\0cd", 5), 16, "ab"},
      {std::string("\0abc", 4), 0, ""},
  };
  for (const Case& c : cases) {
    const std::string path = PathOf("sizes.db");
    ASSERT_EQ(des_.EncryptToFile(kKey, c.text, path), 1);
    EXPECT_EQ(fs::file_size(path), c.file_size) << c.loaded;
    EXPECT_EQ(des_.LoadEncryptedText(kKey, path), c.loaded);
  }
}

// Forty rounds of every byte from 1 to 255 make 10200 characters, followed by markup and non-ASCII
// bytes. All of them must round-trip.
TEST_F(DesFileTest, RoundTripsEveryNonZeroByteAndLongTexts) {
  std::string text;
  for (int round = 0; round < 40; ++round) {
    for (int c = 1; c < 256; ++c) text.push_back(static_cast<char>(c));
  }
  text += "<serverlist><ip>10.1.2.3</ip>\xd5\xfd\xb3\xa3</serverlist>";
  const std::string path = PathOf("all.db");
  ASSERT_EQ(des_.EncryptToFile(kKey, text, path), 1);
  EXPECT_EQ(des_.LoadEncryptedText(kKey, path), text);
}

// "xyz" is 24 bytes. Cutting the file to 20 bytes leaves two whole blocks plus 4 spare bytes,
// giving "xy"; cutting it to 7 leaves no whole block, giving "".
TEST_F(DesFileTest, TrailingPartialBlockIsIgnored) {
  const std::string path = PathOf("cut.db");
  ASSERT_EQ(des_.EncryptToFile(kKey, "xyz", path), 1);
  fs::resize_file(path, 20);
  EXPECT_EQ(des_.LoadEncryptedText(kKey, path), "xy");
  fs::resize_file(path, 7);
  EXPECT_EQ(des_.LoadEncryptedText(kKey, path), "");
  char buffer[16] = {};
  // An empty result still counts as success and writes a terminating zero at the start of the
  // buffer.
  EXPECT_EQ(des_.DecryptFromFile(kKey, buffer, path, sizeof buffer), 1);
  EXPECT_EQ(buffer[0], '\0');
}

// A file written under any other variant must not read back under kProductDes, but must read back
// under the variant that wrote it.
TEST_F(DesFileTest, BothDeparturesArePartOfTheFileFormat) {
  const std::string text = "<port>822</port><user>admin</user>";
  for (DesVariant writer : {kStandardDes, kBitOrderOnly, kPc2Only}) {
    const std::string path = PathOf("variant.db");
    ASSERT_EQ(des_.EncryptToFile(kKey, text, path, writer), 1);
    EXPECT_NE(des_.LoadEncryptedText(kKey, path, kProductDes), text);
    EXPECT_EQ(des_.LoadEncryptedText(kKey, path, writer), text);
  }
}

// The loader decrypts a block it does not recognise and folds its bytes, shifting byte i left by i
// and ORing the results, then keeps the low eight bits. The first block gives 0x40 | 0x02 = 'B'.
// The fourth block gives 0x100, whose low eight bits are zero, which ends the text, so the last
// block is never read.
TEST_F(DesFileTest, UnknownBlocksAreDecryptedAndFoldedByShiftAndOr) {
  // Blocks no character of this key produces, as a file written under another key has.
  const CDES::KeySchedule schedule = CDES::MakeKeySchedule(kKey);
  const DesBlock plains[] = {
      {0x40, 0x01, 0, 0, 0, 0, 0, 0},  // 0x40 | 0x01 << 1
      {0x61, 0, 0, 0, 0, 0, 0, 0},     // 'a'
      {0, 0, 0, 0, 0, 0, 0, 0x81},     // 0x81 << 7 cut to eight bits
      {0, 0x80, 0, 0, 0, 0, 0, 0},     // 0x100 cut to eight bits: the text ends
      {0x7a, 0, 0, 0, 0, 0, 0, 0},
  };
  std::string bytes;
  for (const DesBlock& plain : plains) bytes += BytesOf(CDES::EncryptBlock(schedule, plain));
  const std::string path = PathOf("foreign.db");
  WriteFile(path, bytes);
  EXPECT_EQ(des_.LoadEncryptedText(kKey, path), "Ba\x80");

  // The same text written under another key is read block by block as foreign, so it does not come
  // back as written.
  ASSERT_EQ(des_.EncryptToFile("otherkey", "some text", path), 1);
  EXPECT_NE(des_.LoadEncryptedText(kKey, path), "some text");
}

// "hello" makes a 40-byte file. A capacity of 39 is refused with return 0 and an empty buffer,
// while 40 is accepted, so the check counts file bytes rather than text length.
TEST_F(DesFileTest, DecryptFromFileChecksCapacityAndOpening) {
  const std::string path = PathOf("cap.db");
  ASSERT_EQ(des_.EncryptToFile(kKey, "hello", path), 1);
  char buffer[64] = {};
  EXPECT_EQ(des_.DecryptFromFile(kKey, buffer, path, 39), 0);
  EXPECT_EQ(buffer[0], '\0');
  EXPECT_EQ(des_.DecryptFromFile(kKey, buffer, path, 40), 1);
  EXPECT_EQ(std::string(buffer), "hello");
  // A file that cannot be opened returns -3. LoadEncryptedText gives "" both for a missing file
  // and for a folder.
  EXPECT_EQ(des_.DecryptFromFile(kKey, buffer, PathOf("missing.db"), sizeof buffer), -3);
  EXPECT_EQ(des_.LoadEncryptedText(kKey, PathOf("missing.db")), "");
  EXPECT_EQ(des_.LoadEncryptedText(kKey, dir_.string()), "");
}

// -3 is returned both when the file cannot be opened and when it opens but the write fails.
TEST_F(DesFileTest, WriteFailuresReturnMinusThree) {
  EXPECT_EQ(des_.EncryptToFile(kKey, "abc", PathOf("no/such/dir.db")), -3);
  if (!fs::exists("/dev/full")) GTEST_SKIP() << "no /dev/full";
  // The open succeeds but the data never reaches the disk.
  EXPECT_EQ(des_.EncryptToFile(kKey, "abc", "/dev/full"), -3);
}

}  // namespace
}  // namespace krv
