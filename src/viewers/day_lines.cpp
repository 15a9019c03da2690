#include "viewers/day_lines.h"

#include <cstring>
#include <utility>

#include "foundation/files.h"
#include "foundation/text.h"

namespace krv {
namespace {

constexpr std::size_t kShortestLine = 4;

// Lowers A-Z byte by byte, as the keyword is lowered: both sides change alike, so a
// double-byte character whose second byte looks like a capital still compares equal.
void LowerBytes(const std::string& from, std::string& to) {
  to.resize(from.size());
  const auto* in = reinterpret_cast<const unsigned char*>(from.data());
  auto* out = reinterpret_cast<unsigned char*>(to.data());
  for (std::size_t i = 0; i < from.size(); ++i) {
    const unsigned char c = in[i];
    out[i] = static_cast<unsigned char>(c + ((static_cast<unsigned char>(c - 'A') < 26) << 5));
  }
}

const char* FindBytes(const char* from, const char* end, std::string_view needle) {
  const void* found =
      memmem(from, static_cast<std::size_t>(end - from), needle.data(), needle.size());
  return static_cast<const char*>(found);
}

}  // namespace

bool DayLines::Load(const std::string& path) {
  Clear();
  std::string text;
  if (!ReadTextFile(path, text)) {
    return false;
  }
  Assign(std::move(text));
  return true;
}

void DayLines::Assign(std::string text) {
  Clear();
  text_ = std::move(text);
  IndexLines();
}

void DayLines::Clear() {
  text_.clear();
  lowered_.clear();
  lowered_ready_ = false;
  spans_.clear();
}

std::string_view DayLines::line(std::size_t index) const {
  const Span& span = spans_[index];
  return std::string_view(text_).substr(span.begin, span.length);
}

void DayLines::IndexLines() {
  const char* const base = text_.data();
  const char* const end = base + text_.size();
  const char* piece = base;
  while (piece < end) {
    const void* found = std::memchr(piece, '\n', static_cast<std::size_t>(end - piece));
    const char* piece_end = found ? static_cast<const char*>(found) : end;
    const auto length = static_cast<std::size_t>(piece_end - piece);
    // '#' and '\n' are never the second byte of a double-byte character, so a plain
    // byte search finds exactly what a character-aware one would.
    if (length >= kShortestLine && std::memchr(piece, '#', length) == nullptr) {
      spans_.push_back(Span{static_cast<std::size_t>(piece - base), length});
    }
    piece = piece_end + 1;
  }
}

const std::string& DayLines::Lowered() const {
  if (!lowered_ready_) {
    LowerBytes(text_, lowered_);
    lowered_ready_ = true;
  }
  return lowered_;
}

// A line begins on a character boundary, and so does every position behind a byte that
// can't lead a double-byte character. Behind a run of k bytes that can, the run pairs
// up from its start, so the position begins a character exactly when k is even.
bool DayLines::StartsCharacter(const Span& span, std::size_t position) const {
  std::size_t run = 0;
  while (position - run > span.begin && IsLeadByte(text_[position - run - 1])) {
    ++run;
  }
  return run % 2 == 0;
}

bool DayLines::LineContains(std::size_t index, std::string_view lowered_needle) const {
  if (lowered_needle.empty()) {
    return true;
  }
  const Span& span = spans_[index];
  const char* const base = Lowered().data();
  const char* const end = base + span.begin + span.length;
  const char* from = base + span.begin;
  while (const char* hit = FindBytes(from, end, lowered_needle)) {
    if (StartsCharacter(span, static_cast<std::size_t>(hit - base))) {
      return true;
    }
    from = hit + 1;
  }
  return false;
}

std::vector<std::size_t> DayLines::FindLines(std::string_view lowered_needle) const {
  std::vector<std::size_t> found;
  if (lowered_needle.empty()) {
    found.resize(spans_.size());
    for (std::size_t i = 0; i < found.size(); ++i) {
      found[i] = i;
    }
    return found;
  }
  if (spans_.empty()) {
    return found;
  }
  // One search over the whole text rather than one per line: a rare keyword skips
  // whole stretches of lines at the speed of the byte search.
  const char* const base = Lowered().data();
  const char* const end = base + spans_.back().begin + spans_.back().length;
  std::size_t index = 0;
  const char* from = base + spans_.front().begin;
  while (index < spans_.size()) {
    const char* hit = FindBytes(from, end, lowered_needle);
    if (hit == nullptr) {
      break;
    }
    const auto position = static_cast<std::size_t>(hit - base);
    const std::size_t match_end = position + lowered_needle.size();
    while (index < spans_.size() && spans_[index].begin + spans_[index].length < match_end) {
      ++index;
    }
    if (index == spans_.size()) {
      break;
    }
    const Span& span = spans_[index];
    if (position < span.begin) {
      // The match lies in a left-out piece or runs across a line end.
      from = base + span.begin;
    } else if (StartsCharacter(span, position)) {
      found.push_back(index);
      ++index;
      if (index < spans_.size()) {
        from = base + spans_[index].begin;
      }
    } else {
      from = hit + 1;
    }
  }
  return found;
}

}  // namespace krv
