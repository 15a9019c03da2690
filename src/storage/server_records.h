// Server binding records: tag-markup items of the serverlist element, joined by "|||"
// and keyed by their ip. None of these saves the file.
#pragma once

#include <string>
#include <string_view>

#include "foundation/text.h"

namespace krv {

inline constexpr std::string_view kRecordSeparator = "|||";

struct ServerRecord {
  int port = 0;
  std::string ip;
  std::string user;
  std::string pass;
  std::string note;
  std::string cdn;
};

// The records of the list, in order.
TextList SplitServerList(std::string_view list);
// Every record followed by the separator: the form of a list rebuilt after a change.
std::string JoinRebuiltList(const TextList& records);

// The whole record text with this ip, or empty.
std::string FindServerRecord(std::string_view ip);
// Fills record; false (ip, user, pass cleared, port 0) unless the record's ip is valid.
bool LoadServerRecord(std::string_view ip, ServerRecord& record);
// Changes one field (angles stripped) and rebuilds the list in the "%s|||" form.
bool SetServerField(std::string_view ip, std::string_view field, std::string_view value);

// The same three changes on a given configuration text, for the change handed to
// ModifyConfiguration (which re-reads the file, applies it and saves).
bool SetServerFieldIn(std::string& text, std::string_view ip, std::string_view field,
                      std::string_view value);
bool AddServerRecordTo(std::string& text, std::string_view record);
bool RemoveServerRecordFrom(std::string& text, std::string_view ip);

// A value that can be stored in a record: without the record separator (it would split
// the record in two at the next read) and without a NUL byte (the file would end there).
bool IsStorableRecordValue(std::string_view value);

// The new-record template filled in.
std::string MakeNewServerRecord(std::string_view ip, int port, std::string_view user,
                                std::string_view pass);
// Appends "|||" + record; false when a record with the same ip exists.
bool AddServerRecord(std::string_view record);
// Rebuilds the list without the record of ip in the "|||%s" form; false when absent.
bool RemoveServerRecord(std::string_view ip);

}  // namespace krv
