#include "viewers/day_lines.h"

#include <algorithm>
#include <cstring>
#include <utility>

#include "foundation/files.h"
#include "foundation/text.h"

namespace krv {
namespace {

constexpr std::size_t kShortestLine = 4;
// Text is lowered and searched in windows of this size: each window is searched while it
// is still in the processor's cache, so the day's text crosses the memory bus once.
constexpr std::size_t kWindowSize = 64 * 1024;

// Lowers A-Z byte by byte, as the keyword is lowered: both sides change alike, so a
// double-byte character whose second byte looks like a capital still compares equal.
void LowerBytes(const char* from, std::size_t size, char* to) {
  const auto* in = reinterpret_cast<const unsigned char*>(from);
  auto* out = reinterpret_cast<unsigned char*>(to);
  for (std::size_t i = 0; i < size; ++i) {
    const unsigned char c = in[i];
    out[i] = static_cast<unsigned char>(c + ((static_cast<unsigned char>(c - 'A') < 26) << 5));
  }
}

const char* FindBytes(const char* from, std::size_t size, std::string_view needle) {
  return static_cast<const char*>(memmem(from, size, needle.data(), needle.size()));
}

// Finds a lower-case needle in the lowered form of text[0, end) front to back, lowering
// one window at a time. Windows overlap by the needle's length, so no match is missed.
class LoweredSearch {
 public:
  LoweredSearch(std::string_view text, std::size_t end, std::string_view needle)
      : text_(text), end_(end), needle_(needle), span_(std::max(kWindowSize, 2 * needle.size())) {
    window_.resize(span_);
  }

  // Position of the first match at or after from, or std::string::npos.
  std::size_t Find(std::size_t from) {
    while (from + needle_.size() <= end_) {
      if (from < begin_ || from + needle_.size() > limit_) {
        Fill(from);
      }
      const char* hit = FindBytes(window_.data() + (from - begin_), limit_ - from, needle_);
      if (hit != nullptr) {
        return begin_ + static_cast<std::size_t>(hit - window_.data());
      }
      if (limit_ == end_) {
        break;
      }
      from = limit_ - needle_.size() + 1;
    }
    return std::string::npos;
  }

 private:
  void Fill(std::size_t from) {
    begin_ = from;
    limit_ = std::min(end_, from + span_);
    LowerBytes(text_.data() + begin_, limit_ - begin_, window_.data());
  }

  std::string_view text_;
  std::size_t end_;
  std::string_view needle_;
  std::size_t span_;
  std::string window_;
  std::size_t begin_ = 0;
  std::size_t limit_ = 0;
};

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
  lowered_line_.resize(span.length);
  LowerBytes(text_.data() + span.begin, span.length, lowered_line_.data());
  std::size_t from = 0;
  while (const char* hit =
             FindBytes(lowered_line_.data() + from, span.length - from, lowered_needle)) {
    const auto offset = static_cast<std::size_t>(hit - lowered_line_.data());
    if (StartsCharacter(span, span.begin + offset)) {
      return true;
    }
    from = offset + 1;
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
  // Room for every line up front: growing a vector of a million indices step by step
  // copies it again and again, and on a worker thread each new block is fresh memory.
  // Pages that no hit reaches are never touched.
  found.reserve(spans_.size());
  // One search over the whole text rather than one per line: a rare keyword skips
  // whole stretches of lines at the speed of the byte search.
  LoweredSearch search(text_, spans_.back().begin + spans_.back().length, lowered_needle);
  std::size_t index = 0;
  std::size_t from = spans_.front().begin;
  while (index < spans_.size()) {
    const std::size_t position = search.Find(from);
    if (position == std::string::npos) {
      break;
    }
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
      from = span.begin;
    } else if (StartsCharacter(span, position)) {
      found.push_back(index);
      ++index;
      if (index < spans_.size()) {
        from = spans_[index].begin;
      }
    } else {
      from = position + 1;
    }
  }
  return found;
}

}  // namespace krv
