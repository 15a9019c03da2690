/*
 * Reads and edits the server records kept in the serverlist element of the configuration text.
 * Each record is a run of tags keyed by its ip tag: the list is split on the separator, searched
 * by ip and written back with SetTagValue. The ...In functions change a text handed to them, and
 * the three wrappers run them through ChangeConfigurationText and report whether the change took
 * effect. Adding appends to the stored list text, while setting a field or removing a record
 * rejoins the whole list in one of two forms that split back into the same records.
 */
#include "storage/server_records.h"

#include <algorithm>
#include <charconv>

#include "foundation/addresses.h"
#include "foundation/markup.h"
#include "storage/configuration.h"

namespace krv {
namespace {

constexpr std::string_view kListOpen = "<serverlist>";
constexpr std::string_view kListClose = "</serverlist>";
// Pieces shorter than this are the empty leftovers of leading, trailing or doubled
// separators.
constexpr int kMinimumRecordLength = 3;
constexpr std::string_view kNewSoftType = "vuzuru";

// Builds the tags from the field name, so "port" gives "<port>" and "</port>", and takes the text
// between them.
std::string GetRecordField(std::string_view record, std::string_view name) {
  const std::string open = "<" + std::string(name) + ">";
  const std::string close = "</" + std::string(name) + ">";
  return GetTagValue(record, open, close);
}

std::string GetRecordIp(std::string_view record) {
  return GetTagValue(record, "<ip>", "</ip>");
}

// The ip tag must match exactly; the first match wins, and records.end() comes back when none
// matches.
TextList::iterator FindRecordIn(TextList& records, std::string_view ip) {
  return std::find_if(records.begin(), records.end(),
                      [ip](const std::string& record) { return GetRecordIp(record) == ip; });
}

// A value holding the separator would split its record in two at the next read.
bool HoldsSeparator(std::string_view text) {
  return FindText(text, kRecordSeparator) != std::string::npos;
}

// from_chars reads a leading number, so "8080" gives 8080 and "80x" gives 80, while an empty,
// non-numeric or out-of-range text gives 0.
int ParsePort(std::string_view text) {
  int port = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), port);
  return error == std::errc() ? port : 0;
}

// The separator before every record: the form written after a removal.
std::string JoinAppendedList(const TextList& records) {
  // For records "a" and "b" this yields "|||a|||b", where JoinRebuiltList yields "a|||b|||".
  std::string list;
  for (const std::string& record : records) {
    list += kRecordSeparator;
    list += record;
  }
  return list;
}

}  // namespace

std::string JoinRebuiltList(const TextList& records) {
  std::string list;
  for (const std::string& record : records) {
    list += record;
    list += kRecordSeparator;
  }
  return list;
}

TextList SplitServerList(std::string_view list) {
  TextList records;
  SplitText(list, kRecordSeparator, records, true, kMinimumRecordLength);
  return records;
}

std::string FindServerRecord(std::string_view ip) {
  // An empty ip returns before the configuration's list is read.
  if (ip.empty()) return {};
  TextList records = SplitServerList(GetServerList());
  const auto found = FindRecordIn(records, ip);
  return found == records.end() ? std::string() : *found;
}

bool LoadServerRecord(std::string_view ip, ServerRecord& record) {
  const std::string text = FindServerRecord(ip);
  // When no record matches, the text is empty, every field comes out empty with port 0, and the ip
  // check below fails.
  record.port = ParsePort(GetRecordField(text, "port"));
  record.ip = GetRecordIp(text);
  record.user = GetRecordField(text, "user");
  record.pass = GetRecordField(text, "pass");
  record.note = GetRecordField(text, "note");
  record.cdn = GetRecordField(text, "cdn");
  // On failure only port, ip, user and pass are reset; note and cdn keep what was read.
  if (IsValidIPv4(record.ip)) return true;
  record.port = 0;
  record.ip.clear();
  record.user.clear();
  record.pass.clear();
  return false;
}

bool IsStorableRecordValue(std::string_view value) {
  return !HoldsSeparator(value) && value.find('\0') == std::string_view::npos;
}

bool SetServerFieldIn(std::string& text, std::string_view ip, std::string_view field,
                      std::string_view value) {
  if (ip.empty() || field.empty()) return false;
  // Angles never reach the list; checked for the separator as it will be stored.
  const std::string stored = RemoveAllText(RemoveAllText(value, "<"), ">");
  if (!IsStorableRecordValue(stored)) return false;
  TextList records = SplitServerList(GetTagValue(text, kListOpen, kListClose));
  const auto found = FindRecordIn(records, ip);
  if (found == records.end()) return false;
  const std::string open = "<" + std::string(field) + ">";
  const std::string close = "</" + std::string(field) + ">";
  SetTagValue(*found, stored, open, close, true);
  // The whole list is written back in the rebuilt form.
  SetTagValue(text, JoinRebuiltList(records), kListOpen, kListClose, false);
  return true;
}

bool AddServerRecordTo(std::string& text, std::string_view record) {
  const std::string ip = GetRecordIp(record);
  // The whole record is checked, so a separator or NUL anywhere in it refuses the add.
  if (ip.empty() || !IsStorableRecordValue(record)) return false;
  std::string list = GetTagValue(text, kListOpen, kListClose);
  TextList records = SplitServerList(list);
  if (FindRecordIn(records, ip) != records.end()) return false;
  // The list text is extended as it stands, so the other records keep their exact text; an empty
  // list becomes "|||record".
  list += kRecordSeparator;
  list += record;
  SetTagValue(text, list, kListOpen, kListClose, false);
  return true;
}

bool RemoveServerRecordFrom(std::string& text, std::string_view ip) {
  if (ip.empty()) return false;
  TextList records = SplitServerList(GetTagValue(text, kListOpen, kListClose));
  // remove_if drops every record with this ip, not only the first; kept equal to end means none
  // matched.
  const auto kept = std::remove_if(records.begin(), records.end(),
                                   [ip](const std::string& r) { return GetRecordIp(r) == ip; });
  if (kept == records.end()) return false;
  records.erase(kept, records.end());
  SetTagValue(text, JoinAppendedList(records), kListOpen, kListClose, false);
  return true;
}

bool SetServerField(std::string_view ip, std::string_view field, std::string_view value) {
  // Stays false if the change never runs, as well as when it is refused.
  bool changed = false;
  ChangeConfigurationText(
      [&](std::string& text) { changed = SetServerFieldIn(text, ip, field, value); });
  return changed;
}

bool AddServerRecord(std::string_view record) {
  bool added = false;
  ChangeConfigurationText([&](std::string& text) { added = AddServerRecordTo(text, record); });
  return added;
}

bool RemoveServerRecord(std::string_view ip) {
  bool removed = false;
  ChangeConfigurationText([&](std::string& text) { removed = RemoveServerRecordFrom(text, ip); });
  return removed;
}

std::string MakeNewServerRecord(std::string_view ip, int port, std::string_view user,
                                std::string_view pass) {
  std::string record = "<enable>1</enable><ip>";
  record += ip;
  record += "</ip><port>" + std::to_string(port) + "</port><user>";
  record += user;
  record += "</user><pass>";
  record += pass;
  record += "</pass><softtype>";
  record += kNewSoftType;
  record += "</softtype><ipauthmsg>1</ipauthmsg><cdn>0</cdn><adminauthmsg>1</adminauthmsg>";
  return record;
}

}  // namespace krv
