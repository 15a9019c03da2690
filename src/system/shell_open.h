// Opening addresses, files and folders with the desktop's programs. Programs are started
// with argument lists through a ProgramRunner, never through a shell command line.
#pragma once

#include <optional>
#include <string_view>

#include "system/program_runner.h"
#include "system/user_message.h"

namespace krv {

// Opens a web address or a file with its default application (xdg-open). False for an
// empty text, one beginning with '-' (it would be read as an option) or when xdg-open
// could not be started.
bool OpenWithShell(std::string_view target, ProgramRunner& runner = DefaultProgramRunner());

// Opens an existing file (blanks around the path ignored) in the desktop's application
// for its type, which for text files and logs is the text editor (xdg-open). False, and
// nothing started, when the path names no regular file.
bool OpenInNotepad(std::string_view path, ProgramRunner& runner = DefaultProgramRunner());

// Blanks around the path are ignored; an empty path does nothing. A folder is opened in
// the file manager; an existing file is shown selected in it (the FileManager1 service
// over D-Bus, or its folder opened when no file manager offers that service). Neither:
// the error message "路径[<path>]不存在，打开失败！" to show.
std::optional<UserMessage> ShowInExplorer(std::string_view path,
                                          ProgramRunner& runner = DefaultProgramRunner());

// Opens the hosts file in the text editor, or when it is missing the same path followed
// by ".ics"; neither: the error message "无法找到文件：<path>" to show.
std::optional<UserMessage> OpenHostsInNotepad(std::string_view hosts_path,
                                              ProgramRunner& runner = DefaultProgramRunner());

// A click on a link label: a text beginning with "http" (in any case) is opened as a web
// address, any other as a file in the text editor. The text is passed on as written.
bool OpenLinkText(std::string_view link_text, ProgramRunner& runner = DefaultProgramRunner());

}  // namespace krv
