// What the two day-log viewers show, independent of any window toolkit. The windows
// and the command-line client implement ViewerView; the viewer classes decide every
// text and state, the view only displays them.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace krv {

// Why a day row looks the way it does.
enum class DayRowState {
  Present,   // the day's file exists: white
  Missing,   // the day's file does not exist (yet): light grey
  Fetching,  // the day is being downloaded right now: amber
};

// Background of a day row as a Windows COLORREF (0x00BBGGRR); the text is black.
constexpr std::uint32_t GetDayRowColour(DayRowState state) {
  switch (state) {
    case DayRowState::Missing:
      return 0xE6E6E6;
    case DayRowState::Fetching:
      return 0x2878B4;
    case DayRowState::Present:
      break;
  }
  return 0xFFFFFF;
}

struct DayRow {
  std::string number;     // column "ID"
  std::string day;        // column "时间"
  std::string file_name;  // column "路径" (hidden)
  DayRowState state = DayRowState::Present;
};

// The six columns of an entry row: "序号", "日期", "时间", "服务器", "操作者", "详细".
using EntryRow = std::array<std::string, 6>;

struct ViewerColumn {
  std::string_view name;
  int width;  // pixels; 0 hides the column
  bool right_aligned = false;
};

class ViewerView {
 public:
  virtual ~ViewerView() = default;

  virtual void SetStatusText(std::string_view text) = 0;
  // Shown in the title as "(" + text + ")"; empty clears it (see MakeViewerTitle).
  virtual void SetProgressText(std::string_view text) = 0;
  // The label that counts the days ("日期：" at first).
  virtual void SetDayCountText(std::string_view text) = 0;
  // The label that counts the entries of the shown day.
  virtual void SetEntryCountText(std::string_view text) = 0;

  // Replaces every day row.
  virtual void SetDayRows(const std::vector<DayRow>& rows) = 0;
  // Recolours one row and repaints it at once: a download in between blocks the window.
  virtual void SetDayRowState(int row, DayRowState state) = 0;
  // Selects the row and scrolls it into view.
  virtual void SelectDayRow(int row) = 0;

  // Replaces every entry row; an empty list clears the entry list.
  virtual void SetEntryRows(const std::vector<EntryRow>& rows) = 0;
  // The four links "首页", "前一页", "后一页", "尾页".
  virtual void SetPagingEnabled(bool enabled) = 0;

  // Lets pending window events run once, before a request blocks the window.
  virtual void ProcessPendingEvents() = 0;
};

}  // namespace krv
