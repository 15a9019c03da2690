// A view that records what the viewers show, a prompter that answers from a script, and
// a folder of day logs in the temporary app folder.
#pragma once

#include <deque>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "foundation/files.h"
#include "monitor/prompter.h"
#include "storage/local_logs.h"
#include "support/test_support.h"
#include "viewers/viewer_view.h"

namespace krv::test {

class RecordingView : public ViewerView {
 public:
  // Every status is kept in order, and status() reads the latest one.
  void SetStatusText(std::string_view text) override { statuses.emplace_back(text); }
  void SetProgressText(std::string_view text) override { progress = text; }
  void SetDayCountText(std::string_view text) override { day_count = text; }
  void SetEntryCountText(std::string_view text) override { entry_count = text; }
  void SetDayRows(const std::vector<DayRow>& rows) override { day_rows = rows; }
  // Each state change is logged, then applied to the stored row; at() throws for a row that was
  // never set through SetDayRows.
  void SetDayRowState(int row, DayRowState state) override {
    state_changes.emplace_back(row, state);
    day_rows.at(static_cast<std::size_t>(row)).state = state;
  }
  void SelectDayRow(int row) override { selected_day = row; }
  // Each call replaces all rows and bumps entry_updates, so a test can tell a redraw from no call
  // at all.
  void SetEntryRows(const std::vector<EntryRow>& rows) override {
    entries = rows;
    ++entry_updates;
  }
  void SetPagingEnabled(bool enabled) override { paging_enabled = enabled; }
  // Counts how often the viewer yields to pending events during long work.
  void ProcessPendingEvents() override { ++pending_event_rounds; }

  const std::string& status() const { return statuses.back(); }
  // Collects one field from every shown entry row, for example the content field at index 5.
  std::vector<std::string> Column(std::size_t column) const {
    std::vector<std::string> cells;
    for (const EntryRow& row : entries) cells.push_back(row[column]);
    return cells;
  }
  std::vector<std::string> Days() const {
    std::vector<std::string> days;
    for (const DayRow& row : day_rows) days.push_back(row.day);
    return days;
  }

  // Starts with one empty status, so status() has something to return before the viewer sets any.
  std::vector<std::string> statuses{""};
  std::string progress;
  std::string day_count;
  std::string entry_count;
  std::vector<DayRow> day_rows;
  std::vector<std::pair<int, DayRowState>> state_changes;
  // -1 means no day row has been selected yet.
  int selected_day = -1;
  std::vector<EntryRow> entries;
  int entry_updates = 0;
  bool paging_enabled = false;
  int pending_event_rounds = 0;
};

class ScriptedPrompter : public Prompter {
 public:
  struct Message {
    std::string caption;
    PromptIcon icon;
    std::string text;
  };

  void ShowMessage(std::string_view caption, PromptIcon icon, std::string_view text) override {
    messages.push_back({std::string(caption), icon, std::string(text)});
  }
  // Each question is recorded, then answered from the front of answers in order.
  bool AskYesNo(std::string_view caption, std::string_view text) override {
    questions.push_back({std::string(caption), PromptIcon::Question, std::string(text)});
    // A question with no scripted answer fails the test and is answered "no".
    if (answers.empty()) {
      ADD_FAILURE() << "unexpected question: " << text;
      return false;
    }
    const bool answer = answers.front();
    answers.pop_front();
    return answer;
  }

  std::deque<bool> answers;
  std::vector<Message> messages;
  std::vector<Message> questions;
};

// A day-log line in the five-field form.
inline std::string LogLine(const std::string& day, const std::string& time,
                           const std::string& source, const std::string& operator_name,
                           const std::string& content) {
  // Fields are joined by single spaces, so a field that itself contains a space reads as more
  // fields to the viewer.
  return day + " " + time + " " + source + " " + operator_name + " " + content;
}

// Writes a log file as the client stores them: the three header lines, then the lines,
// every line ended with CR LF.
inline void WriteDayLog(const std::string& name, const std::vector<std::string>& lines) {
  // Creates the log folder first, so a test may write a log before the fixture has made it.
  CreateFolder(GetLogDir());
  // Three header lines starting with "#" come before the data, and every line, headers included,
  // ends in CR LF.
  std::string bytes =
      "#Software: Korvan·Tesmo【企业版】\r\n#Version: 4.0.0\r\n#Fields: 日期 时间 来源 操作者 "
      "内容\r\n";
  for (const std::string& line : lines) bytes += line + "\r\n";
  WriteRawFile(GetLogDir() + name, bytes);
}

}  // namespace krv::test
