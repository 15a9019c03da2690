// One pass over the server list: every listed server is asked for its notifications
// (which also authorises the administrator's current address there), one after the
// other; the rows show the outcome, the notifications go to the message logs and the
// first four of them to the pop-up.
#pragma once

#include <atomic>
#include <string>
#include <string_view>

#include "channel/exchange_limits.h"
#include "channel/server_commands.h"
#include "foundation/text.h"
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

class ScanCycle {
 public:
  explicit ScanCycle(ScanView& view, ExchangeLimits limits = {});

  // stop, when given, is looked at before each row and with an empty list; a server
  // being scanned is never interrupted.
  CycleResult RunCycle(const std::atomic<bool>* stop = nullptr);

 private:
  // Appends the row's new notification texts to notices.
  void ScanRow(int row, CIniReader& ini, TextList& notices);
  // Steps of ScanRow for a reply with and without "<ok>".
  void TakeReply(int row, std::string_view address, std::string_view reply, CIniReader& ini,
                 TextList& notices);
  void TakeFailure(int row, std::string_view address, std::string_view reply);
  void ShowLastContact(int row, std::string_view address, const CIniReader& ini);
  void ColourCell(int row, int column, RgbColour colour, std::string_view text);

  ScanView& view_;
  CServerCmd commands_;
};

}  // namespace krv
