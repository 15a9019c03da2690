/*
 * Keeps one process-wide address string behind a mutex; readers get a copy and writers replace it
 * whole.
 */
#include "monitor/own_address.h"

#include <mutex>

namespace krv {
namespace {

std::mutex& AddressMutex() {
  static std::mutex mutex;
  return mutex;
}

std::string& AddressText() {
  static std::string address;
  return address;
}

}  // namespace

std::string GetOwnPublicAddress() {
  std::lock_guard lock(AddressMutex());
  return AddressText();
}

void SetOwnPublicAddress(std::string_view address) {
  std::lock_guard lock(AddressMutex());
  AddressText() = address;
}

}  // namespace krv
