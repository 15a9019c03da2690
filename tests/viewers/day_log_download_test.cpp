/*
 * Tests FetchDayLogToFile, which asks a fetch callable for one day's log of a server, passing the
 * size of the cached copy, and writes the reply into the cache file. The fixture's Run wires in a
 * fake fetch that records the size it was sent and can cancel mid-request. The progress callback
 * records every (done, total) report and can cancel after a set count. The tests check that the
 * file is replaced whole or left as it was, that no temporary file survives, and that bad sources
 * or days never reach the fetch.
 */
#include "viewers/day_log_download.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "foundation/files.h"
#include "storage/local_logs.h"
#include "viewers/viewer_fakes.h"

namespace krv {
namespace {

using test::ReadRawFile;

constexpr char kServer[] = "10.0.0.5";
constexpr char kDay[] = "2024-05-01";

// The names in the log folder: a temporary file left behind would show up here.
std::vector<std::string> FolderNames() {
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(GetLogDir())) {
    names.push_back(entry.path().filename().string());
  }
  std::sort(names.begin(), names.end());
  return names;
}

// A log of several pieces, so that a write can be stopped in its middle.
std::string BigLog() {
  std::string log;
  // Grows by whole lines to at least (5 << 20) / 2 = 2,621,440 bytes.
  while (log.size() < (std::size_t{5} << 20) / 2) {
    log += "2024-05-01 10:00:00 svc admin 添加授权IP:10.0.0.9\n";
  }
  return log;
}

class DayLogDownloadTest : public test::TempDirTest {
 protected:
  DayLogDownloadTest() {
    CreateFolder(GetLogDir());
    control_.cancel = CancelToken::Make();
    // Each report is kept; once cancel_after_reports_ reports exist the shared token is cancelled,
    // which the download sees through control_.
    control_.progress = [this](std::uint64_t done, std::uint64_t total) {
      reports_.emplace_back(done, total);
      if (cancel_after_reports_ > 0 && reports_.size() >= cancel_after_reports_) {
        control_.cancel->Cancel();
      }
    };
  }

  DayLogDownload Run(const std::string& reply) {
    return FetchDayLogToFile(
        [&](const std::string&, const std::string&, const std::string& old_size,
            const std::shared_ptr<CancelToken>&) {
          // Records the old size the download sent, then can cancel as if the user stopped during
          // the request.
          sent_sizes_.push_back(old_size);
          if (cancel_during_request_) control_.cancel->Cancel();
          return reply;
        },
        kServer, kDay, path_, control_);
  }

