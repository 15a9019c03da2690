/*
 * One process-wide atomic holds the flag, so any thread may set or clear it without a lock.
 */
#include "admin/changed_flag.h"

#include <atomic>

namespace krv {
namespace {

std::atomic<bool> g_changed{false};

}  // namespace

bool IsServerListChanged() {
  return g_changed.load();
}

void SetServerListChanged(bool changed) {
  g_changed.store(changed);
}

}  // namespace krv
