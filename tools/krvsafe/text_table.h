// Terminal output: every text of the client is GBK, the terminal speaks UTF-8, and
// columns line up by what a terminal shows, where a CJK character takes two cells.
#pragma once

#include <iosfwd>
#include <string>
#include <string_view>
#include <vector>

namespace krv::cli {

// Servers supply much of what is shown (notes, versions, addresses, log and
// notification lines, error texts), so nothing reaches the terminal raw: every control
// character (C0, DEL and C1) becomes kUnsafeMark, which also breaks up any escape
// sequence. keep_line_breaks keeps LF (and turns CR LF into LF) for messages made of
// several lines; a row never keeps one.
inline constexpr std::string_view kUnsafeMark = "\xEF\xBF\xBD";  // U+FFFD in UTF-8
std::string MakeTerminalSafe(std::string_view utf8, bool keep_line_breaks);

// Writes a GBK text, which may span lines, as terminal-safe UTF-8.
void Print(std::ostream& out, std::string_view gbk);
// Print, followed by a line end.
void PrintLine(std::ostream& out, std::string_view gbk);
// One row of output: the text as one line (no line break of its own survives),
// followed by a line end.
void PrintRow(std::ostream& out, std::string_view gbk);

// The terminal cells a UTF-8 text takes: wide East Asian characters count two, every
// other character one.
int MeasureDisplayWidth(std::string_view utf8);

// Rows of GBK cells under a header, written as plain columns: blanks around a cell are
// dropped, every column but the last is padded to its widest cell plus two blanks.
class TextTable {
 public:
  explicit TextTable(std::vector<std::string> header);
  void AddRow(std::vector<std::string> cells);
  bool empty() const { return rows_.empty(); }
  void Write(std::ostream& out) const;

 private:
  std::vector<std::vector<std::string>> rows_;  // UTF-8, header first
};

}  // namespace krv::cli
