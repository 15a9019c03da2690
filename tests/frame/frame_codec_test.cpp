/*
 * Tests the frame codec: the CRC-16 on frame bodies, request frames built from a request, a user
 * name and a seed, and the splitting of those frames back into pieces. It also covers the opening
 * of reply bodies, where the first CRC element is read, every copy of it is removed and the rest
 * is checked against it. Request frames have a header chosen by comparing the seed with the
 * built-in one, then the AES cipher of the body, then `kEndMarker`. Reply frames can also be
 * written piecewise through a sink or opened in place behind their header, and each route must
 * match the whole-text one.
 */
#include "channel/frame_codec.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "channel/aes_cipher.h"
#include "channel/decimal_text.h"
#include "foundation/markup.h"
#include "foundation/text.h"
#include "storage/builtin_keys.h"

namespace krv {
namespace {

constexpr std::string_view kConnectionKey = "K3yFromServer";

// Reference CRC, one bit at a time, highest bit first, with polynomial 0x1021, start value 0 and
// no final XOR. With these settings "123456789" gives the 0x31C3 checked below.
std::uint16_t BitwiseCrc16(std::string_view bytes) {
  unsigned crc = 0;
  for (const char c : bytes) {
    crc ^= static_cast<unsigned>(static_cast<unsigned char>(c)) << 8;
    for (int bit = 0; bit < 8; ++bit) {
      crc = (crc & 0x8000U) != 0 ? (crc << 1) ^ 0x1021U : crc << 1;
    }
    // The shift works in an unsigned wider than 16 bits, so the excess is masked off after each
    // byte.
    crc &= 0xFFFFU;
  }
  return static_cast<std::uint16_t>(crc);
}

// The key text comes from `MakeKeyText(seed, 0)`, the same one frame bodies are compared against
// below.
std::string Encrypt(std::string_view plain, std::string_view seed) {
  AesContext context;
  std::string cipher;
  std::string reason;
  EXPECT_EQ(EncryptWithKey(context, MakeKeyText(seed, 0), plain, cipher, reason), kCipherOk);
  return cipher;
}

// A request text of the given length whose CRC has the given number of digits.
std::string RequestWithCrcDigits(std::size_t length, std::size_t digits) {
  for (int i = 0; i < 100000; ++i) {
    std::string text = std::to_string(i);
    text.insert(0, length - text.size(), 'r');
    if (std::to_string(Crc16(text)).size() == digits) {
      return text;
    }
  }
  ADD_FAILURE() << "no text found";
  return {};
}

TEST(Crc16Test, MatchesTheCheckValueAndTheBitwiseDefinition) {
  EXPECT_EQ(Crc16("123456789"), 0x31C3);
  // Empty input leaves the start value 0.
  EXPECT_EQ(Crc16(""), 0);
  std::mt19937 random(7);
  for (std::size_t length = 0; length < 70; ++length) {
    std::string bytes(length, '\0');
    for (char& c : bytes) {
      c = static_cast<char>(random());
    }
    EXPECT_EQ(Crc16(bytes), BitwiseCrc16(bytes)) << "length " << length;
  }
}

// Long inputs take another road than short ones; every length around its thresholds, at
// every alignment and continued from any CRC, must give the same value.
TEST(Crc16Test, LongInputsAndContinuationsMatchTheBitwiseDefinition) {
  std::mt19937 random(9);
  std::string bytes(1 << 20, '\0');
  for (char& c : bytes) {
    c = static_cast<char>(random());
  }
  EXPECT_EQ(Crc16(bytes), BitwiseCrc16(bytes));
  // The lengths from 200 to 1199 go in random steps of 1 to 7, and the offsets 0 to 15 vary the
  // alignment. `ContinueCrc16` fed the CRC of a prefix plus the rest must equal the CRC of the
  // whole.
  for (std::size_t length = 200; length < 1200; length += 1 + random() % 7) {
    const std::size_t offset = random() % 16;
    const std::string_view piece = std::string_view(bytes).substr(offset, length);
    ASSERT_EQ(Crc16(piece), BitwiseCrc16(piece)) << length << "@" << offset;
    const std::size_t cut = random() % length;
    EXPECT_EQ(ContinueCrc16(Crc16(piece.substr(0, cut)), piece.substr(cut)), BitwiseCrc16(piece))
        << length << " cut at " << cut;
  }
}

TEST(FrameCodecTest, BodyCarriesTheCrcElementAndEncryptsToWholeBlocks) {
  const std::string twelve = RequestWithCrcDigits(12, 4);
  const std::string seventeen = RequestWithCrcDigits(17, 4);
  // A 4-digit CRC makes the element 5 + 4 + 6 = 15 bytes, so 12 bytes become 27 and 17 bytes
  // become 32.
  EXPECT_EQ(AppendCrc(twelve), twelve + "<crc>" + std::to_string(Crc16(twelve)) + "</crc>");
  EXPECT_EQ(AppendCrc(twelve).size(), 27U);
  EXPECT_EQ(AppendCrc(seventeen).size(), 32U);

  struct Case {
    std::string request;
    std::size_t cipher_size;
  };
  // 27 bytes pad to 2 blocks (32 bytes). 32 bytes, already whole blocks, still gain a padding
  // block (48 bytes).
  for (const Case& c : {Case{twelve, 32}, Case{seventeen, 48}}) {
    std::string frame;
    std::string reason;
    ASSERT_TRUE(BuildRequestFrame(c.request, "", GetFrameSeed(), GetFrameSeed(), frame, reason));
    EXPECT_EQ(frame.size(), kRequestHeaderBuiltin.size() + c.cipher_size + kEndMarker.size());
  }
}

TEST(FrameCodecTest, UserMarkerDropsBlanksUpperCasesAndReverses) {
  // "ad min" loses its blank, becomes "ADMIN" and is reversed to "NIMDA".
  EXPECT_EQ(MakeUserMarker("ad min"), "NIMDA");
  EXPECT_EQ(MakeUserMarker(" a b "), "BA");
  EXPECT_EQ(MakeUserMarker(""), "");
  // A double-byte character keeps its byte order; its trail byte is not upper-cased.
  EXPECT_EQ(MakeUserMarker("张 ab"), "BA张");
  // 0x81 leads a character, so its trail byte 0x61 stays lowercase and the pair moves as one unit.
  EXPECT_EQ(MakeUserMarker("x\x81\x61"), "\x81\x61X");
}

// With the built-in seed the frame is "KCR" followed by the cipher. With any other seed it is
// "KCK", the user marker and "|" (9 bytes for "NIMDA") before the cipher.
TEST(FrameCodecTest, HeaderIsKcrExactlyWhenTheSeedIsTheBuiltInOne) {
  const std::string builtin = GetFrameSeed();
  ASSERT_EQ(builtin.size(), 7U);
  std::string frame;
  std::string reason;

  ASSERT_TRUE(BuildRequestFrame("<cmd>1</cmd>", "ad min", builtin, builtin, frame, reason));
  EXPECT_EQ(frame.substr(0, 3), "KCR");
  EXPECT_EQ(frame.substr(3, 5), Encrypt(AppendCrc("<cmd>1</cmd>"), builtin).substr(0, 5));
  EXPECT_TRUE(frame.ends_with(kEndMarker));

  ASSERT_TRUE(BuildRequestFrame("<cmd>2</cmd>", "ad min", kConnectionKey, builtin, frame, reason));
  EXPECT_EQ(frame.substr(0, 9), "KCKNIMDA|");
  EXPECT_EQ(frame.substr(9, frame.size() - 9 - kEndMarker.size()),
            Encrypt(AppendCrc("<cmd>2</cmd>"), kConnectionKey));

  // One character more or less is another seed.
  ASSERT_TRUE(BuildRequestFrame("x", "u", builtin + " ", builtin, frame, reason));
  EXPECT_EQ(frame.substr(0, 3), "KCK");
}

TEST(FrameCodecTest, RequestFrameSplitsBackIntoItsPieces) {
  std::string frame;
  std::string reason;
  ASSERT_TRUE(
      BuildRequestFrame("<cmd>8</cmd>", "ad min", kConnectionKey, GetFrameSeed(), frame, reason));
  RequestFrame pieces;
  ASSERT_TRUE(SplitRequestFrame(frame, pieces));
  EXPECT_TRUE(pieces.keyed);
  EXPECT_EQ(pieces.user_marker, "NIMDA");
  std::string text;
  std::string error;
  ASSERT_TRUE(OpenFrameBody(pieces.cipher, kConnectionKey, text, error)) << error;
  EXPECT_EQ(text, "<cmd>8</cmd>");

  // An unknown header and a "KCK" frame without a "|" after the marker are refused. A "KCR" frame
  // is unkeyed, and everything after its header is the cipher.
  EXPECT_FALSE(SplitRequestFrame("KSK0123456789abcdef", pieces));
  EXPECT_FALSE(SplitRequestFrame("KCKNIMDA0123456789abcdef", pieces));
  ASSERT_TRUE(SplitRequestFrame("KCR0123456789abcdef", pieces));
  EXPECT_FALSE(pieces.keyed);
  EXPECT_EQ(pieces.cipher, "0123456789abcdef");
}

TEST(FrameCodecTest, ReplyBodyIsCheckedWhereverItsCrcStands) {
  const std::string body = "<ok><ip>1.2.3.4</ip><data>正常</data>";
  const std::string crc = std::to_string(Crc16(body));
  const std::string element = "<crc>" + crc + "</crc>";
  const std::string with_other = body + "<crc>1</crc>";
  struct Case {
    std::string plain;
    // The element can stand anywhere, its value is parsed the way atoi parses it and the text ends
    // at the first NUL. In the `with_other` case only exact copies of the first element go, so
    // "<crc>1</crc>" stays part of the checked text.
    std::string text;  // empty: refused with "数据校验错误"
  };
  const Case cases[] = {
      {body + element, body},
      {element + body, body},
      {"<ok><ip>1.2.3.4</ip>" + element + "<data>正常</data>", body},
      {element + body + element, body},  // every copy of the element goes
      {"<crc>" + std::to_string(Crc16(with_other)) + "</crc>" + with_other, with_other},
      {body + "<crc> " + crc + "x</crc>", body},  // the value is read as atoi reads it
      {body + element + std::string(1, '\0') + "tail", body},
      {body + "<crc>" + std::to_string((Crc16(body) + 1) % 65536) + "</crc>", ""},
      {body, ""},
      // Behind a lead byte "<" is the second half of a character, not a tag.
      {"<ok>\xB0" + element, ""},
  };
  for (const Case& c : cases) {
    std::string text;
    std::string error;
    EXPECT_EQ(OpenFrameBody(Encrypt(c.plain, kConnectionKey), kConnectionKey, text, error),
              !c.text.empty())
        << c.plain;
    EXPECT_EQ(text, c.text);
    // The error is empty on success and a fixed text on a CRC mismatch.
    EXPECT_EQ(error, c.text.empty() ? "数据校验错误" : "");
  }
}

TEST(FrameCodecTest, BodyWithoutCrcElementPassesOnlyWhenItsCrcIsZero) {
  // Appending a CRC's own bytes brings the CRC of the whole to zero.
  std::string body = "<ok>zero";
  const std::uint16_t crc = Crc16(body);
  // Appending the CRC's high and then low byte drives the CRC of the whole to zero.
  body.push_back(static_cast<char>(crc >> 8));
  body.push_back(static_cast<char>(crc & 0xFF));
  // With no element the value reads as 0, so the check passes only on this zero CRC.
  ASSERT_EQ(Crc16(body), 0);
  // The body must contain no NUL, because the reader cuts the text there.
  ASSERT_EQ(body.find('\0'), std::string::npos);
  std::string text;
  std::string error;
  EXPECT_TRUE(OpenFrameBody(Encrypt(body, kConnectionKey), kConnectionKey, text, error));
  EXPECT_EQ(text, body);
}

TEST(FrameCodecTest, ReplyFrameOpensOnlyUnderItsOwnKey) {
  const std::string frame = BuildReplyFrame("<ok><softver>4.0</softver>", kConnectionKey);
  ASSERT_TRUE(frame.starts_with(kReplyHeader));
  ASSERT_TRUE(frame.ends_with(kEndMarker));
  // The header is 3 bytes and the cipher lies between it and the end marker.
  const std::string_view cipher =
      std::string_view(frame).substr(3, frame.size() - 3 - kEndMarker.size());
  std::string text;
  std::string error;
  ASSERT_TRUE(OpenFrameBody(cipher, kConnectionKey, text, error));
  EXPECT_EQ(text, "<ok><softver>4.0</softver>");

  EXPECT_FALSE(OpenFrameBody(cipher, "another key", text, error));
  // A wrong key fails either in decryption (bad padding) or in the CRC check on garbage text,
  // depending on the bytes.
  EXPECT_TRUE(error.starts_with("数据解密失败：") || error == "数据校验错误") << error;
  // 20 bytes are not whole blocks, so decryption itself fails and its reason follows the fixed
  // prefix.
  EXPECT_FALSE(OpenFrameBody(cipher.substr(0, 20), kConnectionKey, text, error));
  EXPECT_EQ(error, "数据解密失败：aes_encrypt_with_known_key failed!!");
}

// The reading of a decrypted reply spelled out with the text helpers: the first CRC
// element's value, every copy of that element removed, the rest checked against it.
bool ReadLikeTheTextHelpers(std::string plain, std::string& text) {
  if (const std::size_t zero = plain.find('\0'); zero != std::string::npos) {
    plain.resize(zero);
  }
  const std::string value = GetTagValue(plain, "<crc>", "</crc>");
  text = RemoveAllText(plain, "<crc>" + value + "</crc>");
  // An empty or missing value reads as 0.
  return Crc16(text) == ReadDecimalLikeAtoi(value);
}

TEST(FrameCodecTest, CrcElementIsReadAsTheTextHelpersReadIt) {
  // Runs of lead-range bytes before a "<crc>" decide whether it starts a character.
  static constexpr char kAlphabet[] = {'a', '1', '<', '/', '\xB0', '\xA1', '\xFE', '\x81'};
  std::mt19937 random(11);
  // Each round joins up to four runs of tag characters and lead-range bytes. Between runs sits a
  // CRC element holding either the correct CRC of the text so far or a random digit, so both
  // acceptance and refusal occur.
  for (int round = 0; round < 3000; ++round) {
    std::string plain;
    const int parts = static_cast<int>(random() % 4);
    for (int part = 0; part <= parts; ++part) {
      const std::size_t length = random() % 6;
      for (std::size_t i = 0; i < length; ++i) {
        plain.push_back(kAlphabet[random() % sizeof kAlphabet]);
      }
      if (part < parts) {
        const std::string head = plain;
        plain +=
            "<crc>" + std::to_string(random() % 2 == 0 ? Crc16(head) : random() % 9) + "</crc>";
      }
    }
    if (plain.empty()) {
      continue;  // nothing to encrypt
    }
    std::string expected;
    const bool opens = ReadLikeTheTextHelpers(plain, expected);
    std::string text;
    std::string error;
    // The codec must agree with the model on acceptance and produce the same text.
    ASSERT_EQ(OpenFrameBody(Encrypt(plain, kConnectionKey), kConnectionKey, text, error), opens)
        << plain;
    EXPECT_EQ(text, opens ? expected : "") << plain;
  }
}

TEST(FrameCodecTest, ReplyFrameOfPiecesIsTheFrameOfTheirJoinedText) {
  const std::string log(300000, 'L');
  const struct {
    std::vector<std::string_view> pieces;
  } kCases[] = {
      {{"<ok>"}},
      {{"", ""}},
      {{"<ok><type>full</type><data>", log, "</data>"}},
      {{"<ok><type>full</type><data>", "", "</data>"}},
  };
  for (const auto& c : kCases) {
    std::string joined;
    for (const std::string_view piece : c.pieces) {
      joined.append(piece);
    }
    std::string frame;
    ASSERT_TRUE(WriteReplyFrame(c.pieces, kConnectionKey, [&frame](std::string_view bytes) {
      frame.append(bytes);
      return true;
    }));
    // The 300000-byte log tests the path where one piece is much larger than the rest; empty
    // pieces must change nothing.
    EXPECT_TRUE(frame == BuildReplyFrame(joined, kConnectionKey)) << joined.size();
  }
  const std::string_view pieces[] = {"<ok>", log};
  int calls = 0;
  EXPECT_FALSE(
      WriteReplyFrame(pieces, kConnectionKey, [&calls](std::string_view) { return ++calls < 2; }));
  EXPECT_EQ(calls, 2) << "nothing more after a refused slice";
}

TEST(FrameCodecTest, BodyOpensInPlaceBehindItsHeader) {
  const std::string body = "<ok><data>" + std::string(70000, 'x') + "正常</data>";
  std::string frame = BuildReplyFrame(body, kConnectionKey);
  // The end marker is removed first; the call is given only the header size and the cipher.
  frame.resize(frame.size() - kEndMarker.size());
  std::string error = "stale";
  ASSERT_TRUE(OpenFrameBodyInPlace(frame, kReplyHeader.size(), kConnectionKey, error));
  // On success the buffer holds only the body, with header and CRC element gone, and the error is
  // cleared.
  EXPECT_TRUE(frame == body);
  EXPECT_EQ(error, "");

  std::string wrong = BuildReplyFrame(body, "another key");
  wrong.resize(wrong.size() - kEndMarker.size());
  EXPECT_FALSE(OpenFrameBodyInPlace(wrong, kReplyHeader.size(), kConnectionKey, error));
  // Under the wrong key the buffer is emptied and the error is set.
  EXPECT_EQ(wrong, "");
  EXPECT_TRUE(error.starts_with("数据解密失败：") || error == "数据校验错误") << error;
}

}  // namespace
}  // namespace krv
