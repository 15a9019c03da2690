/*
 * Checks DayLogStore, which serves each day's log as a shared text with a count of line ends. The
 * text comes from "<day>.log" files in a folder or, given an empty folder, from memory. Served
 * text drops '<', '>' and NUL bytes and turns CRLF and lone CR into LF. An unchanged file yields
 * the same pointer again, each change tested here is seen by the next Get, and texts already
 * handed out keep their content.
 */
#include "krvsafe-peer/day_log_store.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>

#include "support/test_support.h"

namespace krv::peer {
namespace {

constexpr const char* kDay = "2024-04-30";

class DayLogStoreTest : public krv::test::TempDirTest {
 protected:
  DayLogStoreTest() { std::filesystem::create_directories(folder_); }
  std::string DayFile() const { return folder_ + kDay + ".log"; }

  const std::string folder_ = temp_.File("logs/");
  DayLogStore store_{folder_};
};

TEST_F(DayLogStoreTest, FileFromElsewhereIsServedCleaned) {
  // The explicit length 12 keeps the NUL after "c". Traced: both brackets and the NUL go, and CRLF
  // and the lone CR each become LF, so three line ends remain.
  krv::test::WriteRawFile(DayFile(), std::string("a<b>\r\nc\0d\re\n", 12));
  const auto log = store_.Get(kDay);
  ASSERT_NE(log, nullptr);
  EXPECT_EQ(log->text, "ab\ncd\ne\n");
  EXPECT_EQ(log->line_ends, 3u);
  EXPECT_EQ(store_.Get("2024-05-01"), nullptr);
  EXPECT_EQ(store_.Get("../logs/x"), nullptr);
}

TEST_F(DayLogStoreTest, UnchangedFileIsReadOnceAndEveryChangeIsSeen) {
  krv::test::WriteRawFile(DayFile(), "first\n");
  const auto first = store_.Get(kDay);
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(store_.Get(kDay), first) << "the same text, not read again";

  const struct {
    const char* name;
    std::function<void()> change;
    std::string text;
  } kChanges[] = {
      {"rewritten in place", [&] { krv::test::WriteRawFile(DayFile(), "second line\n"); },
       "second line\n"},
      {"replaced by a file of the same size",
       [&] {
         // Writing beside the file and renaming gives a new file of the same size as the old one,
         // so this change must be noticed by more than its size.
         krv::test::WriteRawFile(DayFile() + ".new", "second LINE\n");
         ASSERT_EQ(std::rename((DayFile() + ".new").c_str(), DayFile().c_str()), 0);
       },
       "second LINE\n"},
      {"line appended by the store", [&] { ASSERT_TRUE(store_.AppendLine(kDay, "<x>")); },
       "second LINE\nx\n"},
      {"set by the store", [&] { ASSERT_TRUE(store_.Set(kDay, "set\r\n")); }, "set\n"},
  };
  for (const auto& c : kChanges) {
    c.change();
    const auto log = store_.Get(kDay);
    ASSERT_NE(log, nullptr) << c.name;
    EXPECT_EQ(log->text, c.text) << c.name;
  }
  EXPECT_EQ(first->text, "first\n") << "a text handed out stays as it was";
}

TEST(DayLogMemoryStoreTest, TextHandedOutStaysWhileTheDayGoesOn) {
  DayLogStore store("");
  ASSERT_TRUE(store.Set(kDay, "one\r\n"));
  const auto held = store.Get(kDay);
  ASSERT_TRUE(store.AppendLine(kDay, "two"));
  EXPECT_EQ(held->text, "one\n");
  const auto now = store.Get(kDay);
  EXPECT_EQ(now->text, "one\ntwo\n");
  // One line end comes from Set's cleaned "one\n" and one from AppendLine, which ends "two" with
  // LF.
  EXPECT_EQ(now->line_ends, 2u);
  EXPECT_EQ(store.Get("2024-05-01"), nullptr);
}

}  // namespace
}  // namespace krv::peer
