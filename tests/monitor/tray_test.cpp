/*
 * Tests the tray icon's pure rules: which menu items exist and which click leads to what. It also
 * tests the timer state machine, which decides on each tick whether to show or clear the running
 * balloon, whether to try adding the icon again, and how long until the next tick.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "monitor/tray_menu.h"
#include "monitor/tray_timer.h"

namespace krv {
namespace {

// The sixth item is checked by index. Across all items, exactly one carries a bitmap, exactly one
// is Quit, and the text is empty exactly for separators.
TEST(TrayMenuTest, ScanNowIsTheSixthItemAndCarriesTheBitmap) {
  const auto items = GetTrayMenuItems();
  ASSERT_GE(items.size(), 6u);
  EXPECT_EQ(items[5].command, TrayCommand::ScanNow);
  EXPECT_EQ(items[5].text, "立即获取消息(&M)");
  int with_bitmap = 0;
  int quits = 0;
  for (const TrayMenuItem& item : items) {
    with_bitmap += item.has_bitmap ? 1 : 0;
    quits += item.command == TrayCommand::Quit ? 1 : 0;
    EXPECT_EQ(item.text.empty(), item.command == TrayCommand::Separator);
  }
  EXPECT_EQ(with_bitmap, 1);
  EXPECT_EQ(quits, 1);
}

TEST(TrayMenuTest, ClicksOnTheIcon) {
  const struct Case {
    TrayClick click;
    TrayClickAction expected;
  } cases[] = {
      {TrayClick::LeftClick, TrayClickAction::ShowWindow},
      {TrayClick::LeftDoubleClick, TrayClickAction::ShowWindow},
      {TrayClick::RightClick, TrayClickAction::ShowMenu},
      {TrayClick::MiddleClick, TrayClickAction::None},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(ActionForTrayClick(c.click), c.expected) << static_cast<int>(c.click);
  }
}

// One tick as a short text: "balloon", "clear", "try", "-" and the next interval.
std::string Describe(const CTrayTimer::Tick& tick) {
  std::string text = tick.balloon.empty() ? "" : "balloon ";
  if (tick.clear_balloon) text += "clear ";
  if (tick.try_icon) text += "try ";
  return text + std::to_string(tick.next_tick_ms);
}

// A requested note goes out on the next tick with a 3000 ms interval, and the request flag is used
// up. The following tick clears the balloon, and after that ticks return to the plain 2000 ms.
TEST(TrayTimerTest, RunningNoteShowsOnceAndIsClearedByTheNextTick) {
  CTrayTimer timer;
  EXPECT_EQ(Describe(timer.OnTick(true, true)), "2000");
  timer.RequestRunningNote();
  const CTrayTimer::Tick note = timer.OnTick(true, true);
  EXPECT_EQ(note.balloon, kRunningBalloonText);
  EXPECT_EQ(note.next_tick_ms, 3000);
  EXPECT_FALSE(timer.running_note_requested());
  EXPECT_EQ(Describe(timer.OnTick(true, true)), "clear 2000");
  EXPECT_EQ(Describe(timer.OnTick(true, true)), "2000");
}

// While the second argument is false nothing is tried and the note stays pending; once it is true,
// the try and the pending note come on the same tick. Tries stop after kTrayIconTries ticks: index
// kTrayIconTries-1 still tries, and later ticks only rearm at 2000 ms.
TEST(TrayTimerTest, MissingTrayIsTriedForAWhileAndTheNoteWaitsForIt) {
  CTrayTimer timer;
  timer.RequestRunningNote();
  EXPECT_EQ(Describe(timer.OnTick(false, false)), "2000");
  EXPECT_TRUE(timer.running_note_requested());
  EXPECT_EQ(Describe(timer.OnTick(false, true)), "balloon try 3000");

  CTrayTimer never;
  std::vector<std::string> ticks;
  for (int i = 0; i < kTrayIconTries + 2; ++i) ticks.push_back(Describe(never.OnTick(false, true)));
  EXPECT_EQ(ticks[kTrayIconTries - 1], "try 2000");
  EXPECT_EQ(ticks[kTrayIconTries], "2000");
  EXPECT_EQ(ticks[kTrayIconTries + 1], "2000");
}

}  // namespace
}  // namespace krv
