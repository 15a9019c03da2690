#include "krvsafe/text_table.h"

#include <algorithm>
#include <ostream>

#include "foundation/codec.h"
#include "foundation/text.h"

namespace krv::cli {
namespace {

constexpr int kColumnGap = 2;

// The code point of the UTF-8 sequence at text[i]; i moves past it. A broken sequence
// counts as one character.
char32_t NextCodePoint(std::string_view text, std::size_t& i) {
  const auto lead = static_cast<unsigned char>(text[i++]);
  int extra = lead >= 0xF0 ? 3 : lead >= 0xE0 ? 2 : lead >= 0xC0 ? 1 : 0;
  char32_t point = extra == 3   ? lead & 0x07
                   : extra == 2 ? lead & 0x0F
                   : extra == 1 ? lead & 0x1F
                                : lead;
  for (; extra > 0 && i < text.size(); --extra, ++i) {
    const auto next = static_cast<unsigned char>(text[i]);
    if ((next & 0xC0) != 0x80) break;
    point = (point << 6) | (next & 0x3F);
  }
  return point;
}

// The wide and full-width ranges of Unicode's East Asian Width property that Chinese
// text uses: Hangul Jamo, CJK radicals to Yi, Hangul syllables, compatibility
// ideographs, vertical and compatibility forms, full-width forms, and the
// supplementary ideographic planes.
bool IsWide(char32_t point) {
  return (point >= 0x1100 && point <= 0x115F) || (point >= 0x2E80 && point <= 0xA4CF) ||
         (point >= 0xAC00 && point <= 0xD7A3) || (point >= 0xF900 && point <= 0xFAFF) ||
         (point >= 0xFE30 && point <= 0xFE4F) || (point >= 0xFF00 && point <= 0xFF60) ||
         (point >= 0xFFE0 && point <= 0xFFE6) || (point >= 0x20000 && point <= 0x3FFFD);
}

}  // namespace

std::string MakeTerminalSafe(std::string_view utf8, bool keep_line_breaks) {
  std::string safe;
  safe.reserve(utf8.size());
  for (std::size_t i = 0; i < utf8.size(); ++i) {
    const auto byte = static_cast<unsigned char>(utf8[i]);
    if (keep_line_breaks && byte == '\r' && i + 1 < utf8.size() && utf8[i + 1] == '\n') {
      continue;
    }
    if (keep_line_breaks && byte == '\n') {
      safe += '\n';
    } else if (byte < 0x20 || byte == 0x7F) {
      safe += kUnsafeMark;
    } else if (byte == 0xC2 && i + 1 < utf8.size() &&
               static_cast<unsigned char>(utf8[i + 1]) >= 0x80 &&
               static_cast<unsigned char>(utf8[i + 1]) <= 0x9F) {
      // U+0080 to U+009F: the eight-bit controls, CSI and OSC among them.
      safe += kUnsafeMark;
      ++i;
    } else {
      safe += static_cast<char>(byte);
    }
  }
  return safe;
}

void Print(std::ostream& out, std::string_view gbk) {
  out << MakeTerminalSafe(GbkToUtf8(gbk), true);
}

void PrintLine(std::ostream& out, std::string_view gbk) {
  Print(out, gbk);
  out << '\n';
}

void PrintRow(std::ostream& out, std::string_view gbk) {
  out << MakeTerminalSafe(GbkToUtf8(gbk), false) << '\n';
}

int MeasureDisplayWidth(std::string_view utf8) {
  int width = 0;
  for (std::size_t i = 0; i < utf8.size();) {
    width += IsWide(NextCodePoint(utf8, i)) ? 2 : 1;
  }
  return width;
}

TextTable::TextTable(std::vector<std::string> header) {
  AddRow(std::move(header));
}

void TextTable::AddRow(std::vector<std::string> cells) {
  for (std::string& cell : cells) {
    cell = MakeTerminalSafe(GbkToUtf8(TrimBlanks(cell)), false);
  }
  rows_.push_back(std::move(cells));
}

void TextTable::Write(std::ostream& out) const {
  std::vector<int> widths;
  for (const auto& row : rows_) {
    widths.resize(std::max(widths.size(), row.size()), 0);
    for (std::size_t column = 0; column < row.size(); ++column) {
      widths[column] = std::max(widths[column], MeasureDisplayWidth(row[column]));
    }
  }
  for (const auto& row : rows_) {
    std::string line;
    for (std::size_t column = 0; column < row.size(); ++column) {
      line += row[column];
      if (column + 1 < row.size()) {
        const int pad = widths[column] - MeasureDisplayWidth(row[column]) + kColumnGap;
        line.append(static_cast<std::size_t>(pad), ' ');
      }
    }
    // A row whose last cells are empty ends without padding.
    line.erase(line.find_last_not_of(' ') + 1);
    out << line << '\n';
  }
}

}  // namespace krv::cli
