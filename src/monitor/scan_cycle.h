// One pass over the server list: every listed server is asked for its notifications
// (which also authorises the administrator's current address there), several at once
// (the ScanConcurrency setting; 1 asks them one after the other); the rows show the
// outcome, the notifications go to the message logs and the first four of them to the
// pop-up. Every change to the view, the logs and the settings file is made on the
// thread that runs the cycle, one server's in the order of the sequential scan.
#pragma once

#include <atomic>
#include <chrono>
#include <string>
#include <string_view>

#include "channel/exchange_limits.h"
#include "channel/server_commands.h"
#include "foundation/text.h"
#include "monitor/scan_exchanges.h"
#include "monitor/scan_ini_writes.h"
#include "monitor/scan_view.h"
#include "system/ini_reader.h"

namespace krv {

enum class CycleOutcome {
  kScanned,    // every row was scanned
  kNoServers,  // the list is empty; the status line says so
  kStopped,    // the stop flag was seen
};

struct CycleResult {
  CycleOutcome outcome = CycleOutcome::kScanned;
  int period_ms = 0;  // the wait until the next cycle; set once a scan began
};

// The server address of an address cell: blanks removed, cut before "（".
std::string ReadServerAddress(std::string_view cell);
// " " + address, with "（" + note + "）" behind it when there is a note.
std::string MakeAddressCell(std::string_view address, std::string_view note);
// What a failure reply's error text becomes in the system log and the status line.
std::string MakeServerErrorText(std::string_view address, std::string_view error);
// Why a reply without "<ok>" failed: its data element; else a bare text of the
// transport ("数据头错误", …); else, when a server was asked (has_record) but said
// nothing, "服务器无应答". Empty for a server without a binding record.
std::string ReadFailureReason(std::string_view reply, bool has_record);

class ScanCycle {
 public:
  explicit ScanCycle(ScanView& view, ExchangeLimits limits = {});

  // stop, when given, is looked at before each row, with an empty list and while
  // servers are asked; so is the cancel token of the limits. Either ends the cycle
  // within a fraction of a second, exchanges under way included; rows whose replies
  // were not taken yet are then left as they are.
  CycleResult RunCycle(const std::atomic<bool>* stop = nullptr);

 private:
  // Writes what the reply of one row brought; appends its new notification texts.
  void TakeRowReply(const ScanReply& reply, ScanIniWrites& writes, TextList& notices,
                    bool sequential);
  // Steps of TakeRowReply for a reply with and without "<ok>".
  void TakeReply(int row, std::string_view address, std::string_view reply, ScanIniWrites& writes,
                 TextList& notices);
  // error: the reason of ReadFailureReason.
  void TakeFailure(int row, std::string_view address, const std::string& error, bool sequential);
  // last: the stored time of the last successful contact, or empty.
  void ShowLastContact(int row, const std::string& last);
  void ColourCell(int row, int column, RgbColour colour, std::string_view text);

  ScanView& view_;
  ExchangeLimits limits_;
};

}  // namespace krv
