/*
 * Opens files, folders and web addresses with xdg-open and shows files selected in the file
 * manager over D-Bus, passing every target as its own argument through a ProgramRunner. Paths from
 * the user are trimmed, checked to exist and made absolute before being handed on.
 * ShowFileSelected turns a path into a percent-encoded file URI for dbus-send and falls back to
 * opening the folder. Failures the user should see come back as a UserMessage built by
 * ErrorMessage rather than being shown here.
 */
#include "system/shell_open.h"

#include <filesystem>

#include "foundation/files.h"
#include "foundation/text.h"
#include "system/product_info.h"

namespace krv {
namespace {

constexpr char kXdgOpen[] = "xdg-open";

// A relative path becomes absolute, so that it always begins with '/' and can never be
// taken for an option of the program it is handed to.
std::string AbsolutePath(const std::string& path) {
  std::error_code error;
  const std::filesystem::path absolute = std::filesystem::absolute(path, error);
  // On error the given path is kept as it is; lexically_normal drops "." and ".." parts by text
  // alone, and trailing slashes go except for a lone root, so "/tmp/a/" becomes "/tmp/a".
  std::string normal = error ? path : absolute.lexically_normal().string();
  while (normal.size() > 1 && normal.back() == '/') normal.pop_back();
  return normal;
}

std::string FolderOf(const std::string& absolute_path) {
  const std::size_t slash = absolute_path.rfind('/');
  // "/home/u/f.txt" gives "/home/u"; a file in the root, slash at 0, gives "/".
  return slash == 0 ? std::string("/") : absolute_path.substr(0, slash);
}

// file:// address with every byte but the unreserved ones and '/' percent-encoded. The
// encoding also keeps commas out, which dbus-send would take as array separators.
std::string FileUri(const std::string& absolute_path) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string uri = "file://";
  for (const char c : absolute_path) {
    const auto byte = static_cast<unsigned char>(c);
    const bool plain = (byte >= 'a' && byte <= 'z') || (byte >= 'A' && byte <= 'Z') ||
                       (byte >= '0' && byte <= '9') || c == '-' || c == '.' || c == '_' ||
                       c == '~' || c == '/';
    if (plain) {
      uri += c;
    } else {
      uri += '%';
      uri += kHex[byte >> 4];
      uri += kHex[byte & 0x0F];
    }
  }
  return uri;
}

bool ShowFileSelected(const std::string& absolute_path, ProgramRunner& runner) {
  const TextList show_items = {"dbus-send",
                               "--session",
                               "--print-reply",
                               "--reply-timeout=5000",
                               "--dest=org.freedesktop.FileManager1",
                               "--type=method_call",
                               "/org/freedesktop/FileManager1",
                               "org.freedesktop.FileManager1.ShowItems",
                               "array:string:" + FileUri(absolute_path),
                               "string:"};
  // --print-reply makes dbus-send wait for the answer, so exit status 0 means the file manager
  // took the call; otherwise the folder is opened instead.
  if (runner.RunAndWait(show_items) == 0) return true;
  return runner.Start({kXdgOpen, FolderOf(absolute_path)});
}

UserMessage ErrorMessage(std::string text) {
  return UserMessage{std::move(text), kCaptionKorvan, MessageIcon::Error, MessageButtons::Ok};
}

}  // namespace

bool OpenWithShell(std::string_view target, ProgramRunner& runner) {
  if (target.empty() || target.front() == '-') return false;
  return runner.Start({kXdgOpen, std::string(target)});
}

bool OpenInNotepad(std::string_view path, ProgramRunner& runner) {
  const std::string trimmed = TrimBlanks(path);
  if (trimmed.empty() || !FileExists(trimmed)) return false;
  return runner.Start({kXdgOpen, AbsolutePath(trimmed)});
}

std::optional<UserMessage> ShowInExplorer(std::string_view path, ProgramRunner& runner) {
  const std::string trimmed = TrimBlanks(path);
  if (trimmed.empty()) return std::nullopt;
  // A folder is tested first. The results of Start and ShowFileSelected are not looked at, so only
  // a path naming neither a folder nor a file yields a message.
  if (IsDirectory(trimmed)) {
    runner.Start({kXdgOpen, AbsolutePath(trimmed)});
    return std::nullopt;
  }
  if (FileExists(trimmed)) {
    ShowFileSelected(AbsolutePath(trimmed), runner);
    return std::nullopt;
  }
  return ErrorMessage("路径[" + trimmed + "]不存在，打开失败！");
}

std::optional<UserMessage> OpenHostsInNotepad(std::string_view hosts_path, ProgramRunner& runner) {
  const std::string path(hosts_path);
  // The plain path wins over the ".ics" one when both exist.
  for (const std::string& candidate : {path, path + ".ics"}) {
    if (FileExists(candidate)) {
      OpenInNotepad(candidate, runner);
      return std::nullopt;
    }
  }
  return ErrorMessage("无法找到文件：" + path);
}

bool OpenLinkText(std::string_view link_text, ProgramRunner& runner) {
  std::string lowered(link_text);
  ToLowerText(lowered);
  return lowered.starts_with("http") ? OpenWithShell(link_text, runner)
                                     : OpenInNotepad(link_text, runner);
}

}  // namespace krv
