// Binds a server's site domains to its address in the local hosts file, so that the
// administrator reaches the server's back end directly past a content-delivery network,
// and removes such bindings again. The file is rewritten under a backup beside it that
// restores it when the write goes wrong.
#pragma once

#include <string>

#include "foundation/text.h"

namespace krv {

// Writes the complete new hosts text, followed by one more line end, every line end as
// CR LF; false when the file can't be opened.
bool WriteHostsText(const std::string& path, const std::string& text);

// On Windows a 32-bit process had to switch off the file-system redirection of 64-bit
// Windows for the life of this object to see the real system folder. Linux has no such
// redirection, so the object only holds the path; callers still make one on the stack
// around one call.
class CKrvFile {
 public:
  using HostsWriter = bool (*)(const std::string& path, const std::string& text);

  // The machine's hosts file: GetSystemDir() + "hosts".
  CKrvFile();
  // Another hosts file, and the writer of the new text (WriteHostsText unless a caller
  // needs to see how a failed write is handled).
  explicit CKrvFile(std::string hosts_path, HostsWriter writer = &WriteHostsText);

  // Adds a line "<ip>\t<host>" (lower case) for every domain of the "|"-separated list
  // that the file doesn't hold yet. Empty on success, else the message to show.
  std::string BindHosts(const std::string& ip, const std::string& domains);

  // Removes the first tab-separated line naming each domain's host, whatever its
  // address. Empty on success, else the message to show.
  std::string UnbindHosts(const std::string& domains);

  const std::string& HostsPath() const { return hosts_path_; }

 private:
  // Empty on success; the lines of the file without its empty lines.
  std::string ReadHostsLines(TextList& lines) const;
  std::string RewriteUnderBackup(const TextList& lines) const;

  std::string hosts_path_;
  HostsWriter writer_;
};

}  // namespace krv
