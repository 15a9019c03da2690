#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "foundation/text.h"

namespace krv {

// The one way the core opens a file for reading. Only a regular file is opened: a
// folder is refused with EISDIR, a FIFO, socket or device with EINVAL, before anything
// could block on it or read from it; a missing file gives ENOENT. Returns the
// descriptor (blocking, close-on-exec) or -1 with errno set.
int OpenFileForReading(const std::string& path);

// The bytes of a regular file as they are (through OpenFileForReading); false with errno
// set when it can't be opened or read.
bool ReadFileBytes(const std::string& path, std::string& data);

// Reads the whole text file; every line (LF or CR LF ended) is returned followed by
// "\n". A file locked by another process is retried 25 times 200 ms apart.
bool ReadTextFile(const std::string& path, std::string& text);

// Writes (or with append, appends) the text, followed by "\n" when add_newline is set.
// Every "\n" is stored as CR LF, as a Windows text-mode stream does.
bool WriteTextFile(const std::string& path, const std::string& text, bool add_newline, bool append);

// Deletes an existing regular file of at most 260 characters of path.
bool DeleteFileQuiet(const std::string& path);

// File and folder names in folder ending in "." + extension ("*" or empty: all), except
// folders beginning with "." and the names "debug.log" and "system.log".
int ListFolderFiles(TextList& out, const std::string& folder, const std::string& extension);

// Writes all of data to an open descriptor, continuing short writes and interrupted calls.
bool WriteToDescriptor(int fd, std::string_view data);

bool FileExists(const std::string& path);  // a regular file
bool IsDirectory(const std::string& path);
// Size in bytes, or -1 when the file can't be examined.
std::int64_t GetFileSize(const std::string& path);
// Creates the folder and its missing parents; true when it exists afterwards.
bool CreateFolder(const std::string& path);

}  // namespace krv
