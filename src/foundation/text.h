// Byte-string helpers for GBK text. Positions and lengths count bytes; searches never
// match from the second byte of a double-byte character (lead bytes 0x81..0xFE).
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace krv {

using TextList = std::vector<std::string>;

// A GBK lead byte: it and the byte after it form one character.
inline bool IsLeadByte(char c) {
  const auto byte = static_cast<unsigned char>(c);
  return byte >= 0x81 && byte <= 0xFE;
}

// Finds successive occurrences of one needle in one text in a single forward pass: the
// character-boundary cursor only moves forward, so any number of searches over a text
// costs time linear in its length. Each call's from must be at or after start and at or
// after the previous call's from.
class TextFinder {
 public:
  // The text must outlive the finder. start must lie on a character boundary.
  TextFinder(std::string_view text, std::string_view needle, std::size_t start = 0);
  // Position of the next occurrence at or after from, or std::string::npos.
  std::size_t Next(std::size_t from);

 private:
  std::string_view text_;
  std::string_view needle_;
  std::size_t boundary_;
};

// Position of the first occurrence of needle at or after from (which must lie on a
// character boundary), or std::string::npos. An empty needle is never found.
std::size_t FindText(std::string_view text, std::string_view needle, std::size_t from = 0);

// 1-based position of the first occurrence, 0 when absent.
std::size_t FindTextPos(std::string_view text, std::string_view needle);

// Replaces every occurrence of from (left to right, no overlaps) by to.
std::string ReplaceAllText(std::string_view text, std::string_view from, std::string_view to);

// The text without any occurrence of needle.
std::string RemoveAllText(std::string_view text, std::string_view needle);

// Adds the pieces of text between separators whose length is at least min_length
// (0 means 2); returns the number added. An empty separator adds the whole text when it
// has at least 2 bytes.
int SplitText(std::string_view text, std::string_view separator, TextList& out, bool clear_first,
              int min_length);
// As SplitText, skipping pieces that contain excluded (when it is not empty).
int SplitTextExcluding(std::string_view text, std::string_view separator, TextList& out,
                       bool clear_first, int min_length, std::string_view excluded);

// Removes every leading and every trailing copy of token.
void TrimToken(std::string_view token, std::string& text);

// The first n bytes, never ending inside a double-byte character: a byte above 0x7F is
// taken together with the next one, so the result may be n + 1 bytes.
std::string LeftBytes(std::string_view text, std::size_t n);

// The part before the first occurrence of needle; the whole text when absent or when
// either is empty.
std::string TextBefore(std::string_view text, std::string_view needle);

// Lowers every byte as the C runtime's tolower does in the C locale.
void ToLowerText(std::string& text);

// The text with its ASCII letters lowered. Unlike ToLowerText, the second byte of a
// double-byte character is never touched, so Chinese text stays the same text.
std::string LowerAsciiLetters(std::string_view text);

// Removes leading and trailing blanks, tabs, CR and LF.
std::string TrimBlanks(std::string_view text);

// A random alphanumeric text (alphabet a-z A-Z 0-9 followed by extra), about 13 or more
// characters long.
std::string MakeRandomText(std::string_view extra = {});

}  // namespace krv
