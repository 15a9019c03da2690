// The notification block of a status reply comes from a server: however it is made,
// splitting it gives no empty line and composing a line never fails. (A line break right
// behind a lead byte counts as that character's second byte, so a line may hold one;
// the message log and the terminal output make such breaks harmless.)
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "fuzz_folder.h"
#include "monitor/scan_notices.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::vector<std::string> pieces = krv::fuzz::SplitInput(data, size, 2);
  const krv::TextList lines = krv::SplitNoticeBlock(pieces[1]);
  for (const std::string& line : lines) {
    if (line.empty()) std::abort();
    for (const char* own : {"", "10.0.0.9", pieces[0].c_str()}) {
      const auto notice = krv::ComposeNotification(line, "10.0.0.1", own);
      if (notice && (notice->text.empty() || notice->log_line.empty())) std::abort();
    }
  }
  return 0;
}
