#include "monitor/scan_ini_writes.h"

#include <algorithm>

namespace krv {
namespace {

constexpr std::string_view kUpTimeSection = "UpTime";
constexpr std::string_view kServerNoteSection = "SvNote";

}  // namespace

ScanIniWrites::ScanIniWrites(CIniReader& ini, int max_rows, std::chrono::milliseconds max_age)
    : ini_(ini), max_rows_(std::max(max_rows, 1)), max_age_(max_age) {}

ScanIniWrites::~ScanIniWrites() {
  Flush();
}

std::string ScanIniWrites::GetUpTime(std::string_view server) const {
  return Read(kUpTimeSection, server);
}

void ScanIniWrites::SetUpTime(std::string_view server, std::string_view time_text) {
  Hold(kUpTimeSection, server, time_text);
}

std::string ScanIniWrites::GetServerNote(std::string_view server) const {
  return Read(kServerNoteSection, server);
}

void ScanIniWrites::SetServerNote(std::string_view server, std::string_view note) {
  Hold(kServerNoteSection, server, note);
}

void ScanIniWrites::EndRow(Clock::time_point now) {
  if (pending_.empty()) {
    return;
  }
  if (!oldest_) {
    oldest_ = now;
  }
  if (++pending_rows_ >= max_rows_ || now - *oldest_ >= max_age_) {
    Flush();
  }
}

void ScanIniWrites::FlushIfOld(Clock::time_point now) {
  if (oldest_ && now - *oldest_ >= max_age_) {
    Flush();
  }
}

bool ScanIniWrites::Flush() {
  if (pending_.empty()) {
    return true;
  }
  const bool written = ini_.WriteValues(pending_);
  pending_.clear();
  pending_rows_ = 0;
  oldest_.reset();
  return written;
}

std::string ScanIniWrites::Read(std::string_view section, std::string_view key) const {
  // The latest value held back wins, as it would in the file once written. The profile
  // calls compare names without regard to case; the scan's keys are IPv4 addresses and
  // its sections fixed, so an exact match finds them.
  const auto held = std::find_if(pending_.rbegin(), pending_.rend(), [&](const IniWrite& write) {
    return write.section == section && write.key == key;
  });
  if (held != pending_.rend()) {
    // As the file gives it back: line breaks became blanks, outer blanks are not kept.
    std::string value = held->value;
    std::replace_if(
        value.begin(), value.end(), [](char c) { return c == '\r' || c == '\n'; }, ' ');
    const auto first = value.find_first_not_of(" \t");
    if (first == std::string::npos) {
      return {};
    }
    return value.substr(first, value.find_last_not_of(" \t") - first + 1);
  }
  return ini_.ReadValue(section, key);
}

void ScanIniWrites::Hold(std::string_view section, std::string_view key, std::string_view value) {
  pending_.push_back({std::string(section), std::string(key), std::string(value)});
}

}  // namespace krv
