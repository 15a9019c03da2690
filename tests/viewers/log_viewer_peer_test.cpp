// The log viewer against the in-process server peer on loopback, through the real
// command layer.
#include <gtest/gtest.h>

#include "exchange/peer_fixture.h"
#include "viewers/log_viewer.h"
#include "viewers/viewer_fakes.h"

namespace krv {
namespace {

using test::LogLine;
using test::ReadRawFile;

class LogViewerPeerTest : public test::PeerTest {
 protected:
  test::TempDir temp_;
  test::ScopedClock clock_{2024, 5, 3, 10};
  test::RecordingView view_;
  test::ScriptedPrompter prompter_;
};

TEST_F(LogViewerPeerTest, DownloadsTheServersDaysAndKeepsAnUnchangedCopy) {
  ASSERT_TRUE(server_->SetDayLog("2024-05-01",
                                 LogLine("2024-05-01", "08:00:00", "svc", "root", "hello") + "\n"));
  ASSERT_TRUE(server_->SetDayLog("2024-05-02",
                                 LogLine("2024-05-02", "09:00:00", "ui", "root", "world") + "\n"));
  LogViewer viewer(view_, prompter_);
  viewer.Open(test::kPeerAddress);
  viewer.Load();

  // The peer lists its own log of today too.
  const std::vector<std::string> days = view_.Days();
  ASSERT_GE(days.size(), 2u);
  EXPECT_EQ(days[0], "2024-05-01");
  EXPECT_EQ(days[1], "2024-05-02");
  const std::string path = GetLogDir() + "tsm2024-05-02(127.0.0.1).log";
  EXPECT_EQ(ReadRawFile(path), "2024-05-02 09:00:00 ui root world\r\n");
  for (const DayRow& row : view_.day_rows) EXPECT_EQ(row.state, DayRowState::Present);

  // Same size, other bytes: only a "same" reply leaves the marker in place.
  std::string marked = ReadRawFile(path);
  marked.replace(marked.find("world"), 5, "WORLD");
  test::WriteRawFile(path, marked);
  viewer.RefetchDay(1);
  EXPECT_EQ(ReadRawFile(path), marked);
  EXPECT_EQ(view_.Column(5), std::vector<std::string>{"WORLD"});
  EXPECT_NE(std::find(view_.statuses.begin(), view_.statuses.end(), "获取成功！"),
            view_.statuses.end());
}

}  // namespace
}  // namespace krv
