/*
 * Implements the GBK-aware byte-string helpers. TextFinder does the searching: memmem finds byte
 * matches, and a match counts only when a forward-moving cursor lands exactly on it, stepping two
 * bytes over each lead byte. FindText, ReplaceAllText and SplitPieces each drive one finder from
 * left to right through a text. The other helpers walk characters the same way or work on single
 * bytes.
 */
#include "foundation/text.h"

#include <algorithm>
#include <cstring>

namespace krv {

TextFinder::TextFinder(std::string_view text, std::string_view needle, std::size_t start)
    : text_(text), needle_(needle), boundary_(start) {}

std::size_t TextFinder::Next(std::size_t from) {
  // An empty needle, or one longer than the text, is never found; this check also keeps
  // text_.size() - needle_.size() from wrapping below zero.
  if (needle_.empty() || needle_.size() > text_.size()) {
    return std::string::npos;
  }
  std::size_t pos = from;
  while (pos <= text_.size() - needle_.size()) {
    // memmem is linear in the text (two-way algorithm), unlike a naive search.
    const void* hit =
        memmem(text_.data() + pos, text_.size() - pos, needle_.data(), needle_.size());
    if (hit == nullptr) {
      return std::string::npos;
    }
    const auto candidate = static_cast<std::size_t>(static_cast<const char*>(hit) - text_.data());
    while (boundary_ < candidate) {
      // A lead byte in the last position counts alone, so the cursor never steps past the end.
      const bool pair = IsLeadByte(text_[boundary_]) && boundary_ + 1 < text_.size();
      boundary_ += pair ? 2 : 1;
    }
    // Example: in the bytes 0xB0 0x41, the needle "A" matches at 1, but the cursor steps from 0 to
    // 2 over the lead byte, so the search resumes at 2 and returns npos.
    if (boundary_ == candidate) {
      return candidate;
    }
    // The candidate is the second byte of a double-byte character.
    pos = candidate + 1;
  }
  return std::string::npos;
}

std::size_t FindText(std::string_view text, std::string_view needle, std::size_t from) {
  if (from > text.size()) {
    return std::string::npos;
  }
  return TextFinder(text, needle, from).Next(from);
}

std::size_t FindTextPos(std::string_view text, std::string_view needle) {
  const std::size_t pos = FindText(text, needle);
  // "abc" and "b" give 2; absence gives 0, which no match can give.
  return pos == std::string::npos ? 0 : pos + 1;
}

std::string ReplaceAllText(std::string_view text, std::string_view from, std::string_view to) {
  if (from.empty()) {
    return std::string(text);
  }
  std::string result;
  result.reserve(text.size());
  TextFinder finder(text, from);
  std::size_t done = 0;
  for (std::size_t hit = finder.Next(0); hit != std::string::npos; hit = finder.Next(done)) {
    result.append(text.substr(done, hit - done));
    result.append(to);
    // Searching resumes after the replaced bytes, so matches never overlap: replacing "aa" by "b"
    // in "aaa" gives "ba".
    done = hit + from.size();
  }
  result.append(text.substr(done));
  return result;
}

std::string RemoveAllText(std::string_view text, std::string_view needle) {
  return ReplaceAllText(text, needle, {});
}

namespace {

int SplitPieces(std::string_view text, std::string_view separator, TextList& out, bool clear_first,
                int min_length, std::string_view excluded) {
  if (clear_first) {
    out.clear();
  }
  // A negative min_length keeps pieces of any length, empty ones included.
  if (min_length == 0) {
    min_length = 2;
  }
  int added = 0;
  const auto add = [&](std::string_view piece, bool long_enough) {
    if (!long_enough || (!excluded.empty() && FindText(piece, excluded) != std::string::npos)) {
      return;
    }
    out.emplace_back(piece);
    ++added;
  };
  if (separator.empty()) {
    // With no separator the whole text is one piece, and the 2-byte minimum holds whatever
    // min_length says.
    add(text, text.size() >= 2);
    return added;
  }
  const auto long_enough = [min_length](std::string_view piece) {
    return min_length < 0 || piece.size() >= static_cast<std::size_t>(min_length);
  };
  TextFinder finder(text, separator);
  std::size_t start = 0;
  for (std::size_t hit = finder.Next(0); hit != std::string::npos; hit = finder.Next(start)) {
    const std::string_view piece = text.substr(start, hit - start);
    // Splitting "ab,,c,def" on "," with min_length 0 yields "ab", "", "c" and "def" but adds only
    // "ab" and "def", returning 2.
    add(piece, long_enough(piece));
    start = hit + separator.size();
  }
  const std::string_view rest = text.substr(start);
  add(rest, long_enough(rest));
  return added;
}

}  // namespace

int SplitText(std::string_view text, std::string_view separator, TextList& out, bool clear_first,
              int min_length) {
  return SplitPieces(text, separator, out, clear_first, min_length, {});
}

int SplitTextExcluding(std::string_view text, std::string_view separator, TextList& out,
                       bool clear_first, int min_length, std::string_view excluded) {
  return SplitPieces(text, separator, out, clear_first, min_length, excluded);
}

void TrimToken(std::string_view token, std::string& text) {
  if (token.empty()) {
    return;
  }
  std::size_t lead = 0;
  while (text.compare(lead, token.size(), token) == 0) {
    lead += token.size();
  }
  text.erase(0, lead);

  // Trailing copies count only where they begin on a character boundary, so a token
  // never eats the second half of a double-byte character. Count the byte-equal copies
  // first, then confirm their starts in one forward pass.
  std::size_t copies = 0;
  while ((copies + 1) * token.size() <= text.size() &&
         text.compare(text.size() - (copies + 1) * token.size(), token.size(), token) == 0) {
    ++copies;
  }
  std::size_t keep = text.size();
  std::size_t boundary = 0;
  // j runs from the farthest copy to the last one, so the starts grow and the boundary cursor only
  // moves forward; with no copies the loop doesn't run.
  for (std::size_t j = copies; j >= 1; --j) {
    const std::size_t start = text.size() - j * token.size();
    while (boundary < start) {
      boundary += (IsLeadByte(text[boundary]) && boundary + 1 < text.size()) ? 2 : 1;
    }
    // Copies are removed from the end one at a time: a copy that doesn't start on a
    // boundary stops the removal of every copy before it.
    keep = boundary == start ? std::min(keep, start) : text.size();
  }
  // keep ends as the start of the run of aligned copies that reaches the end: for "x--" and the
  // token "-", both starts line up, keep is 1, and "x" remains.
  text.erase(keep);
}

std::string LeftBytes(std::string_view text, std::size_t n) {
  std::size_t taken = 0;
  while (taken < n && taken < text.size()) {
    // Any byte above 0x7F, not only a lead byte, takes the next one along; a last such byte pushes
    // taken past the size, which substr clamps. For "a" then 0xB0 0xA1 with n = 2, all three bytes
    // are returned.
    taken += static_cast<unsigned char>(text[taken]) > 0x7F ? 2 : 1;
  }
  return std::string(text.substr(0, taken));
}

std::string TextBefore(std::string_view text, std::string_view needle) {
  const std::size_t pos = FindText(text, needle);
  return std::string(pos == std::string::npos ? text : text.substr(0, pos));
}

void ToLowerText(std::string& text) {
  for (char& c : text) {
    // Each byte is checked alone, so the second byte of a double-byte character can change too.
    if (c >= 'A' && c <= 'Z') {
      c = static_cast<char>(c - 'A' + 'a');
    }
  }
}

std::string LowerAsciiLetters(std::string_view text) {
  std::string lowered(text);
  for (std::size_t i = 0; i < lowered.size(); ++i) {
    // A lead byte and the byte after it are skipped together.
    if (IsLeadByte(lowered[i])) {
      ++i;
    } else if (lowered[i] >= 'A' && lowered[i] <= 'Z') {
      lowered[i] = static_cast<char>(lowered[i] - 'A' + 'a');
    }
  }
  return lowered;
}

std::string TrimBlanks(std::string_view text) {
  constexpr std::string_view kBlanks = " \t\r\n";
  const std::size_t first = text.find_first_not_of(kBlanks);
  if (first == std::string_view::npos) {
    return {};
  }
  const std::size_t last = text.find_last_not_of(kBlanks);
  return std::string(text.substr(first, last - first + 1));
}

}  // namespace krv
