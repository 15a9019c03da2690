// The usable lines of one day's log file, held in one buffer so that a day of a million
// lines is read and searched without a string per line.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace krv {

class DayLines {
 public:
  // Reads the file whole; lines shorter than 4 bytes and lines that contain "#" (the
  // header lines among them) are left out. False, with no lines, when it can't be read.
  bool Load(const std::string& path);
  // Takes the text as if read from a file (lines end with "\n").
  void Assign(std::string text);
  void Clear();

  std::size_t size() const { return spans_.size(); }
  bool empty() const { return spans_.empty(); }
  std::string_view line(std::size_t index) const;

  // Whether the lower-cased line contains needle, which must be lower-case already.
  // A match never begins on the second byte of a double-byte character. An empty
  // needle is contained in every line.
  bool LineContains(std::size_t index, std::string_view lowered_needle) const;
  // The indices of every line LineContains would accept, in file order.
  std::vector<std::size_t> FindLines(std::string_view lowered_needle) const;

 private:
  struct Span {
    std::size_t begin;
    std::size_t length;
  };

  void IndexLines();
  bool StartsCharacter(const Span& span, std::size_t position) const;

  std::string text_;
  std::vector<Span> spans_;
  // Holds the lowered copy of the line LineContains looks at; kept so that a scan over
  // many lines allocates nothing.
  mutable std::string lowered_line_;
};

}  // namespace krv
