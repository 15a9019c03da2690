// krvsafe list and krvsafe unbind: the main window's server list and its deletion.
#include <ostream>

#include "krvsafe/command_context.h"
#include "krvsafe/json_output.h"
#include "krvsafe/text_table.h"
#include "monitor/scan_cycle.h"
#include "monitor/scan_view.h"
#include "monitor/server_list.h"

namespace krv::cli {

namespace {

// The address cell is reduced to the bare address with ReadServerAddress; the note comes from its
// own column.
void WriteServersJson(std::ostream& out, const std::vector<ServerListRow>& rows) {
  Json servers = Json::array();
  for (const ServerListRow& row : rows) {
    servers.push_back({{"id", MakeJsonText(row[kRowNumberColumn])},
                       {"address", MakeJsonText(ReadServerAddress(row[kAddressColumn]))},
                       {"note", MakeJsonText(row[kNoteColumn])},
                       {"last_contact", MakeJsonText(row[kLastTimeColumn])},
                       {"version", MakeJsonText(row[kVersionColumn])}});
  }
  WriteJson(out, {{"servers", servers}});
}

}  // namespace

// The JSON form has a separate note field, while the table shows the address cell as stored, with
// the state and note columns left out.
int RunListCommand(CommandContext& context) {
  const std::vector<ServerListRow> rows = ListServerRows();
  if (context.json) {
    WriteServersJson(context.out, rows);
    return kExitOk;
  }
  // The count line precedes the table in the text form only.
  PrintRow(context.out, MakeServerCountLabel(rows.size()));
  // The state column only means something during a scan.
  const int columns[] = {kRowNumberColumn, kAddressColumn, kLastTimeColumn, kVersionColumn};
  std::vector<std::string> header;
  for (const int column : columns) {
    header.emplace_back(kServerListHeaders[static_cast<std::size_t>(column)]);
  }
  TextTable table(std::move(header));
  for (const ServerListRow& row : rows) {
    std::vector<std::string> cells;
    for (const int column : columns) {
      cells.push_back(row[static_cast<std::size_t>(column)]);
    }
    table.AddRow(std::move(cells));
  }
  table.Write(context.out);
  return kExitOk;
}

int RunUnbindCommand(CommandContext& context) {
  // RequireBoundServer has already reported an unknown server when it returns empty, so only the
  // exit status is left to give.
  const std::string address = RequireBoundServer(context, PositionalAt(context, 0));
  if (address.empty()) {
    return kExitRefused;
  }
  // The question names the row as the list shows it, note included.
  std::string cell;
  // The address cell of the matching row is what DeleteServerBinding receives; cell stays empty
  // when no row matches.
  for (const ServerListRow& row : ListServerRows()) {
    if (ReadServerAddress(row[kAddressColumn]) == address) {
      cell = row[kAddressColumn];
      break;
    }
  }
  // A declined confirmation exits with 1 and no message; kNone falls through to the "no bound
  // server" report.
  switch (DeleteServerBinding(cell, context.prompter)) {
    case DeleteBindingOutcome::kDeleted:
      context.out << "removed the binding of " << address << "\n";
      return kExitOk;
    case DeleteBindingOutcome::kUnsaved:
      return ReportFailure(context, "the binding of " + address +
                                        " is removed, but the configuration could not be saved");
    case DeleteBindingOutcome::kDeclined:
      return kExitRefused;
    case DeleteBindingOutcome::kNone:
      break;
  }
  return ReportFailure(context, "no bound server " + address);
}

}  // namespace krv::cli
