// Log lines carry texts from servers and from the user: one operation or system log
// entry is always one line, whatever it holds, and the viewers' line index finds what
// it says it finds.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "foundation/datetime.h"
#include "foundation/paths.h"
#include "fuzz_folder.h"
#include "storage/local_logs.h"
#include "viewers/day_lines.h"

namespace {

// Counts only LF bytes, so a final line without LF is not counted.
std::size_t CountLines(const std::string& path) {
  std::string bytes;
  krv::ReadFileBytes(path, bytes);
  std::size_t lines = 0;
  for (const char c : bytes) lines += c == '\n';
  return lines;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const bool ready = [] {
    krv::SetAppDir(krv::fuzz::ScratchFolder());
    return true;
  }();
  (void)ready;
  const std::vector<std::string> pieces = krv::fuzz::SplitInput(data, size, 3);
  const std::string operations = krv::GetLogDir() + "sys" + krv::GetDateText() + ".log";
  const std::string system = krv::GetLogDir() + "system.log";
  // Both logs start fresh and get one known line each; counting after that write keeps any header
  // a new file receives inside the baseline.
  unlink(operations.c_str());
  unlink(system.c_str());
  krv::WriteOperationLog("-", "first", "line");
  krv::WriteSystemLog("first line");
  const std::size_t operation_lines = CountLines(operations);
  const std::size_t system_lines = CountLines(system);

  // Only a write that reports success must add exactly one line; a refused write is allowed.
  if (krv::WriteOperationLog(pieces[0], pieces[1], pieces[2]) &&
      CountLines(operations) != operation_lines + 1) {
    std::abort();
  }
  if (krv::WriteSystemLog(pieces[2]) && CountLines(system) != system_lines + 1) std::abort();
  // No line check here: the message log only has to take these texts without failing.
  krv::WriteMessageLog("10.0.0.1", pieces[2], pieces[0]);

  krv::DayLines lines;
  lines.Assign(pieces[2]);
  // At most eight bytes, with ASCII letters lowered, because FindLines is given a lowered keyword.
  std::string needle = pieces[1].substr(0, 8);
  for (char& c : needle) c = (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
  // Only the reported hits are checked: each must be in range and must really contain the needle.
  for (const std::size_t index : lines.FindLines(needle)) {
    if (index >= lines.size() || !lines.LineContains(index, needle)) std::abort();
  }
  return 0;
}
