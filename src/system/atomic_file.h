#pragma once

#include <string>
#include <string_view>

namespace krv {

// Replaces the file's content in one step: a temporary file beside it is written,
// flushed to disk and renamed over it, so a reader sees the old or the new content and
// never a part. The file keeps its permissions; a new one gets rw-r--r--.
bool ReplaceFileContent(const std::string& path, std::string_view content);

}  // namespace krv
