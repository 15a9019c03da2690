// The configuration file is read back from disk, where anything may have been written
// to it: every file content must load without harm, and the client takes only a whole
// text for its configuration.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

#include "channel/des_cipher.h"
#include "foundation/clock.h"
#include "foundation/paths.h"
#include "fuzz_folder.h"
#include "storage/configuration.h"

namespace {

// Copies set aside by failed loads: removed after every run, or they would fill the disk.
void RemoveCopiesAside() {
  for (const auto& entry : std::filesystem::directory_iterator(krv::fuzz::ScratchFolder())) {
    if (entry.path().filename().string().starts_with("KrvSafeClient.db.unreadable-")) {
      unlink(entry.path().c_str());
    }
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const bool ready = [] {
    krv::SetAppDir(krv::fuzz::ScratchFolder());
    // The load's retries wait on the clock: a standing clock makes them instant.
    krv::InstallClock(std::make_shared<krv::FixedClock>(std::chrono::system_clock::now()));
    return true;
  }();
  (void)ready;
  const std::string path = krv::GetConfigurationPath();
  krv::fuzz::WriteScratchFile(path, std::string_view(reinterpret_cast<const char*>(data), size));

  krv::CDES des;
  const std::string text = des.LoadEncryptedText("169C1979", path);
  if (text.size() > size / 8) std::abort();
  char small[32] = {};
  const int status = des.DecryptFromFile("169C1979", small, path, sizeof small);
  if (status != (size > sizeof small ? 0 : 1)) std::abort();

  // Under the machine's own key, as the client reads it.
  if (krv::LoadConfiguration()) {
    const std::string loaded = krv::GetConfigurationText();
    if (!loaded.ends_with("<0>") && !loaded.starts_with("<0>")) std::abort();
  }
  RemoveCopiesAside();
  return 0;
}
