// The client's own plain-text logs in the "log" folder beside the executable: per-server
// per-day message logs, per-day operation logs and one capped system log. GBK text with
// CR LF line ends, so the files read the same on an administrator's Windows PC.
//
// The scan worker and the window thread write at the same time: every line is appended
// with one write() on a descriptor opened with O_APPEND, so lines never interleave.
#pragma once

#include <cstdint>
#include <string>

namespace krv {

// The system log is started afresh once it has reached this size.
inline constexpr std::int64_t kSystemLogSizeLimit = 10485761;

// GetAppDir() + "log/".
std::string GetLogDir();

// Appends content (line breaks normalised, so several lines are allowed) to the message
// log of the server and day: "msg<date>(<server>).log". An empty date or one that is not
// an exact YYYY-MM-DD date means today. The server must be a valid IPv4 address, as it
// becomes part of the file name; false (nothing written) otherwise or when the file
// can't be written.
bool WriteMessageLog(const std::string& server, const std::string& content,
                     const std::string& date = {});

// Appends "date time source operator content" to today's "sys<date>.log". Blanks inside
// the fields become "+" and line breaks inside them count as blanks, so a line always
// holds five fields. False (nothing written) for an empty content.
bool WriteOperationLog(const std::string& source, const std::string& operator_name,
                       const std::string& content);

// Appends "date time<TAB>text" to "system.log"; line breaks inside the text become blanks.
bool WriteSystemLog(const std::string& text);

}  // namespace krv
