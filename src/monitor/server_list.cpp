#include "monitor/server_list.h"

#include "foundation/markup.h"
#include "foundation/paths.h"
#include "foundation/text.h"
#include "monitor/scan_cycle.h"
#include "storage/configuration.h"
#include "storage/local_logs.h"
#include "storage/server_records.h"
#include "system/ini_reader.h"

namespace krv {

std::vector<ServerListRow> ListServerRows() {
  std::vector<ServerListRow> rows;
  const CIniReader ini(GetSettingsIniPath());
  for (const std::string& record : SplitServerList(GetServerList())) {
    const std::string address = GetTagValue(record, "<ip>", "</ip>");
    std::string last_time = GetTagValue(record, "<lasttime>", "</lasttime>");
    if (last_time.empty()) {
      last_time = ini.GetUpTime(address);
    }
    const std::string note = ini.GetServerNote(address);
    rows.push_back({std::to_string(rows.size() + 1), MakeAddressCell(address, note), " -",
                    " " + last_time, " " + GetTagValue(record, "<softver>", "</softver>"),
                    " " + note});
  }
  return rows;
}

std::string MakeServerCountLabel(std::size_t rows) {
  return "正在监听的服务器列表（" + std::to_string(rows) + "个）：";
}

DeleteBindingOutcome DeleteServerBinding(std::string_view address_cell, Prompter& prompter) {
  const std::string cell = TrimBlanks(address_cell);
  const std::string address = ReadServerAddress(cell);
  if (address.empty() || FindServerRecord(address).empty()) {
    return DeleteBindingOutcome::kNone;
  }
  if (!prompter.AskYesNo("Korvan", "确定要删除 " + std::string(address_cell) + " 的IP绑定吗？")) {
    return DeleteBindingOutcome::kDeclined;
  }
  // Removed from the file as it is now, so no binding another process made meanwhile is
  // written back over.
  const ConfigurationChange removal = ModifyConfiguration(
      [&address](std::string& text) { return RemoveServerRecordFrom(text, address); });
  if (removal == ConfigurationChange::kUnchanged) {
    return DeleteBindingOutcome::kNone;
  }
  WriteOperationLog("-", GetOperatorName(), "删除绑定：" + address);
  return removal == ConfigurationChange::kSaved ? DeleteBindingOutcome::kDeleted
                                                : DeleteBindingOutcome::kUnsaved;
}

}  // namespace krv
