// Restarting system services, and clearing the DNS cache through the resolver service
// that keeps it. Every step is a program started with an argument list through the
// ProgramRunner (systemctl, resolvectl), so tests never touch a real service.
#pragma once

#include <string>
#include <string_view>

#include "system/program_runner.h"
#include "system/user_message.h"

namespace krv {

struct ServiceReport {
  bool ok = false;
  std::string text;  // what happened, for the user or a log
};

struct DnsCacheResult {
  ServiceReport report;
  UserMessage message;  // "DNS缓存清理完毕！" on success, else a warning with the report
};

class CServiceCtrl {
 public:
  explicit CServiceCtrl(ProgramRunner& runner = DefaultProgramRunner());

  // systemctl restart of the unit. Names other than letters, digits and "@._-", or
  // beginning with '-', are refused without starting anything.
  ServiceReport RestartService(std::string_view service_name);

  // Flushes the cache of systemd-resolved (resolvectl flush-caches, or a restart of the
  // service when that fails) and restarts nscd, each only where it runs. With neither
  // running there is no cache to clear, which counts as success.
  DnsCacheResult ClearDnsCache();

 private:
  bool IsActive(const std::string& unit);

  ProgramRunner& runner_;
};

}  // namespace krv
