// The scan worker reads the configuration text while the window thread changes it: every
// read must see a whole text, and read-modify-writes must not lose each other's changes.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "config/config_test_fixture.h"
#include "storage/configuration.h"
#include "storage/server_records.h"

namespace krv {
namespace {

using ConcurrencyTest = test::ConfigTest;

std::string MakeList(int records, int octet) {
  std::string list;
  for (int i = 0; i < records; ++i) {
    list += "|||" + MakeNewServerRecord("10.0." + std::to_string(octet) + "." + std::to_string(i),
                                        822, "user", "pass");
  }
  return list;
}

TEST_F(ConcurrencyTest, ReadersSeeOnlyWholeTexts) {
  const std::string list_a = MakeList(40, 1);
  const std::string list_b = MakeList(60, 2);
  const std::string text_a = "<autorun>1</autorun><serverlist>" + list_a + "</serverlist>";
  const std::string text_b = "<autorun>0</autorun><serverlist>" + list_b + "</serverlist>";
  SetConfigurationText(text_a);

  std::atomic<bool> done{false};
  std::atomic<int> torn{0};
  std::vector<std::thread> readers;
  for (int r = 0; r < 2; ++r) {
    // Each reader counts any text or list that is not exactly one of the two whole versions.
    readers.emplace_back([&] {
      while (!done) {
        const std::string text = GetConfigurationText();
        const std::string list = GetServerList();
        if ((text != text_a && text != text_b) || (list != list_a && list != list_b)) ++torn;
        std::this_thread::yield();
      }
    });
  }
  for (int i = 0; i < 200; ++i) {
    // A change made in steps: a reader that could look in between would see it half done.
    ChangeConfigurationText([&](std::string& text) {
      const std::string& next = (i % 2 == 0) ? text_b : text_a;
      text.clear();
      text.append(next, 0, next.size() / 2);
      std::this_thread::sleep_for(std::chrono::microseconds(200));
      text.append(next, next.size() / 2);
    });
    // Setting the other text right after gives every round both kinds of write. For example, i=0
    // changes to text_b and then sets text_a.
    SetConfigurationText(i % 2 == 0 ? text_a : text_b);
  }
  done = true;
  for (std::thread& reader : readers) reader.join();
  EXPECT_EQ(torn, 0);
}

TEST_F(ConcurrencyTest, RecordChangesFromSeveralThreadsAreAllKept) {
  SetConfigurationText("<autorun>1</autorun><serverlist></serverlist>");
  constexpr int kThreads = 4;
  constexpr int kPerThread = 40;
  std::vector<std::thread> writers;
  for (int t = 0; t < kThreads; ++t) {
    // Each thread adds 40 distinct addresses 10.1.t.i and marks each one cdn, so 4×40=160 records
    // are expected.
    writers.emplace_back([t] {
      for (int i = 0; i < kPerThread; ++i) {
        const std::string ip = "10.1." + std::to_string(t) + "." + std::to_string(i);
        AddServerRecord(MakeNewServerRecord(ip, 822, "u", "p"));
        SetServerField(ip, "cdn", "1");
      }
    });
  }
  for (std::thread& writer : writers) writer.join();

  const TextList records = SplitServerList(GetServerList());
  // A lost update would show as fewer than 160 records, or as a record without <cdn>1</cdn>.
  ASSERT_EQ(records.size(), static_cast<std::size_t>(kThreads * kPerThread));
  for (const std::string& record : records) {
    EXPECT_NE(record.find("<cdn>1</cdn>"), std::string::npos) << record;
  }
}

}  // namespace
}  // namespace krv
