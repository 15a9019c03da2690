#pragma once

#include <string>
#include <string_view>

namespace krv {

enum class FileDurability {
  kFlushed,     // synced to disk before the rename: survives a power loss
  kAtomicOnly,  // no sync: survives a crash of the process, costs no disk flush
};

// Replaces the file's content in one step: a temporary file beside it is written and
// renamed over it, so a reader sees the old or the new content and never a part. The
// file keeps its permissions; a new one gets rw-r--r--.
bool ReplaceFileContent(const std::string& path, std::string_view content,
                        FileDurability durability = FileDurability::kFlushed);

}  // namespace krv
