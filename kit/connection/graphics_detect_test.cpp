#include "kit/connection/graphics_detect.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "kit/testing/fake_door.h"

namespace tapdek {
namespace {

// A remote caller with an hour left, started at the time of day given.
struct Caller {
  explicit Caller(double time_of_day = 43200.0) {
    door.clock.SetTimeOfDay(time_of_day);
    door.OpenRemote();
    door.ctx.s.TimeAllowed = 60;
    door.ctx.s.StartSeconds = static_cast<int32_t>(std::floor(time_of_day + 0.5));
  }
  int Detect() {
    return door.Run([&] { DetectGraphics(door.ctx); });
  }
  FakeDoor door;
};

TEST(GraphicsDetectTest, OnlyAReplyBeginningWithRipInTheWindowCounts) {
  struct Case {
    std::string reply;
    int delay_ms;
    int rip;
  };
  const Case cases[] = {
      {"RIPSCRIP015400", 50, 1},
      {"RIP", 1900, 1},
      {"rip", 50, 0},
      {"xRIP", 50, 0},
      {"RI", 50, 0},
      {"\x1b[?1;0c", 50, 0},
      {"RIPSCRIP015400", 2100, 0},  // after the window
  };
  for (const Case& c : cases) {
    Caller caller;
    // What the drop file said (Synchronet writes ANSI for a RIPscrip caller).
    caller.door.ctx.caller.emulation.Set(Emulation::kAnsi, "/sbbs/node1/DOOR.SYS");
    caller.door.line.ReplyTo(kRipQuery, c.reply, c.delay_ms);
    EXPECT_EQ(caller.Detect(), -1);
    EXPECT_EQ(caller.door.ctx.s.RipCapable, c.rip) << c.reply << " after " << c.delay_ms;
    EXPECT_EQ(caller.door.ctx.caller.emulation.value, c.rip ? Emulation::kRipscrip : Emulation::kAnsi);
    EXPECT_EQ(caller.door.ctx.caller.emulation.from, c.rip ? kTerminalAnswer : "/sbbs/node1/DOOR.SYS");
    // The reply is read at the window's end; it does not wake the door.
    EXPECT_EQ(caller.door.waiter.sleeps(), 1);
    EXPECT_EQ(caller.door.waiter.waits(), 1);
  }
}

TEST(GraphicsDetectTest, TheQueryGoesToTheCallerOnlyAfterAPurge) {
  Caller caller;
  caller.door.line.Feed("RIPSCRIP015400");  // typed ahead: not an answer
  caller.door.ctx.s.TimeLeft = 42;
  EXPECT_EQ(caller.Detect(), -1);
  EXPECT_EQ(caller.door.ctx.s.RipCapable, 0);
  EXPECT_EQ(caller.door.line.purges(), 1);
  EXPECT_EQ(caller.door.line.sent(), "\x1b[0!");
  EXPECT_EQ(caller.door.screen.output(), "");
  EXPECT_EQ(caller.door.ctx.s.TimeLeftAtKey, 42);
}

TEST(GraphicsDetectTest, WindowEndsAtTheSecondChangeOfTheClocksSecond) {
  struct Case {
    double time_of_day;
    int64_t length_ms;
  };
  for (const Case c : {Case{43200.0, 2000}, Case{43200.25, 1750}, Case{43200.999, 1001}, Case{86399.5, 1500}}) {
    Caller caller(c.time_of_day);
    EXPECT_EQ(caller.Detect(), -1);
    EXPECT_EQ(caller.door.clock.MonotonicMs(), c.length_ms) << c.time_of_day;
    EXPECT_EQ(caller.door.waiter.waits(), 1) << "a quiet window is one sleep";
  }
}

TEST(GraphicsDetectTest, LateBytesStayForTheNextReader) {
  Caller caller;
  caller.door.line.ReplyTo(kRipQuery, "RIP", 2500);
  EXPECT_EQ(caller.Detect(), -1);
  caller.door.clock.Advance(1000);
  EXPECT_EQ(caller.door.line.ReadByte(), 'R');
}

TEST(GraphicsDetectTest, AFloodIsReadToTheEndOfTheWindow) {
  Caller caller;
  caller.door.line.ReplyTo(kRipQuery, "RIPSCRIP015400" + std::string(100'000, 'x'), 10);
  EXPECT_EQ(caller.Detect(), -1);
  EXPECT_EQ(caller.door.ctx.s.RipCapable, 1);
  EXPECT_EQ(caller.door.line.ReadByte(), -1);
}

TEST(GraphicsDetectTest, LostCarrierDuringTheWindowEndsTheDoor) {
  Caller caller;
  caller.door.line.HangUpAt(700);
  caller.door.line.ReplyTo(kRipQuery, "RIPSCRIP", 800);
  EXPECT_EQ(caller.Detect(), 0);
  EXPECT_EQ(caller.door.ctx.s.RipCapable, 0);
  EXPECT_NE(caller.door.screen.output().find("Loss of Carrier has been detected."), std::string::npos);
}

TEST(GraphicsDetectTest, LocalModeWaitsOutTheWindowWithoutAnswer) {
  FakeDoor door;
  door.ctx.s.TimeAllowed = 90;
  door.ctx.s.StartSeconds = 43200;
  EXPECT_EQ(door.Run([&] { DetectGraphics(door.ctx); }), -1);
  EXPECT_EQ(door.ctx.s.RipCapable, 0);
  EXPECT_EQ(door.clock.MonotonicMs(), 2000);
}

TEST(GraphicsDetectTest, NoTimeLeftEndsTheDoorBeforeTheQuery) {
  Caller caller;
  caller.door.ctx.s.TimeAllowed = 0;
  EXPECT_EQ(caller.Detect(), 0);
  EXPECT_EQ(caller.door.line.sent().find("\x1b[0!"), std::string::npos);
  EXPECT_NE(caller.door.screen.output().find("Your time has expired..."), std::string::npos);
}

}  // namespace
}  // namespace tapdek
