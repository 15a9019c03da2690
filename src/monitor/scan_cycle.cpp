#include "monitor/scan_cycle.h"

#include <algorithm>
#include <optional>
#include <utility>

#include "foundation/addresses.h"
#include "foundation/clock.h"
#include "foundation/datetime.h"
#include "foundation/markup.h"
#include "monitor/own_address.h"
#include "monitor/scan_concurrency.h"
#include "monitor/scan_exchanges.h"
#include "monitor/scan_ini_writes.h"
#include "monitor/scan_notices.h"
#include "monitor/scan_period.h"
#include "storage/configuration.h"
#include "storage/local_logs.h"

namespace krv {
namespace {

constexpr std::string_view kNoServersText = "未添加绑定服务器";
constexpr std::string_view kScanningText = "正在拉取服务器信息...";
// How long an error stays in the status line before the next server is asked.
constexpr int kErrorShowMs = 200;
// While servers are asked, the stop flag is looked at this often.
constexpr std::chrono::milliseconds kStopLook{50};
// Contact times and notes of servers asked at once are written together: every 100
// rows, so a write of the whole file costs little per server, and at least every
// 500 ms, so a cycle cut short by a kill loses only what its last half second learned
// (a stop or the end of the cycle writes everything). Asked one after the other, each
// row's values are written before the next server is asked.
constexpr int kIniBatchRows = 100;
constexpr std::chrono::milliseconds kIniBatchAge{500};

}  // namespace

std::string ReadServerAddress(std::string_view cell) {
  return TextBefore(RemoveAllText(cell, " "), "（");
}

std::string MakeAddressCell(std::string_view address, std::string_view note) {
  std::string cell = " " + std::string(address);
  if (!note.empty()) {
    cell += "（" + std::string(note) + "）";
  }
  return cell;
}

std::string MakeServerErrorText(std::string_view address, std::string_view error) {
  return "与服务器[" + std::string(address) + "]通信出错：" + std::string(error);
}

std::string ReadFailureReason(std::string_view reply, bool has_record) {
  std::string reason = GetTagValue(reply, "<data>", "</data>");
  if (reason.empty() && reply.find('<') == std::string_view::npos) {
    reason = reply;
  }
  if (reason.empty() && reply.empty() && has_record) {
    reason = "服务器无应答";
  }
  return reason;
}

ScanCycle::ScanCycle(ScanView& view, ExchangeLimits limits)
    : view_(view), limits_(std::move(limits)) {}

CycleResult ScanCycle::RunCycle(const std::atomic<bool>* stop) {
  const auto stopped = [stop] { return stop != nullptr && stop->load(); };
  const int rows = view_.GetRowCount();
  if (rows <= 0) {
    if (stopped()) {
      return {CycleOutcome::kStopped, 0};
    }
    if (view_.GetStatusText() != kNoServersText) {
      view_.SetStatusText(kNoServersText);
    }
    return {CycleOutcome::kNoServers, 0};
  }

  const int period_ms = ParseScanPeriod(GetRequestRate());
  view_.SetStatusText(kScanningText);
  view_.SetRemainingTime(period_ms);
  view_.StopCountdown();
  for (int row = 0; row < rows; ++row) {
    view_.SetCellText(row, kStatusColumn, "");
  }
  view_.ClearCellColours();

  CIniReader ini(GetSettingsIniPath());
  const int concurrency = ReadScanConcurrency(ini);
  const bool sequential = concurrency == 1;
  // The cycle's own token: a stop seen here ends the exchanges under way too.
  ExchangeLimits limits = limits_;
  limits.cancel = CancelToken::Make();
  // Made before the exchanges so that it writes what it holds only once they ended.
  ScanIniWrites writes(ini, sequential ? 1 : kIniBatchRows, kIniBatchAge);
  ScanExchanges exchanges(concurrency, limits, ReadScanRecords());
  const auto must_stop = [&] { return stopped() || IsCancelled(limits_.cancel); };
  PopupBatch popup;
  int next_row = 0;
  int asking = 0;
  while (next_row < rows || asking > 0) {
    while (asking < concurrency && next_row < rows && !must_stop()) {
      const int row = next_row++;
      const std::string address = ReadServerAddress(view_.GetCellText(row, kAddressColumn));
      if (!IsValidIPv4(address)) {
        ColourCell(row, kStatusColumn, kStatusRed, " IP错误");
        continue;
      }
      view_.SetCellText(row, kStatusColumn, " 连接中..");
      exchanges.Submit({row, address});
      ++asking;
    }
    if (must_stop()) {
      writes.Flush();
      return {CycleOutcome::kStopped, period_ms};
    }
    if (asking == 0) {
      continue;
    }
    using Steady = std::chrono::steady_clock;
    auto wait = kStopLook;
    if (const auto due = popup.NextDue(); due && !sequential) {
      wait = std::clamp(std::chrono::ceil<std::chrono::milliseconds>(*due - Steady::now()),
                        std::chrono::milliseconds{0}, kStopLook);
    }
    if (std::optional<ScanReply> reply = exchanges.WaitReply(wait)) {
      --asking;
      TextList texts;
      TakeRowReply(*reply, writes, texts, sequential);
      popup.AddResult(texts, Steady::now());
    }
    writes.FlushIfOld(Steady::now());
    if (!sequential) {
      if (std::optional<TextList> due = popup.TakeDue(Steady::now(), false)) {
        view_.ShowNotifications(*due);
      }
    }
  }
  writes.Flush();
  view_.StartCountdown();

  // Beyond the first four the notifications are only in the message logs.
  if (std::optional<TextList> due = popup.TakeDue(std::chrono::steady_clock::now(), true)) {
    view_.ShowNotifications(*due);
  }
  return {CycleOutcome::kScanned, period_ms};
}

void ScanCycle::TakeRowReply(const ScanReply& reply, ScanIniWrites& writes, TextList& notices,
                             bool sequential) {
  if (FindText(reply.reply, "<ok>") != std::string::npos) {
    TakeReply(reply.row, reply.address, reply.reply, writes, notices);
  } else {
    TakeFailure(reply.row, reply.address, ReadFailureReason(reply.reply, reply.has_record),
                sequential);
  }
  writes.EndRow(std::chrono::steady_clock::now());
  // What the file holds or will hold: a contact time whose write failed shows the last
  // one stored.
  ShowLastContact(reply.row, writes.GetUpTime(reply.address));
}

void ScanCycle::TakeReply(int row, std::string_view address, std::string_view reply,
                          ScanIniWrites& writes, TextList& notices) {
  std::string note = GetTagValue(reply, "<servernote>", "</servernote>");
  TrimToken(" ", note);
  writes.SetUpTime(address, GetDateTimeText());
  // Every write replaces the whole settings file, and a note seldom changes: the same
  // value is not written again.
  if (writes.GetServerNote(address) != note) {
    writes.SetServerNote(address, note);
  }

  const std::string block = GetTagValue(reply, "<data>", "</data>");
  if (!block.empty()) {
    const std::string own_address = GetOwnPublicAddress();
    const std::string server(address);
    for (const std::string& line : SplitNoticeBlock(block)) {
      std::optional<ComposedNotice> notice = ComposeNotification(line, address, own_address);
      if (!notice) {
        continue;
      }
      // The day comes from the server: the log refuses one that is not a real date and
      // files the line under today instead, so it never shapes the file name.
      WriteMessageLog(server, notice->log_line, notice->date);
      view_.LogNotification(notice->text);
      notices.push_back(std::move(notice->text));
    }
  }

  const std::string auth = GetTagValue(reply, "<auth>", "</auth>");
  if (!auth.empty()) {
    ColourCell(row, kStatusColumn, kStatusAmber, " " + auth);
  } else {
    ColourCell(row, kStatusColumn, kStatusGreen, " 正常");
  }
  const std::string listed = ReadServerAddress(view_.GetCellText(row, kAddressColumn));
  view_.SetCellText(row, kAddressColumn, MakeAddressCell(listed, note));
}

void ScanCycle::TakeFailure(int row, std::string_view address, const std::string& error,
                            bool sequential) {
  if (!error.empty()) {
    const std::string text = MakeServerErrorText(address, error);
    WriteSystemLog(text);
    view_.SetStatusText(text);
    // Asked one after the other, the next server waits so the error can be read; asked
    // at once, the other servers' replies are not held back for it.
    if (sequential) {
      SleepMs(kErrorShowMs);
    }
  }
  if (FindText(error, "授权失败") != std::string::npos) {
    ColourCell(row, kStatusColumn, kStatusAmber, " 授权失败");
  } else {
    ColourCell(row, kStatusColumn, kStatusRed, " 连接失败");
  }
}

void ScanCycle::ShowLastContact(int row, const std::string& last) {
  ColourCell(row, kLastTimeColumn, DaysSince(last) < 1 ? kStatusGreen : kStatusAmber, " " + last);
}

void ScanCycle::ColourCell(int row, int column, RgbColour colour, std::string_view text) {
  view_.AppendCellColour({row, column, colour});
  view_.SetCellText(row, column, text);
}

}  // namespace krv
