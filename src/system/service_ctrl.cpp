/*
 * Restarts systemd units and clears DNS caches by running systemctl and resolvectl through the
 * injected ProgramRunner, judging each step only by its exit status. ClearDnsCache asks which
 * cache services are active, flushes or restarts each one, and folds every step's report into one
 * ServiceReport with AppendReport before turning it into a UserMessage.
 */
#include "system/service_ctrl.h"

#include "system/product_info.h"

namespace krv {
namespace {

constexpr char kResolved[] = "systemd-resolved";
constexpr char kNscd[] = "nscd";

bool IsUsableUnitName(std::string_view name) {
  if (name.empty() || name.front() == '-') return false;
  for (const char c : name) {
    const bool allowed = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') ||
                         (c >= '0' && c <= '9') || c == '@' || c == '.' || c == '_' || c == '-';
    if (!allowed) return false;
  }
  return true;
}

void AppendReport(ServiceReport& total, const ServiceReport& step) {
  // Step texts are joined by a full-width semicolon, and one failed step makes the whole report
  // fail.
  if (!total.text.empty()) total.text += "；";
  total.text += step.text;
  total.ok = total.ok && step.ok;
}

}  // namespace

CServiceCtrl::CServiceCtrl(ProgramRunner& runner) : runner_(runner) {}

ServiceReport CServiceCtrl::RestartService(std::string_view service_name) {
  const std::string name(service_name);
  if (!IsUsableUnitName(name)) return {false, "服务名称无效：" + name};
  if (runner_.RunAndWait({"systemctl", "restart", name}) != 0) {
    return {false, "无法重新启动服务 " + name};
  }
  return {true, "已重新启动服务 " + name};
}

bool CServiceCtrl::IsActive(const std::string& unit) {
  // A unit that cannot be asked about, because systemctl failed to start, counts as inactive.
  return runner_.RunAndWait({"systemctl", "is-active", "--quiet", unit}) == 0;
}

DnsCacheResult CServiceCtrl::ClearDnsCache() {
  ServiceReport total{true, ""};
  bool any_cache = false;
  if (IsActive(kResolved)) {
    any_cache = true;
    if (runner_.RunAndWait({"resolvectl", "flush-caches"}) == 0) {
      AppendReport(total, {true, std::string("已清空 ") + kResolved + " 的缓存"});
    } else {
      AppendReport(total, RestartService(kResolved));
    }
  }
  if (IsActive(kNscd)) {
    any_cache = true;
    AppendReport(total, RestartService(kNscd));
  }
  // ok stays true here, so the success message is shown.
  if (!any_cache) total.text = "没有正在运行的DNS缓存服务，无需清理";

  DnsCacheResult result{total, {}};
  result.message.caption = kCaptionKorvan;
  if (total.ok) {
    result.message.text = "DNS缓存清理完毕！";
    result.message.icon = MessageIcon::Information;
  } else {
    result.message.text = "DNS缓存清理失败：" + total.text;
    result.message.icon = MessageIcon::Warning;
  }
  return result;
}

}  // namespace krv
