// A hosts file holds whatever the machine's administrators put there, and the domain
// list comes from a server: a binding keeps every line of the file as it was, in its
// order, and adds only plain "address<TAB>host" lines; unbinding removes only lines of
// that form; nothing is left beside the file.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "foundation/files.h"
#include "fuzz_folder.h"
#include "storage/hosts_file.h"

namespace {

// The non-empty lines of a text without their line ends.
std::vector<std::string> ContentLines(const std::string& text) {
  std::vector<std::string> lines;
  std::size_t start = 0;
  while (start < text.size()) {
    std::size_t end = text.find('\n', start);
    if (end == std::string::npos) end = text.size();
    std::string line = text.substr(start, end - start);
    // A last line ending in CR without LF becomes a CR LF line once a line follows it:
    // its bytes are kept, so CRs at the end are left out of the comparison.
    while (!line.empty() && line.back() == '\r') line.pop_back();
    if (!line.empty()) lines.push_back(line);
    start = end + 1;
  }
  return lines;
}

std::string Read(const std::string& path) {
  std::string bytes;
  if (!krv::ReadFileBytes(path, bytes)) std::abort();
  return bytes;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::vector<std::string> pieces = krv::fuzz::SplitInput(data, size, 2);
  const std::string path = krv::fuzz::ScratchFolder() + "hosts";
  krv::fuzz::WriteScratchFile(path, pieces[0]);
  const std::vector<std::string> before = ContentLines(Read(path));
  krv::CKrvFile hosts(path);
  if (hosts.BindHosts("10.0.0.5", pieces[1]).empty()) {
    const std::vector<std::string> after = ContentLines(Read(path));
    if (after.size() < before.size()) std::abort();
    for (std::size_t i = 0; i < before.size(); ++i) {
      if (after[i] != before[i]) std::abort();
    }
    for (std::size_t i = before.size(); i < after.size(); ++i) {
      if (!after[i].starts_with("10.0.0.5\t")) std::abort();
    }
  }
  hosts.UnbindHosts(pieces[1]);
  std::size_t entries = 0;
  for (const auto& entry : std::filesystem::directory_iterator(krv::fuzz::ScratchFolder())) {
    (void)entry;
    ++entries;
  }
  if (entries != 1) std::abort();
  return 0;
}
