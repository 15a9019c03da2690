#include "storage/local_logs.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <string_view>

#include "foundation/addresses.h"
#include "foundation/datetime.h"
#include "foundation/files.h"
#include "foundation/paths.h"
#include "foundation/text.h"

namespace krv {

namespace {

constexpr char kSoftwareName[] = "Korvan·Tesmo【企业版】";
constexpr char kSoftwareVersion[] = "4.0.0";

// Line ends on disk are CR LF, as the Windows client has always written them.
std::string ToDiskText(std::string_view text) {
  return ReplaceAllText(text, "\n", "\r\n");
}

// Message and operation logs start with three "#" lines that the viewers skip.
const std::string& DiskLogHeader() {
  static const std::string header =
      ToDiskText(std::string("#Software: ") + kSoftwareName + "\n#Version: " + kSoftwareVersion +
                 "\n#Fields: 日期 时间 来源 操作者 内容\n");
  return header;
}

bool WriteAndClose(int fd, std::string_view data) {
  const bool written = WriteToDescriptor(fd, data);
  return ::close(fd) == 0 && written;
}

constexpr int kAppendFlags = O_WRONLY | O_APPEND | O_CLOEXEC;
constexpr int kCreateFlags = kAppendFlags | O_CREAT | O_EXCL;

// Creates the file only when it is new; the log folder is made on the first miss, so an
// existing folder costs no extra system call.
int CreateNewFile(const std::string& folder, const std::string& path) {
  int fd = ::open(path.c_str(), kCreateFlags, 0666);
  if (fd < 0 && errno == ENOENT && CreateFolder(folder)) {
    fd = ::open(path.c_str(), kCreateFlags, 0666);
  }
  return fd;
}

// Appends text (already in disk form) to the log. Only the call that creates the file
// writes the header, in the same write() as its line, so the header appears exactly once.
// Each log with a header has one writing thread (message logs the scan worker, operation
// logs the window thread), so no other line can come before it.
bool AppendToLog(const std::string& folder, const std::string& path, std::string_view header,
                 std::string_view text) {
  int fd = ::open(path.c_str(), kAppendFlags);
  if (fd < 0 && errno == ENOENT) {
    fd = CreateNewFile(folder, path);
    if (fd >= 0) return WriteAndClose(fd, std::string(header).append(text));
    if (errno == EEXIST) fd = ::open(path.c_str(), kAppendFlags);
  }
  if (fd < 0) return false;
  return WriteAndClose(fd, text);
}

// A field of a blank-separated line must stay one field on one line.
std::string OneFieldText(std::string_view text) {
  std::string field(text);
  for (char& c : field) {
    if (c == ' ' || c == '\r' || c == '\n') c = '+';
  }
  return field;
}

std::string OneLineText(std::string_view text) {
  std::string line(text);
  for (char& c : line) {
    if (c == '\r' || c == '\n') c = ' ';
  }
  return line;
}

}  // namespace

std::string GetLogDir() {
  return GetAppDir() + "log" + kPathSeparator;
}

bool WriteMessageLog(const std::string& server, const std::string& content,
                     const std::string& date) {
  // Both come from a server reply and end up in a file name.
  if (!IsValidIPv4(server)) return false;
  const std::string day = IsValidDayText(date) ? date : GetDateText();

  std::string text = ReplaceAllText(content, "\r\n", "\n");
  text = ReplaceAllText(text, "\n\n", "\n");
  TrimToken("\n", text);
  text += '\n';

  const std::string folder = GetLogDir();
  const std::string path = folder + "msg" + day + "(" + server + ").log";
  return AppendToLog(folder, path, DiskLogHeader(), ToDiskText(text));
}

bool WriteOperationLog(const std::string& source, const std::string& operator_name,
                       const std::string& content) {
  if (content.empty()) return false;
  // One reading of the clock, so a line written at midnight lands in the file of its date.
  const std::string now = GetDateTimeText();
  const std::string day = now.substr(0, now.find(' '));
  const std::string line = now + " " + OneFieldText(source) + " " + OneFieldText(operator_name) +
                           " " + OneFieldText(content) + "\n";

  const std::string folder = GetLogDir();
  const std::string path = folder + "sys" + day + ".log";
  return AppendToLog(folder, path, DiskLogHeader(), ToDiskText(line));
}

bool WriteSystemLog(const std::string& text) {
  const std::string folder = GetLogDir();
  const std::string path = folder + "system.log";
  // Removed directly: the quiet delete refuses paths longer than a Windows path, and an
  // app folder deep enough would then let the log grow without bound.
  if (GetFileSize(path) >= kSystemLogSizeLimit) ::unlink(path.c_str());
  const std::string line = GetDateTimeText() + "\t" + OneLineText(text) + "\n";
  return AppendToLog(folder, path, {}, ToDiskText(line));
}

}  // namespace krv
