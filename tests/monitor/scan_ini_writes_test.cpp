/*
 * Tests ScanIniWrites, which holds contact times and notes for a CIniReader and returns the held
 * values when read. It writes them when a row limit is reached, when the oldest held row is old
 * enough, on Flush and on destruction. The file keeps values another writer set in the meantime.
 */
#include "monitor/scan_ini_writes.h"

#include <gtest/gtest.h>

#include <chrono>
#include <string>

#include "support/test_support.h"
#include "system/ini_reader.h"

namespace krv {
namespace {

using namespace std::chrono_literals;

class ScanIniWritesTest : public test::TempDirTest {
 protected:
  std::string path_ = temp_.File("KrvSafeClient.ini");
  CIniReader ini_{path_};
  // A default time point; only the offsets added to it matter.
  ScanIniWrites::Clock::time_point start_{};
};

TEST_F(ScanIniWritesTest, HeldValuesReadAsTheFileWillHoldThem) {
  ASSERT_TRUE(ini_.SetServerNote("1.2.3.4", "旧"));
  ScanIniWrites writes(ini_, 100, 500ms);
  EXPECT_EQ(writes.GetServerNote("1.2.3.4"), "旧");
  // The blanks around the note are trimmed and CR and LF each become a space: " 新\r\n备注 " becomes
  // "新  备注". A second time for the same server replaces the first.
  writes.SetServerNote("1.2.3.4", " 新\r\n备注 ");
  writes.SetUpTime("1.2.3.4", "t1");
  writes.SetUpTime("1.2.3.4", "t2");
  writes.EndRow(start_);
  EXPECT_EQ(writes.GetUpTime("1.2.3.4"), "t2");
  EXPECT_EQ(writes.GetServerNote("1.2.3.4"), "新  备注");
  EXPECT_EQ(ini_.GetServerNote("1.2.3.4"), "旧");  // held back so far
  ASSERT_TRUE(writes.Flush());
  EXPECT_EQ(ini_.GetUpTime("1.2.3.4"), "t2");
  EXPECT_EQ(ini_.GetServerNote("1.2.3.4"), "新  备注");
}

TEST_F(ScanIniWritesTest, WritesWhenRowsOrAgeAreDueAndKeepsAnotherWritersValue) {
  ScanIniWrites writes(ini_, 3, 500ms);
  writes.SetUpTime("1.1.1.1", "a");
  writes.EndRow(start_);
  // A second instance asks for the window while the values are held back.
  ASSERT_TRUE(CIniReader(path_).SetShowWindow("1"));
  writes.SetUpTime("2.2.2.2", "b");
  writes.EndRow(start_ + 100ms);
  // The age counts from the first held row at start_: 499 ms is not due and 500 ms is, and both
  // held rows are written then.
  writes.FlushIfOld(start_ + 499ms);
  EXPECT_EQ(ini_.GetUpTime("1.1.1.1"), "");
  writes.FlushIfOld(start_ + 500ms);
  // ShowWindow, written by the other reader while the values were held, is kept beside them.
  EXPECT_EQ(test::ReadRawFile(path_),
            "[System]\r\nShowWindow=1\r\n[UpTime]\r\n1.1.1.1=a\r\n2.2.2.2=b\r\n");

  for (const char* address : {"3.3.3.3", "4.4.4.4", "5.5.5.5"}) {
    EXPECT_EQ(ini_.GetUpTime("3.3.3.3"), "");
    writes.SetUpTime(address, "c");
    writes.EndRow(start_ + 1s);
  }
  EXPECT_EQ(ini_.GetUpTime("5.5.5.5"), "c");

  {
    // Leaving the scope writes what is held, without a Flush call.
    ScanIniWrites last(ini_, 100, 500ms);
    last.SetServerNote("1.1.1.1", "n");
    last.EndRow(start_);
  }
  EXPECT_EQ(ini_.GetServerNote("1.1.1.1"), "n");
}

}  // namespace
}  // namespace krv
