/*
 * Decides whether a path may be played by checking, cheapest first, that it names a regular file,
 * has a .wav name, a size within the limits and a RIFF/WAVE header. ReadHeader reads the header,
 * opening without blocking and checking the opened file again.
 */
#include "system/sound_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstring>

#include "foundation/text.h"

namespace krv {
namespace {

bool ReadHeader(const std::string& path, std::array<char, 12>& header) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
  if (fd < 0) return false;
  // The path may have been swapped for something else since the first look.
  struct stat info {};
  // O_NONBLOCK keeps open from hanging on a FIFO, and fstat checks the opened file itself rather
  // than the path.
  bool ok = ::fstat(fd, &info) == 0 && S_ISREG(info.st_mode);
  std::size_t got = 0;
  while (ok && got < header.size()) {
    const ssize_t n = ::read(fd, header.data() + got, header.size() - got);
    if (n <= 0) {
      // End of file before twelve bytes fails; only an interrupted read is tried again.
      ok = n < 0 && errno == EINTR;
      continue;
    }
    got += static_cast<std::size_t>(n);
  }
  ::close(fd);
  return ok;
}

}  // namespace

bool HasWaveName(std::string_view path) {
  std::string lowered = TrimBlanks(path);
  ToLowerText(lowered);
  return lowered.ends_with(".wav");
}

SoundFileCheck CheckSoundFile(const std::string& path) {
  struct stat info {};
  if (path.empty() || ::stat(path.c_str(), &info) != 0 || !S_ISREG(info.st_mode)) {
    return SoundFileCheck::Missing;
  }
  if (!HasWaveName(path)) return SoundFileCheck::NotWaveName;
  const auto size = static_cast<std::uintmax_t>(info.st_size);
  if (size < kMinSoundFileBytes || size > kMaxSoundFileBytes) return SoundFileCheck::BadSize;
  std::array<char, 12> header{};
  // A header that cannot be read means the file changed after stat, and it counts as Missing.
  if (!ReadHeader(path, header)) return SoundFileCheck::Missing;
  // Bytes 4 to 7, the chunk size, are not looked at.
  if (std::memcmp(header.data(), "RIFF", 4) != 0 ||
      std::memcmp(header.data() + 8, "WAVE", 4) != 0) {
    return SoundFileCheck::NotWaveData;
  }
  return SoundFileCheck::Playable;
}

}  // namespace krv
