#include "kit/termio/output.h"

#include <gtest/gtest.h>

#include <string>

#include "kit/testing/fake_door.h"
#include "kit/termio/output_internal.h"

namespace tapdek {
namespace {

using fake_door::WriteLog;

class OutputTest : public ::testing::Test {
 protected:
  void SetUp() override { door_.OpenRemote(); }

  DoorContext& ctx() { return door_.ctx; }
  const std::string& sent() { return door_.line.sent(); }
  const std::string& local() { return door_.screen.output(); }
  void Clear() {
    door_.line.ClearSent();
    door_.screen.ClearOutput();
    door_.log.clear();
  }

  FakeDoor door_;
};

TEST_F(OutputTest, DoorColorSendsThreeSequencesLocalFirstAndRecordsThem) {
  struct Case {
    int fg, bg, blink;
    std::string attribute, foreground, background;
  };
  const Case cases[] = {
      {14, 1, 0, "\x1b[0m", "\x1b[1;33m", "\x1b[44m"},
      {8, 0, 0, "\x1b[0m", "\x1b[1;30m", "\x1b[40m"},  // bright black is bold black
      {3, 7, 1, "\x1b[5m", "\x1b[36m", "\x1b[47m"},     // blink replaces the reset
      {7, 4, 2, "\x1b[0m", "\x1b[37m", "\x1b[41m"},     // only 1 means blink
      {20, 9, 0, "\x1b[0m", "\x1b[31m", "\x1b[44m"},    // out of range: wrapped
      {-1, -1, 0, "\x1b[0m", "\x1b[1;37m", "\x1b[47m"},
  };
  for (const Case& c : cases) {
    Clear();
    DoorColor(ctx(), c.fg, c.bg, c.blink);
    const WriteLog want = {"L" + c.attribute, "R" + c.attribute, "L" + c.foreground,
                           "R" + c.foreground, "L" + c.background, "R" + c.background};
    EXPECT_EQ(door_.log, want) << c.fg << "/" << c.bg;
    EXPECT_EQ(ctx().s.LastColor, c.attribute + c.foreground + c.background);
  }
}

TEST_F(OutputTest, AnsiOffSendsNoColourButStillCursorAndClearSequences) {
  DoorColor(ctx(), 14, 1, 0);
  const std::string before = ctx().s.LastColor;
  ctx().s.AnsiOn = 0;
  Clear();
  DoorColor(ctx(), 2, 0, 0);
  EXPECT_EQ(sent(), "");
  EXPECT_EQ(local(), "");
  EXPECT_EQ(ctx().s.LastColor, before);

  DoorLocate(ctx(), 5, 40);
  DoorPrint(ctx(), "\x1b[2J", 0);
  EXPECT_EQ(sent(), "\x1b[5;40H\x1b[2J");
}

TEST_F(OutputTest, DoorLocateSendsTheSameSequenceToBothEnds) {
  int row = 5, col = 40;
  DoorLocate(ctx(), row, col);
  EXPECT_EQ(door_.log, (WriteLog{"L\x1b[5;40H", "R\x1b[5;40H"}));
  EXPECT_EQ(row, 5);
  EXPECT_EQ(col, 40);
}

TEST_F(OutputTest, DoorLocateHandsBackTheCursorByteRoundTrip) {
  int row = 0, col = 1;
  DoorLocate(ctx(), row, col);
  EXPECT_EQ(row, 256);
  EXPECT_EQ(col, 1);
  EXPECT_EQ(local(), "\x1b[0;1H");
  EXPECT_EQ(sent(), "\x1b[256;1H");

  Clear();
  row = 257;
  col = 300;
  DoorLocate(ctx(), row, col);
  EXPECT_EQ(row, 1);
  EXPECT_EQ(col, 44);
  EXPECT_EQ(sent(), "\x1b[1;44H");
}

TEST_F(OutputTest, DoorPrintShowsByte255AsABlankLocallyOnly) {
  DoorPrint(ctx(), std::string("a\xff") + '\0' + "b", 1);
  EXPECT_EQ(local(), std::string("a ") + '\0' + "b\r\n");
  EXPECT_EQ(sent(), std::string("a\xff") + '\0' + "b\r\n");
  EXPECT_EQ(door_.screen.At(1, 1, 4), "a  b");
}

TEST_F(OutputTest, DoorPrintAtLocatesThenWritesLocalFirst) {
  DoorPrintAt(ctx(), 3, 7, "hi");
  EXPECT_EQ(door_.log, (WriteLog{"L\x1b[3;7H", "R\x1b[3;7H", "Lhi", "Rhi"}));
  EXPECT_EQ(door_.screen.At(3, 7, 2), "hi");
}

TEST_F(OutputTest, DoorNewLinesWritesCountLineEnds) {
  DoorNewLines(ctx(), 3);
  EXPECT_EQ(sent(), "\r\n\r\n\r\n");
  Clear();
  DoorNewLines(ctx(), 0);
  DoorNewLines(ctx(), -2);
  EXPECT_EQ(sent(), "");
  EXPECT_EQ(local(), "");
}

TEST_F(OutputTest, DoorClearScreenSendsTheExactStreamToTheCaller) {
  ctx().s.AnsiOn = 0;
  ctx().s.DoorName = "TAPDEK v3.02";
  door_.screen.Write("junk");
  Clear();
  DoorClearScreen(ctx());
  EXPECT_EQ(sent(),
            "\x1b[1;1H\r\n!|1K|*|w0000270M02|#|#|#\r\n\x1b[2J"
            // the status line's cursor moves, then the final home
            "\x1b[1;1H\x1b[24;40H\x1b[1;1H\x1b[1;1H");
  EXPECT_EQ(door_.screen.Row(1), std::string(80, ' '));
  EXPECT_NE(door_.screen.Row(24).find("TAPDEK v3.02"), std::string::npos);
}

TEST_F(OutputTest, TrimUpperTrimsBlanksOnlyAndUpperCasesAToZ) {
  EXPECT_EQ(TrimUpper("  door sys  "), "DOOR SYS");
  EXPECT_EQ(TrimUpper("\tx\t"), "\tX\t");
  EXPECT_EQ(TrimUpper(" \x82t\xa4 "), "\x82T\xa4");
  EXPECT_EQ(TrimUpper("   "), "");
  EXPECT_EQ(TrimUpper(""), "");
}

// --- carrier check ---

TEST_F(OutputTest, LostCarrierAfterPrintEndsTheDoorWithTheLocalNotice) {
  door_.line.HangUp();
  const int code = door_.Run([&] { DoorPrint(ctx(), "", 0); });
  EXPECT_EQ(code, 0);
  EXPECT_NE(local().find("\x1b[2J\x1b[0;5;1;36;40mLoss of Carrier has been detected.\r\n"), std::string::npos);
  EXPECT_EQ(door_.screen.At(13, 1, 40), "Shutting door down after lost carrier...");
  EXPECT_TRUE(door_.line.closed());
}

TEST_F(OutputTest, LocalModeIgnoresTheCarrier) {
  door_.line.HangUp();
  ctx().s.ComPort = 0;
  EXPECT_EQ(door_.Run([&] {
    DoorPrint(ctx(), "x", 1);
    DoorPrintAt(ctx(), 1, 1, "y");
    DoorDelay(ctx(), 0);
  }),
            -1);
}

TEST_F(OutputTest, ColorAndLocateMakeNoCarrierCheck) {
  door_.line.HangUp();
  EXPECT_EQ(door_.Run([&] {
    DoorColor(ctx(), 1, 0, 0);
    DoorLocate(ctx(), 2, 2);
    LocalWrite(ctx(), "z");
  }),
            -1);
}

// --- DoorDelay ---

TEST_F(OutputTest, DoorDelayLastsUntilTheRoundedTimeReachesStartPlusSeconds) {
  struct Case {
    double time_of_day;
    int seconds;
    int64_t length_ms;
  };
  const Case cases[] = {
      {43200.0, 2, 1500},  // rounded start 43200: ends as 43201.5 rounds to 43202
      {43200.75, 2, 1750},  // rounded start 43201
      {43200.25, 1, 250},
      {43200.1, 2, 1400},  // not 1401: a tenth is no exact double
      {86399.75, 2, 1750},  // across midnight
      {43200.0, 0, 0},
      {43200.75, 0, 0},
      {43200.0, -3, 0},
  };
  for (const Case& c : cases) {
    door_.clock.SetTimeOfDay(c.time_of_day);
    const int64_t before = door_.clock.MonotonicMs();
    const int64_t waits = door_.waiter.waits();
    DoorDelay(ctx(), c.seconds);
    EXPECT_EQ(door_.clock.MonotonicMs() - before, c.length_ms) << c.time_of_day << " + " << c.seconds;
    EXPECT_LE(door_.waiter.waits() - waits, 3) << "a delay must block, not spin";
  }
}

TEST_F(OutputTest, DoorDelayKeepsWaitingWhenWokenEarly) {
  door_.line.FeedAt(300, "abc");
  door_.keyboard.PressAt(700, "k");
  DoorDelay(ctx(), 2);
  EXPECT_EQ(door_.clock.MonotonicMs(), 1500);
  EXPECT_LE(door_.waiter.waits(), 5);
  EXPECT_EQ(door_.keyboard.pending(), 1u) << "a delay reads no input";
}

TEST_F(OutputTest, CarrierLostDuringDelayEndsTheDoorAtOnce) {
  door_.line.HangUpAt(500);
  EXPECT_EQ(door_.Run([&] { DoorDelay(ctx(), 2); }), 0);
  EXPECT_NE(local().find("Loss of Carrier has been detected."), std::string::npos);
  EXPECT_EQ(door_.clock.MonotonicMs(), 500);
}

// --- the local screen's own operations ---

TEST_F(OutputTest, LocalOperationsWriteToTheLocalScreenOnly) {
  LocalClearScreen(ctx());
  LocalTextColor(ctx(), 27, 0);
  LocalTextColor(ctx(), 4, 1);
  LocalWriteLine(ctx(), "x\xff");
  LocalBell(ctx());
  LocalLocate(ctx(), 24, 1);
  EXPECT_EQ(local(), "\x1b[2J\x1b[0;5;1;36;40m\x1b[0;31;44mx \r\n\a\x1b[24;1H");
  EXPECT_EQ(sent(), "");
  EXPECT_EQ(door_.screen.bells(), 1);
}

TEST_F(OutputTest, LocalPauseEndsOnAKeyAndTakesIt) {
  door_.keyboard.PressAt(400, "q");
  LocalPause(ctx(), TicksToMs(55));
  EXPECT_EQ(door_.clock.MonotonicMs(), 400);
  EXPECT_EQ(door_.keyboard.pending(), 0u);

  LocalPause(ctx(), TicksToMs(55));
  EXPECT_EQ(door_.clock.MonotonicMs(), 400 + TicksToMs(55));
  EXPECT_LE(door_.waiter.waits(), 4);
}

}  // namespace
}  // namespace tapdek
