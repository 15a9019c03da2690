// A scratch folder of the fuzzing process, on a memory file system where there is one
// (the code under test flushes files to disk, which would make every run slow).
#pragma once

#include <fcntl.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "foundation/files.h"

namespace krv::fuzz {

// Never destroyed, so the removal at exit (which runs after static destructors of
// objects made later) can still name it.
inline const std::string& ScratchFolder() {
  static const std::string* const folder = [] {
    std::string pattern =
        IsDirectory("/dev/shm") ? "/dev/shm/krv_fuzz_XXXXXX" : "/tmp/krv_fuzz_XXXXXX";
    std::vector<char> buffer(pattern.begin(), pattern.end());
    buffer.push_back('\0');
    const char* made = mkdtemp(buffer.data());
    if (made == nullptr) std::abort();
    auto* name = new std::string(std::string(made) + "/");
    std::atexit([] { std::filesystem::remove_all(ScratchFolder()); });
    return name;
  }();
  return *folder;
}

// Writes the bytes as the file's whole content; aborts when that is impossible.
inline void WriteScratchFile(const std::string& path, std::string_view bytes) {
  const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
  if (fd < 0 || !WriteToDescriptor(fd, bytes) || close(fd) != 0) std::abort();
}

// The input cut at its NUL bytes into count pieces (missing ones empty).
inline std::vector<std::string> SplitInput(const std::uint8_t* data, std::size_t size,
                                           std::size_t count) {
  std::vector<std::string> pieces(1);
  for (std::size_t i = 0; i < size; ++i) {
    if (data[i] == 0 && pieces.size() < count) {
      pieces.emplace_back();
    } else {
      pieces.back().push_back(static_cast<char>(data[i]));
    }
  }
  pieces.resize(count);
  return pieces;
}

}  // namespace krv::fuzz
