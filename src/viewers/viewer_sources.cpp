/*
 * Builds the server entries of the viewers' boxes from the configured binding records and the
 * per-address notes in the settings ini file. It also splits an entry text back into its address
 * and note, using the full-width brackets as delimiters.
 */
#include "viewers/viewer_sources.h"

#include "foundation/markup.h"
#include "foundation/text.h"
#include "storage/configuration.h"
#include "storage/server_records.h"
#include "system/ini_reader.h"

namespace krv {
namespace {

constexpr std::string_view kNoteOpen = "（";
constexpr std::string_view kNoteClose = "）";

}  // namespace

std::vector<ServerEntry> ListServerEntries() {
  std::vector<ServerEntry> entries;
  const CIniReader ini(GetSettingsIniPath());
  for (const std::string& record : SplitServerList(GetServerList())) {
    ServerEntry entry;
    entry.address = GetTagValue(record, "<ip>", "</ip>");
    // Records without an <ip> tag produce no entry, so positions in the result need not match
    // positions in the server list.
    if (entry.address.empty()) {
      continue;
    }
    entry.note = TrimBlanks(ini.GetServerNote(entry.address));
    entry.text = entry.note.empty() ? entry.address
                                    : entry.address + std::string(kNoteOpen) + entry.note +
                                          std::string(kNoteClose);
    entries.push_back(std::move(entry));
  }
  return entries;
}

std::string TakeEntryAddress(std::string_view text) {
  return TextBefore(text, kNoteOpen);
}

std::string TakeEntryNote(std::string_view text) {
  const std::size_t open = FindText(text, kNoteOpen);
  if (open == std::string::npos) {
    return {};
  }
  // The note starts after the full byte length of the opening bracket, since that bracket is a
  // multi-byte character.
  const std::string_view rest = text.substr(open + kNoteOpen.size());
  return TextBefore(rest, kNoteClose);
}

}  // namespace krv
