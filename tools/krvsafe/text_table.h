// Terminal output: every text of the client is GBK, the terminal speaks UTF-8, and
// columns line up by what a terminal shows, where a CJK character takes two cells.
#pragma once

#include <iosfwd>
#include <string>
#include <string_view>
#include <vector>

namespace krv::cli {

// Writes a GBK text as UTF-8.
void Print(std::ostream& out, std::string_view gbk);
// Print, followed by a line end.
void PrintLine(std::ostream& out, std::string_view gbk);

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
