// The contact times and notes a scan cycle learns, held back and written to the settings
// ini file together: one locked read-modify-rename of the whole file for many servers
// instead of one or two per server, which made the file the bulk of a cycle's time over
// many servers. What is held back is written once max_rows rows were taken or max_age has
// passed since the oldest of them, whichever comes first, and when the cycle ends or stops
// (at the latest when this is destroyed), so a cycle cut short by a kill loses at most
// that much. Reads of the cycle see the values held back.
#pragma once

#include <chrono>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "system/ini_reader.h"

namespace krv {

class ScanIniWrites {
 public:
  using Clock = std::chrono::steady_clock;

  // max_rows 1 writes every row's values before the next row is taken, as separate
  // writes would.
  ScanIniWrites(CIniReader& ini, int max_rows, std::chrono::milliseconds max_age);
  ~ScanIniWrites();
  ScanIniWrites(const ScanIniWrites&) = delete;
  ScanIniWrites& operator=(const ScanIniWrites&) = delete;

  std::string GetUpTime(std::string_view server) const;
  void SetUpTime(std::string_view server, std::string_view time_text);
  std::string GetServerNote(std::string_view server) const;
  void SetServerNote(std::string_view server, std::string_view note);

  // One row's values are complete: writes what is held back when it is due.
  void EndRow(Clock::time_point now);
  // Writes what is held back once it is older than max_age; for the waits between rows.
  void FlushIfOld(Clock::time_point now);
  // False when a write failed; what was held back is dropped either way, so later reads
  // give what the file holds.
  bool Flush();

 private:
  std::string Read(std::string_view section, std::string_view key) const;
  void Hold(std::string_view section, std::string_view key, std::string_view value);

  CIniReader& ini_;
  const int max_rows_;
  const std::chrono::milliseconds max_age_;
  std::vector<IniWrite> pending_;
  int pending_rows_ = 0;
  std::optional<Clock::time_point> oldest_;
};

}  // namespace krv
