#include "monitor/scan_cycle.h"

#include <utility>

#include "foundation/addresses.h"
#include "foundation/clock.h"
#include "foundation/datetime.h"
#include "foundation/markup.h"
#include "monitor/own_address.h"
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

ScanCycle::ScanCycle(ScanView& view, ExchangeLimits limits) : view_(view), commands_(limits) {}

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
  TextList notices;
  for (int row = 0; row < rows; ++row) {
    if (stopped()) {
      return {CycleOutcome::kStopped, period_ms};
    }
    ScanRow(row, ini, notices);
  }
  view_.StartCountdown();

  // The rest are already in the message logs.
  if (notices.size() > kMaxPopupNotices) {
    notices.resize(kMaxPopupNotices);
  }
  if (!notices.empty()) {
    view_.ShowNotifications(notices);
  }
  return {CycleOutcome::kScanned, period_ms};
}

void ScanCycle::ScanRow(int row, CIniReader& ini, TextList& notices) {
  const std::string address = ReadServerAddress(view_.GetCellText(row, kAddressColumn));
  if (!IsValidIPv4(address)) {
    ColourCell(row, kStatusColumn, kStatusRed, " IP错误");
    return;
  }
  view_.SetCellText(row, kStatusColumn, " 连接中..");
  const std::string reply = commands_.PullNotices(address);
  // A server that fails to say it leaves the address unknown; the next one is asked.
  if (GetOwnPublicAddress().empty()) {
    const std::string ip_reply = commands_.GetClientIp(address);
    if (ip_reply.starts_with("<ok>")) {
      SetOwnPublicAddress(GetTagValue(ip_reply, "<ip>", "</ip>"));
    }
  }
  if (FindText(reply, "<ok>") != std::string::npos) {
    TakeReply(row, address, reply, ini, notices);
  } else {
    TakeFailure(row, address, reply);
  }
  ShowLastContact(row, address, ini);
}

void ScanCycle::TakeReply(int row, std::string_view address, std::string_view reply,
                          CIniReader& ini, TextList& notices) {
  std::string note = GetTagValue(reply, "<servernote>", "</servernote>");
  TrimToken(" ", note);
  ini.SetUpTime(address, GetDateTimeText());
  // Every write replaces the whole settings file, and a note seldom changes: the same
  // value is not written again.
  if (ini.GetServerNote(address) != note) {
    ini.SetServerNote(address, note);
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

void ScanCycle::TakeFailure(int row, std::string_view address, std::string_view reply) {
  const std::string error = GetTagValue(reply, "<data>", "</data>");
  if (!error.empty()) {
    const std::string text = MakeServerErrorText(address, error);
    WriteSystemLog(text);
    view_.SetStatusText(text);
    SleepMs(kErrorShowMs);
  }
  if (FindText(error, "授权失败") != std::string::npos) {
    ColourCell(row, kStatusColumn, kStatusAmber, " 授权失败");
  } else {
    ColourCell(row, kStatusColumn, kStatusRed, " 连接失败");
  }
}

void ScanCycle::ShowLastContact(int row, std::string_view address, const CIniReader& ini) {
  const std::string last = ini.GetUpTime(address);
  ColourCell(row, kLastTimeColumn, DaysSince(last) < 1 ? kStatusGreen : kStatusAmber, " " + last);
}

void ScanCycle::ColourCell(int row, int column, RgbColour colour, std::string_view text) {
  view_.AppendCellColour({row, column, colour});
  view_.SetCellText(row, column, text);
}

}  // namespace krv
