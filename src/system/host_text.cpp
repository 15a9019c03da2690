/*
 * Parses IPv4 addresses out of text in three ways, from strict to loose. ClassifyIPv4 checks a
 * whole text and sorts it by prefix. ExtractHost strips web schemes and keeps either such an
 * address or a dotted host name. NormalizeIPv4Text scans for the first embedded address and
 * rewrites it without leading zeros; it uses its own ReadOctet, which also caps runs at three
 * digits.
 */
#include "system/host_text.h"

#include "foundation/text.h"

namespace krv {
namespace {

bool IsDigit(char c) {
  return c >= '0' && c <= '9';
}

bool IsDecimalBelow256(std::string_view part) {
  if (part.empty()) return false;
  int value = 0;
  for (const char c : part) {
    if (!IsDigit(c)) return false;
    value = value * 10 + (c - '0');
    // The value is checked after each digit, so a long run such as 99999999999 stops before int
    // could overflow; leading zeros pass, and "007" is 7.
    if (value > 255) return false;
  }
  return true;
}

}  // namespace

int ClassifyIPv4(std::string_view text) {
  int parts = 0;
  std::string_view rest = text;
  for (;;) {
    const std::size_t dot = rest.find('.');
    if (!IsDecimalBelow256(rest.substr(0, dot))) return 0;
    ++parts;
    if (dot == std::string_view::npos) break;
    rest.remove_prefix(dot + 1);
  }
  if (parts != 4) return 0;
  if (text.starts_with("192.168.")) return 2;
  // The prefix test is on the text as written, so "172.0016.1.1" passes the digit check but is
  // classified as 1.
  if (text.starts_with("172.16.") || text.starts_with("172.016.")) return 3;
  if (text.starts_with("10.") || text.starts_with("010.")) return 4;
  return 1;
}

std::string ExtractHost(std::string_view text) {
  const std::string bare = RemoveAllText(RemoveAllText(text, "http://"), "https://");
  if (ClassifyIPv4(bare) > 0) return bare;
  const std::string host = bare.substr(0, bare.find_first_of("/\r\n \t:"));
  return host.size() > 3 && host.find('.') != std::string::npos ? host : std::string();
}

}  // namespace krv

namespace krv {
namespace {

// Reads one run of digits at pos; its value, or -1 when the run is empty, longer than
// three digits or above 255.
int ReadOctet(std::string_view text, std::size_t& pos) {
  const std::size_t start = pos;
  int value = 0;
  while (pos < text.size() && text[pos] >= '0' && text[pos] <= '9') {
    value = value * 10 + (text[pos] - '0');
    ++pos;
    if (pos - start > 3) return -1;
  }
  return (pos == start || value > 255) ? -1 : value;
}

}  // namespace

std::string NormalizeIPv4Text(std::string_view text) {
  const std::string compact = RemoveAllText(text, " ");
  if (compact.find('.') == std::string::npos) return {};
  const std::string_view view = compact;
  for (std::size_t start = 0; start < view.size(); ++start) {
    const bool run_begins = view[start] >= '0' && view[start] <= '9' &&
                            (start == 0 || view[start - 1] < '0' || view[start - 1] > '9');
    if (!run_begins) continue;
    std::size_t pos = start;
    int octets[4] = {};
    bool found = true;
    for (int i = 0; i < 4 && found; ++i) {
      if (i > 0) {
        found = pos < view.size() && view[pos] == '.';
        ++pos;
      }
      if (found) octets[i] = ReadOctet(view, pos);
      found = found && octets[i] >= 0;
    }
    if (found) {
      return std::to_string(octets[0]) + "." + std::to_string(octets[1]) + "." +
             std::to_string(octets[2]) + "." + std::to_string(octets[3]);
    }
  }
  return {};
}

}  // namespace krv
