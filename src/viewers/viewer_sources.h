// The server entries of the viewers' drop-down boxes: "address（note）" or the address.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace krv {

struct ServerEntry {
  std::string address;
  std::string note;  // the [SvNote] of the address in the settings ini file, trimmed
  std::string text;  // as the box shows it
};

// One entry per binding record with an address, in the order of the configuration.
std::vector<ServerEntry> ListServerEntries();

// The address of an entry text: the part before "（", or the whole text.
std::string TakeEntryAddress(std::string_view text);
// The note of an entry text: the part between "（" and "）", or empty without "（".
std::string TakeEntryNote(std::string_view text);

}  // namespace krv
