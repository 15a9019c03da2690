#include "krvsafe/command_context.h"

#include <ostream>

#include "channel/winsock_errors.h"
#include "foundation/codec.h"
#include "krvsafe/text_table.h"
#include "storage/server_records.h"

namespace krv::cli {

int ReportUsageError(const CommandContext& context, std::string_view message) {
  // The message may quote words of the command line as they were typed.
  context.err << "krvsafe " << context.command << ": " << MakeTerminalSafe(message, false)
              << "\n(see krvsafe " << context.command << " --help)\n";
  return kExitUsage;
}

int ReportFailure(const CommandContext& context, std::string_view message) {
  context.err << "krvsafe: ";
  PrintLine(context.err, AddWinsockReasons(message));
  context.err.flush();
  return kExitRefused;
}

void ReportStatus(const CommandContext& context, std::string_view message) {
  PrintRow(context.err, message);
  context.err.flush();
}

std::string PositionalAt(const CommandContext& context, std::size_t index) {
  const auto& words = context.args.positional();
  return index < words.size() ? words[index] : std::string();
}

std::string RequireBoundServer(const CommandContext& context, std::string_view address) {
  if (address.empty() || FindServerRecord(address).empty()) {
    // The address comes from the command line (UTF-8); the message is GBK.
    ReportFailure(context, "no bound server " + Utf8ToGbk(address) + " (see krvsafe list)");
    return {};
  }
  return std::string(address);
}

}  // namespace krv::cli
