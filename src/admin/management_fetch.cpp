/*
 * Fetches a server's settings for the management window and keeps the state shared between the
 * window thread and the worker. FetchServerData sends command 5, then command 12 only if command 5
 * succeeded, and builds the status line. ManagementSession guards its flags and texts with one
 * mutex. The window marks a fetch with ScheduleFetch or TryScheduleFetch before starting the
 * worker. The worker's RunFetch clears busy and sets worker_finished when done.
 */
#include "admin/management_fetch.h"

#include "admin/reply_text.h"
#include "channel/server_commands.h"
#include "foundation/markup.h"
#include "storage/server_records.h"

namespace krv {

bool CheckManagementTarget(std::string_view address, Prompter& prompter) {
  if (!address.empty()) return true;
  prompter.ShowMessage(kAdminCaption, PromptIcon::Error, "参数错误！");
  return false;
}

bool ReadCdnBinding(std::string_view address) {
  return GetTagValue(FindServerRecord(address), "<cdn>", "</cdn>") == "1";
}

std::string MakeConnectingStatus(std::string_view address) {
  return "正在连接服务器[" + std::string(address) + "]...";
}

FetchResult FetchServerData(std::string_view address, const ExchangeLimits& limits) {
  FetchResult result;
  const std::string settings = CServerCmd(limits).GetSettings(address);
  const std::string server(address);
  // A failed reply yields a status with the data element's error when present. The result has
  // connected false and no reply.
  if (!ReplyStartsOk(settings)) {
    const std::string error = GetTagValue(settings, "<data>", "</data>");
    result.status = error.empty() ? "服务器[" + server + "]连接失败。"
                                  : "服务器[" + server + "]连接失败：" + error;
    return result;
  }
  const std::string client = CServerCmd(limits).GetClientIp(address);
  // A failed command 12 only leaves client_address empty; the fetch still counts as connected.
  if (ReplyStartsOk(client)) result.client_address = GetTagValue(client, "<ip>", "</ip>");
  result.connected = true;
  result.reply = settings;
  result.status = "服务器[" + server + "]连接成功。";
  return result;
}

ManagementSession::ManagementSession(std::string address, ExchangeLimits limits)
    : address_(std::move(address)), limits_(limits) {}

void ManagementSession::ScheduleFetch() {
  std::lock_guard lock(mutex_);
  // Unconditional: it marks busy even when a fetch is already pending.
  busy_ = true;
}

bool ManagementSession::TryScheduleFetch() {
  std::lock_guard lock(mutex_);
  if (busy_) return false;
  busy_ = true;
  return true;
}

FetchResult ManagementSession::RunFetch() {
  {
    std::lock_guard lock(mutex_);
    // Cleared before the exchange, so CanClose() is false and connected() false while the worker
    // blocks.
    worker_finished_ = false;
    connected_ = false;
    client_address_.clear();
  }
  FetchResult result = FetchServerData(address_, limits_);
  std::lock_guard lock(mutex_);
  connected_ = result.connected;
  // A failed fetch keeps the previous reply_, so TakeReply() still returns the last good one.
  if (result.connected) {
    reply_ = result.reply;
    client_address_ = result.client_address;
  }
  // Cleared together under the lock, so no reader sees busy cleared while worker_finished is still
  // false.
  busy_ = false;
  worker_finished_ = true;
  return result;
}

std::string ManagementSession::TakeReply() const {
  std::lock_guard lock(mutex_);
  // Returns a copy and leaves reply_ in place; repeated calls give the same text.
  return reply_;
}

std::string ManagementSession::client_address() const {
  std::lock_guard lock(mutex_);
  return client_address_;
}

bool ManagementSession::busy() const {
  std::lock_guard lock(mutex_);
  return busy_;
}

bool ManagementSession::connected() const {
  std::lock_guard lock(mutex_);
  return connected_;
}

bool ManagementSession::CanClose() const {
  std::lock_guard lock(mutex_);
  return worker_finished_;
}

}  // namespace krv
