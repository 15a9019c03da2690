// The configuration file format: one DES block per character, no header and no padding.
#include "channel/des_cipher.h"

#include <unistd.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <filesystem>
#include <limits>
#include <memory>
#include <system_error>

#include "channel/des_codebook.h"
#include "foundation/files.h"

namespace krv {

namespace {

constexpr std::size_t kBlockBytes = 8;
constexpr std::size_t kLoadCapacityFactor = 4;
constexpr int kFileOk = 1;
constexpr int kFileTooLarge = 0;
constexpr int kFileFailed = -3;

struct FileCloser {
  void operator()(std::FILE* file) const { std::fclose(file); }
};
using FileHandle = std::unique_ptr<std::FILE, FileCloser>;

struct FreeDeleter {
  void operator()(char* bytes) const { std::free(bytes); }
};

// Reads up to limit bytes in slices and ORs the character of every complete block into
// the next byte of out.
void DecodeBlocks(std::FILE* file, std::size_t limit, const DesCodebook& codebook, char* out) {
  constexpr std::size_t kSliceBytes = 64 * 1024;
  static_assert(kSliceBytes % kBlockBytes == 0);
  std::array<std::uint8_t, kSliceBytes> slice;  // filled by fread before use
  std::size_t written = 0;
  while (limit >= kBlockBytes) {
    const std::size_t wanted = std::min(limit, kSliceBytes) / kBlockBytes * kBlockBytes;
    const std::size_t got = std::fread(slice.data(), 1, wanted, file);
    for (std::size_t at = 0; at + kBlockBytes <= got; at += kBlockBytes) {
      DesBlock block;
      std::memcpy(block.data(), slice.data() + at, kBlockBytes);
      out[written++] |= static_cast<char>(codebook.DecryptCharacter(block));
    }
    if (got < wanted) break;
    limit -= got;
  }
}

}  // namespace

int CDES::EncryptToFile(std::string_view key, std::string_view text, const std::string& path,
                        DesVariant variant) {
  FileHandle file(std::fopen(path.c_str(), "wb"));
  if (!file) return kFileFailed;
  const std::size_t length = std::min(text.find('\0'), text.size());
  if (length == 0) return std::fclose(file.release()) == 0 ? kFileOk : kFileFailed;

  const DesCodebook codebook(MakeKeySchedule(key, variant));
  std::string bytes;
  try {
    bytes.resize(length * kBlockBytes);
  } catch (const std::exception&) {
    return kFileFailed;
  }
  for (std::size_t i = 0; i < length; ++i) {
    const DesBlock& block = codebook.EncryptCharacter(static_cast<std::uint8_t>(text[i]));
    std::memcpy(bytes.data() + i * kBlockBytes, block.data(), kBlockBytes);
  }
  // A short write or a failed close (disk full) must not pass for a saved file.
  const bool written = std::fwrite(bytes.data(), 1, bytes.size(), file.get()) == bytes.size();
  const bool closed = std::fclose(file.release()) == 0;
  return written && closed ? kFileOk : kFileFailed;
}

int CDES::DecryptFromFile(std::string_view key, char* buffer, const std::string& path,
                          std::size_t capacity, DesVariant variant) {
  // Checked first: a FIFO or a folder in the file's place must neither block nor be read.
  const int fd = OpenFileForReading(path);
  if (fd < 0) return kFileFailed;
  FileHandle file(fdopen(fd, "rb"));
  if (!file) {
    close(fd);
    return kFileFailed;
  }
  if (std::fseek(file.get(), 0, SEEK_END) != 0) return kFileFailed;
  const long end = std::ftell(file.get());
  if (end < 0 || std::fseek(file.get(), 0, SEEK_SET) != 0) return kFileFailed;
  const auto length = static_cast<std::size_t>(end);
  if (capacity < length) return kFileTooLarge;
  if (length < kBlockBytes) return kFileOk;

  const DesCodebook codebook(MakeKeySchedule(key, variant));
  DecodeBlocks(file.get(), length, codebook, buffer);
  return kFileOk;
}

std::string CDES::LoadEncryptedText(std::string_view key, const std::string& path,
                                    DesVariant variant) {
  std::error_code error;
  const std::uintmax_t length = std::filesystem::file_size(path, error);
  if (error || length == 0 ||
      length > std::numeric_limits<std::size_t>::max() / kLoadCapacityFactor) {
    return {};
  }
  const std::size_t capacity = static_cast<std::size_t>(length) * kLoadCapacityFactor;
  // calloc: zeroed without touching pages that decoding never writes.
  std::unique_ptr<char, FreeDeleter> buffer(static_cast<char*>(std::calloc(capacity, 1)));
  if (!buffer) return {};
  if (DecryptFromFile(key, buffer.get(), path, capacity, variant) != kFileOk) return {};
  const char* text = buffer.get();
  return std::string(text, std::find(text, text + capacity, '\0'));
}

}  // namespace krv
