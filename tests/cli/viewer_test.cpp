/*
 * Exercises the log and messages commands against the fixture's server. log days copies each day
 * into a local cache file named by day and address. log fetch compares a day with the cache and
 * reports "same" or "ok". log show pages 30 lines at a time (61 lines give pages 1-30, 31-60 and
 * 61) and filters with a case-insensitive --grep. Messages come from notices queued on the server
 * and collected by one scan; their page counts follow the matching lines, while the total counts
 * all of them.
 */
#include "cli_fixture.h"
#include "foundation/files.h"
#include "krvsafe-peer/peer_state.h"

namespace krv::test {
namespace {

class ViewerTest : public BoundCliTest {
 protected:
  // count lines "date time source operator content" with numbered contents.
  static std::string DayLog(const std::string& day, int count, const std::string& word) {
    std::string text;
    for (int i = 1; i <= count; ++i) {
      text += day + " 09:00:00 svc ops " + word + std::to_string(i) + "\r\n";
    }
    return text;
  }

  std::string CacheFile(const std::string& day) const {
    return GetLogDir() + "tsm" + day + "(127.0.0.1).log";
  }

  // The lines of the output that begin with a row number and a blank.
  std::vector<std::string> Rows() const {
    std::vector<std::string> rows;
    std::istringstream text(out());
    for (std::string line; std::getline(text, line);) {
      // A row must begin with at least one digit followed by a blank. A result of 0 means the line
      // starts with no digit, and npos means the line is nothing but digits.
      const std::size_t digits = line.find_first_not_of("0123456789");
      if (digits > 0 && digits != std::string::npos && line[digits] == ' ') rows.push_back(line);
    }
    return rows;
  }
};

TEST_F(ViewerTest, LogDaysDownloadsWhatIsMissingAndFetchSaysSame) {
  ASSERT_TRUE(server_->SetDayLog("2024-05-01", DayLog("2024-05-01", 3, "alpha")));
  ASSERT_TRUE(server_->SetDayLog("2024-05-02", DayLog("2024-05-02", 2, "beta")));
  ASSERT_EQ(Run({"log", "days", kServer}), 0) << err();
  EXPECT_NE(out().find(Utf8("总日志数[")), std::string::npos) << out();
  EXPECT_NE(out().find("2024-05-01  present"), std::string::npos) << out();
  EXPECT_TRUE(FileExists(CacheFile("2024-05-01")));
  EXPECT_TRUE(FileExists(CacheFile("2024-05-02")));

  ASSERT_EQ(Run({"log", "fetch", kServer, "2024-05-01"}), 0) << err();
  // Fetching unchanged content reports "same". After the server's day grows to four lines, the
  // next fetch reports "ok" and the cache holds alpha4.
  EXPECT_EQ(out(), "2024-05-01: same\n");
  ASSERT_TRUE(server_->SetDayLog("2024-05-01", DayLog("2024-05-01", 4, "alpha")));
  ASSERT_EQ(Run({"log", "fetch", kServer, "2024-05-01"}), 0) << err();
  EXPECT_EQ(out(), "2024-05-01: ok\n");
  EXPECT_NE(ReadRawFile(CacheFile("2024-05-01")).find("alpha4"), std::string::npos);

  // Fetching every day asks for confirmation first. Without a terminal and without --yes, the
  // question goes to standard error and the run fails with 1; --yes lets it proceed.
  ASSERT_EQ(Run({"log", "fetch", kServer}), 1);
  EXPECT_NE(err().find(Utf8("即将从服务器 127.0.0.1 获取所有日志吗？")), std::string::npos);
  ASSERT_EQ(Run({"log", "fetch", kServer, "--yes"}), 0) << err();
}

TEST_F(ViewerTest, LogShowPagesAndFilters) {
  ASSERT_TRUE(server_->SetDayLog("2024-05-01", DayLog("2024-05-01", 61, "Entry")));
  ASSERT_EQ(Run({"log", "show", kServer, "2024-05-01", "--page", "3"}), 0) << err();
  ASSERT_EQ(Rows().size(), 1u) << out();
  EXPECT_TRUE(Rows()[0].starts_with("61 ")) << out();
  EXPECT_NE(Rows()[0].find("2024-05-01  09:00:00"), std::string::npos) << out();
  EXPECT_NE(Rows()[0].find(Utf8("服务端svc")), std::string::npos) << out();
  EXPECT_NE(out().find(Utf8("页码:3/3,显示第61-61条,总 61 条.")), std::string::npos) << out();

  ASSERT_EQ(Run({"log", "show", kServer, "2024-05-01", "--grep", "ENTRY6"}), 0) << err();
  // ENTRY6 matches Entry6, Entry60 and Entry61, so the match ignores case.
  EXPECT_EQ(Rows().size(), 3u) << out();  // entry6, entry60 and entry61
  EXPECT_NE(out().find(Utf8(",符合条件数 3")), std::string::npos) << out();

  // Asking for a page past the last one fails with 1 and names both counts. A day the server has
  // no log for also fails.
  EXPECT_EQ(Run({"log", "show", kServer, "2024-05-01", "--page", "4"}), 1);
  EXPECT_NE(err().find("there is no page 4 (the day has 3)"), std::string::npos) << err();
  EXPECT_EQ(Run({"log", "show", kServer, "2024-04-30"}), 1);
}

TEST_F(ViewerTest, LocalLogShowsThisClientsOperations) {
  ASSERT_EQ(Run({"log", "show", "local"}), 0) << err();
  // The only local operation is the binding the fixture made.
  ASSERT_EQ(Rows().size(), 1u) << out();
  EXPECT_NE(Rows()[0].find(Utf8("添加新绑定：127.0.0.1")), std::string::npos) << out();
}

TEST_F(ViewerTest, AnUnreachableServerKeepsItsCachedDaysAndFails) {
  ASSERT_TRUE(server_->SetDayLog("2024-05-01", DayLog("2024-05-01", 3, "alpha")));
  ASSERT_EQ(Run({"log", "days", kServer}), 0) << err();
  // With the server stopped, show still prints the three cached lines but exits 1, and reports the
  // error with the "krvsafe: " prefix.
  server_->Stop();
  ASSERT_EQ(Run({"log", "show", kServer, "2024-05-01"}), 1);
  EXPECT_EQ(Rows().size(), 3u) << out();
  EXPECT_NE(err().find("krvsafe: "), std::string::npos);
}

TEST_F(ViewerTest, MessagesPageByMatchingLinesAndFilterByKind) {
  for (int i = 1; i <= 33; ++i) {
    server_->QueueNotice("2024-05-03 09:00:00 svc ops event" + std::to_string(i));
  }
  server_->QueueNotice("2024-05-03 09:10:00 ip web1 添加授权IP:10.0.0.9");
  server_->QueueNotice("2024-05-03 09:11:00 ip web1 添加授权IP:10.0.0.10");
  // One scan collects all 35 queued notices.
  ASSERT_EQ(Run({"scan", "--once"}), 0) << err();

  ASSERT_EQ(Run({"messages", kServer}), 0) << err();
  EXPECT_EQ(Rows().size(), 30u) << out();
  // 35 messages make 30 on page 1 and 5 on page 2.
  EXPECT_NE(out().find(Utf8("页码:1/2,显示第1-30条,总 35 条.")), std::string::npos) << out();
  ASSERT_EQ(Run({"messages", kServer, "2024-05-03", "--page", "2"}), 0) << err();
  ASSERT_EQ(Rows().size(), 5u) << out();
  EXPECT_TRUE(Rows()[0].starts_with("31 ")) << out();

  // Pages count the matching lines: the two notifications of added addresses fill one.
  ASSERT_EQ(Run({"messages", kServer, "--kind", "ip"}), 0) << err();
  ASSERT_EQ(Rows().size(), 2u) << out();
  EXPECT_NE(Rows()[1].find(Utf8("添加授权IP:10.0.0.10")), std::string::npos) << out();
  // The page figures count the 2 matching lines, but the total still counts all 35, so there is no
  // page 2.
  EXPECT_NE(out().find(Utf8("页码:1/1,显示第1-2条,总 35 条.")), std::string::npos) << out();
  EXPECT_EQ(Run({"messages", kServer, "--kind", "ip", "--page", "2"}), 1) << out();
  ASSERT_EQ(Run({"messages", kServer, "--grep", "EVENT3"}), 0) << err();
  // The matches are event3 and event30 to event33, again ignoring case.
  EXPECT_EQ(Rows().size(), 5u) << out();  // event3, event30 to event33
}

}  // namespace
}  // namespace krv::test
