// The settings ini file may hold anything another program or a person wrote into it:
// reading never fails, and a value written is the value read back (line breaks as
// blanks, blanks around it trimmed, as the profile calls store it).
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "fuzz_folder.h"
#include "system/ini_reader.h"

namespace {

std::string_view Trimmed(std::string_view text) {
  const std::size_t first = text.find_first_not_of(" \t");
  if (first == std::string_view::npos) return {};
  return text.substr(first, text.find_last_not_of(" \t") - first + 1);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::vector<std::string> pieces = krv::fuzz::SplitInput(data, size, 4);
  const std::string path = krv::fuzz::ScratchFolder() + "KrvSafeClient.ini";
  krv::fuzz::WriteScratchFile(path, pieces[0]);
  krv::CIniReader ini(path);
  const std::string& section = pieces[1];
  const std::string& key = pieces[2];
  ini.ReadValue(section, key);
  ini.GetUpTime(key);
  ini.GetShowWindow();
  if (ini.WriteValue(pieces[3], key, section)) {
    std::string stored = pieces[3];
    for (char& c : stored) {
      if (c == '\r' || c == '\n') c = ' ';
    }
    if (ini.ReadValue(section, key) != Trimmed(stored)) std::abort();
  }
  return 0;
}
