#include "kit/supervision/time_watch.h"

#include <gtest/gtest.h>

#include <string>

#include "kit/termio/output.h"
#include "kit/testing/fake_door.h"
#include "kit/termio/output_internal.h"

namespace tapdek {
namespace {

constexpr int32_t kStart = 43200;  // 12:00:00

size_t Count(const std::string& haystack, const std::string& needle) {
  size_t n = 0;
  for (size_t at = haystack.find(needle); at != std::string::npos; at = haystack.find(needle, at + 1)) ++n;
  return n;
}

class TimeWatchTest : public ::testing::Test {
 protected:
  void SetUp() override {
    door_.OpenRemote();
    s().StartSeconds = kStart;
  }
  DoorState& s() { return door_.ctx.s; }
  int Check() {
    return door_.Run([&] { DoorCheckTime(door_.ctx); });
  }
  // Moves the time of day to `seconds` after the start.
  void At(double seconds) { door_.clock.SetTimeOfDay(kStart + seconds); }
  const std::string& sent() { return door_.line.sent(); }

  FakeDoor door_;
};

TEST_F(TimeWatchTest, WarnsOnRow22OnceForEachValueAndPutsTheCursorBack) {
  s().TimeAllowed = 5;
  DoorLocate(door_.ctx, 5, 10);
  door_.line.ClearSent();
  EXPECT_EQ(Check(), -1);
  EXPECT_EQ(sent(), "\x1b[22;1HYou only have 5 minutes remaining...\x1b[22;1H" + std::string(40, ' ') + "\x1b[5;10H");
  EXPECT_EQ(door_.screen.Row(22), std::string(80, ' '));
  int row = 0, col = 0;
  SaveCursor(door_.ctx, row, col);
  EXPECT_EQ(row, 5);
  EXPECT_EQ(col, 10);

  EXPECT_EQ(Check(), -1);  // same minute: no second warning
  At(61);
  EXPECT_EQ(Check(), -1);
  At(90);
  EXPECT_EQ(Check(), -1);
  EXPECT_EQ(Count(sent(), "You only have 5 minutes"), 1u);
  EXPECT_EQ(Count(sent(), "You only have 4 minutes"), 1u);
  EXPECT_EQ(s().TimeUsed, 1);
  EXPECT_EQ(s().TimeLeft, 4);
}

TEST_F(TimeWatchTest, TheFortyBlanksLeaveALongerRowsTail) {
  s().TimeAllowed = 3;
  DoorPrintAt(door_.ctx, 22, 1, std::string(50, 'z'));
  EXPECT_EQ(Check(), -1);
  EXPECT_EQ(door_.screen.Row(22), std::string(40, ' ') + std::string(10, 'z') + std::string(30, ' '));
}

TEST_F(TimeWatchTest, IdleWaitEndsAtTheFifthMinuteStep) {
  s().TimeAllowed = 30;
  At(30);
  s().TimeLeftAtKey = 30;  // a wait that began half a minute in
  // A line input's loop: the watch, then sleep until the count can change.
  const int code = door_.Run([&] {
    for (;;) {
      DoorCheckTime(door_.ctx);
      door_.ctx.Wait(MsToNextMinute(door_.ctx));
    }
  });
  EXPECT_EQ(code, 0);
  EXPECT_EQ(Count(sent(), "You have been inactive for too long."), 1u);
  EXPECT_EQ(Count(sent(), "You only have"), 0u);
  // The message came at 5:00 after the start; its 2-second show followed.
  EXPECT_GE(door_.clock.MonotonicMs(), 270'000);
  EXPECT_LE(door_.clock.MonotonicMs(), 270'000 + 4'000);
  EXPECT_LE(door_.waiter.waits(), 12);
}

TEST_F(TimeWatchTest, WarningThenExpiryAtZero) {
  s().TimeAllowed = 1;
  EXPECT_EQ(Check(), -1);
  At(60);
  door_.line.ClearSent();
  EXPECT_EQ(Check(), 0);
  const size_t warning = sent().find("You only have 0 minutes remaining...");
  const size_t expiry = sent().find("\r\n\r\nYour time has expired...\r\n");
  ASSERT_NE(warning, std::string::npos);
  ASSERT_NE(expiry, std::string::npos);
  EXPECT_LT(warning, expiry);
}

TEST_F(TimeWatchTest, NoTimeAtTheStartGoesStraightToExpiry) {
  s().TimeAllowed = 0;
  EXPECT_EQ(Check(), 0);
  EXPECT_EQ(Count(sent(), "You only have"), 0u);
  EXPECT_EQ(Count(sent(), "Your time has expired..."), 1u);
}

TEST_F(TimeWatchTest, AllowanceBelowTheTimeUsedShowsANegativeCount) {
  s().TimeAllowed = 2;
  s().LastTimeLeft = 99;
  At(5 * 60 + 1);
  EXPECT_EQ(Check(), 0);
  EXPECT_NE(sent().find("You only have -3 minutes remaining..."), std::string::npos);
  EXPECT_NE(sent().find("Your time has expired..."), std::string::npos);
}

TEST_F(TimeWatchTest, AfterMidnightNoMinutesAreUsed) {
  s().TimeAllowed = 30;
  s().StartSeconds = 86000;
  s().TimeLeftAtKey = 30;
  door_.clock.SetTimeOfDay(100);
  EXPECT_EQ(Check(), -1);
  EXPECT_EQ(s().TimeUsed, 0);
  EXPECT_EQ(s().TimeLeft, 30);
  EXPECT_EQ(sent(), "");
}

TEST_F(TimeWatchTest, MsToNextMinuteIsTheTimeUntilTheCountChanges) {
  struct Case {
    int32_t start;
    double now;
    int ms;
  };
  const Case cases[] = {
      {kStart, kStart, 60000},
      {kStart, kStart + 30.5, 29500},
      {kStart, kStart + 59.9999, 1},
      {86000, 86399.5, 500},  // midnight comes first
      {86000, 100, 60000},    // past midnight the count stays 0
  };
  for (const Case& c : cases) {
    s().StartSeconds = c.start;
    door_.clock.SetTimeOfDay(c.now);
    EXPECT_EQ(MsToNextMinute(door_.ctx), c.ms) << c.now;
  }
}

}  // namespace
}  // namespace tapdek