  // Cache names follow tsm<day>(<server>).log inside the log folder.
  const std::string path_ = GetLogDir() + "tsm2024-05-01(10.0.0.5).log";
  const std::string old_copy_ = "2024-05-01 09:00:00 svc admin old\r\n";
  DownloadControl control_;
  std::vector<std::pair<std::uint64_t, std::uint64_t>> reports_;
  std::size_t cancel_after_reports_ = 0;
  bool cancel_during_request_ = false;
  std::vector<std::string> sent_sizes_;
};

TEST_F(DayLogDownloadTest, TheCacheFileIsReplacedWholeOrNotAtAll) {
  const std::string big = BigLog();
  const struct {
    std::string_view name;
    std::string reply;
    bool cancel_during_request;
    std::size_t cancel_after_reports;  // 0: never
    DownloadStatus status;
    std::string error;
    bool replaced;
  } cases[] = {
      {"new log", "<ok><type>new</type><data>a b c d\nsecond line\n</data>", false, 0,
       DownloadStatus::Stored, "", true},
      {"same", "<ok><type>same</type>", false, 0, DownloadStatus::Same, "", false},
      {"refused", "<err><data>no such log</data>", false, 0, DownloadStatus::Failed, "no such log",
       false},
      {"cancelled during the request", "<ok><type>new</type><data>x y z w</data>", true, 0,
       DownloadStatus::Cancelled, "", false},
      // The first report comes before the request; the second after the first piece.
      {"cancelled while writing", "<ok><type>new</type><data>" + big + "</data>", false, 2,
       DownloadStatus::Cancelled, "", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.name));
    test::WriteRawFile(path_, old_copy_);
    // Each case restores the old copy and gets a fresh token, so one case's cancel or file cannot
    // leak into the next.
    control_.cancel = CancelToken::Make();
    reports_.clear();
    sent_sizes_.clear();
    cancel_during_request_ = c.cancel_during_request;
    cancel_after_reports_ = c.cancel_after_reports;

    const DayLogDownload download = Run(c.reply);
    EXPECT_EQ(download.status, c.status);
    EXPECT_EQ(download.error, c.error);
    // The fetch is asked exactly once per case, with the old copy's byte count, 35 here, even when
    // the result is then dropped.
    EXPECT_EQ(sent_sizes_, std::vector<std::string>{std::to_string(old_copy_.size())});
    if (c.replaced) {
      // LF becomes CRLF in the file, while the last report counts reply bytes: 8 + 12 = 20 of 20,
      // though 22 bytes are written.
      EXPECT_EQ(ReadRawFile(path_), "a b c d\r\nsecond line\r\n");
      ASSERT_FALSE(reports_.empty());
      EXPECT_EQ(reports_.back(), std::make_pair(std::uint64_t{20}, std::uint64_t{20}));
    } else {
      EXPECT_EQ(ReadRawFile(path_), old_copy_);
    }
    // Whatever the outcome, the cache file is the folder's only entry.
    EXPECT_EQ(FolderNames(), std::vector<std::string>{"tsm2024-05-01(10.0.0.5).log"});
  }
}

TEST_F(DayLogDownloadTest, ALongLogReportsItsBytesAsItIsStored) {
  const std::string big = BigLog();
  ASSERT_EQ(Run("<ok><type>new</type><data>" + big + "</data>").status, DownloadStatus::Stored);
  ASSERT_GE(reports_.size(), 3u);
  EXPECT_EQ(reports_.front(), std::make_pair(std::uint64_t{0}, std::uint64_t{0}));
  // Checks start at index 2 so the opening (0, 0) report is not compared; from then on the done
  // count must grow with every piece.
  for (std::size_t i = 2; i < reports_.size(); ++i) {
    EXPECT_GT(reports_[i].first, reports_[i - 1].first);
  }
  EXPECT_EQ(reports_.back().first, big.size());
  // One extra byte per line, because each LF is stored as CRLF.
  EXPECT_EQ(ReadRawFile(path_).size(),
            big.size() + static_cast<std::size_t>(std::count(big.begin(), big.end(), '\n')));
}

TEST_F(DayLogDownloadTest, NothingIsAskedWithoutAServerAndADay) {
  // The local entry, "..", the list request and month 13 are each refused before any fetch.
  for (const auto& [source, day] : {std::pair<std::string, std::string>{" - 本地 - ", kDay},
                                    {"..", kDay},
                                    {kServer, "list"},
                                    {kServer, "2024-13-01"}}) {
    bool asked = false;
    const DayLogDownload download = FetchDayLogToFile(
        [&](const std::string&, const std::string&, const std::string&,
            const std::shared_ptr<CancelToken>&) {
          asked = true;
          return std::string("<ok><data>x</data>");
        },
        source, day, path_, control_);
    EXPECT_EQ(download.status, DownloadStatus::NotAsked) << source << " " << day;
    EXPECT_FALSE(asked);
  }
}

TEST_F(DayLogDownloadTest, AFolderInThePlaceOfTheFileFailsAndLeavesNoTemporaryFile) {
  // A folder where the file should go makes the write fail: status Failed with write_failed set,
  // and the folder stays the only entry.
  CreateFolder(path_);
  const DayLogDownload download = Run("<ok><type>new</type><data>a b c d</data>");
  EXPECT_EQ(download.status, DownloadStatus::Failed);
  EXPECT_TRUE(download.write_failed);
  EXPECT_EQ(FolderNames(), std::vector<std::string>{"tsm2024-05-01(10.0.0.5).log"});
}

}  // namespace
}  // namespace krv
