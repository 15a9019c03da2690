// Binds a server's site domains to its address in the local hosts file, so that the
// administrator reaches the server's back end directly past a content-delivery network,
// and removes such bindings again. The file is replaced in one step by a new file renamed
// over it; where that can't be done (a hosts file that is a mount point, as in
// containers) it is rewritten in place under a backup beside it that restores it when the
// write goes wrong, and a backup that an interrupted rewrite left behind is put back the
// next time the file is touched.
#pragma once

#include <string>

namespace krv {

// Writes the complete new content in place, as it is (the content carries its own line
// ends); false when the file can't be opened or written.
bool WriteHostsText(const std::string& path, const std::string& text);

enum class HostsReplacement {
  kReplaced,    // the new file is in place
  kImpossible,  // a new file can't be renamed over this one here: write it in place
  kFailed,      // the new file could not be written; the old one is untouched
};

// Writes the content to a new file beside path with the same owner and mode, flushes it
// and renames it over path.
HostsReplacement ReplaceHostsFile(const std::string& path, const std::string& text);

// On Windows a 32-bit process had to switch off the file-system redirection of 64-bit
// Windows for the life of this object to see the real system folder. Linux has no such
// redirection, so the object only holds the path; callers still make one on the stack
// around one call.
class CKrvFile {
 public:
  using HostsWriter = bool (*)(const std::string& path, const std::string& text);
  using HostsReplacer = HostsReplacement (*)(const std::string& path, const std::string& text);

  // The machine's hosts file: GetSystemDir() + "hosts".
  CKrvFile();
  // Another hosts file, and how the new content is written (tests show what happens
  // when a write goes wrong).
  explicit CKrvFile(std::string hosts_path, HostsWriter writer = &WriteHostsText,
                    HostsReplacer replacer = &ReplaceHostsFile);

  // Adds a line "<ip>\t<host>" (lower case) for every domain of the "|"-separated list
  // that the file doesn't hold yet. Empty on success, else the message to show.
  std::string BindHosts(const std::string& ip, const std::string& domains);

  // Removes the first tab-separated line naming each domain's host, whatever its
  // address. Empty on success, else the message to show.
  std::string UnbindHosts(const std::string& domains);

  // Puts the file back from the backup of a rewrite in place that was interrupted (the
  // process killed between the backup and its removal) and removes the temporary file of
  // an interrupted replacement. Bind and unbind do it first; the client's start may do
  // it too. False when a backup exists but could not be put back.
  bool RestoreInterruptedRewrite() const;

  const std::string& HostsPath() const { return hosts_path_; }

 private:
  std::string Rewrite(const std::string& path, const std::string& content) const;
  std::string RewriteUnderBackup(const std::string& path, const std::string& content) const;
  bool RestoreLocked(const std::string& path) const;

  std::string hosts_path_;
  HostsWriter writer_;
  HostsReplacer replacer_;
};

}  // namespace krv
