// The configuration file is read back from disk, where anything may have been written
// to it: every file content must load without harm.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "channel/des_cipher.h"

namespace {

const std::string& FilePath() {
  static const std::string path = "/tmp/krv_config_fuzz_" + std::to_string(::getpid()) + ".db";
  return path;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::FILE* file = std::fopen(FilePath().c_str(), "wb");
  if (file == nullptr) return 0;
  const bool written = std::fwrite(data, 1, size, file) == size;
  if (std::fclose(file) != 0 || !written) return 0;

  krv::CDES des;
  const std::string text = des.LoadEncryptedText("169C1979", FilePath());
  if (text.size() > size / 8) std::abort();

  char small[32] = {};
  const int status = des.DecryptFromFile("169C1979", small, FilePath(), sizeof small);
  if (status != (size > sizeof small ? 0 : 1)) std::abort();
  return 0;
}
