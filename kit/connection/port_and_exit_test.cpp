#include "kit/connection/port_and_exit.h"

#include <gtest/gtest.h>

#include <exception>

#include <string>

#include "kit/connection/port_and_exit_internal.h"
#include "kit/termio/output.h"
#include "kit/testing/fake_door.h"
#include "kit/termio/output_internal.h"

namespace tapdek {
namespace {

size_t Count(const std::string& haystack, const std::string& needle) {
  size_t n = 0;
  for (size_t at = haystack.find(needle); at != std::string::npos; at = haystack.find(needle, at + 1)) ++n;
  return n;
}

class PortAndExitTest : public ::testing::Test {
 protected:
  DoorContext& ctx() { return door_.ctx; }
  const std::string& local() { return door_.screen.output(); }

  FakeDoor door_;
};

TEST_F(PortAndExitTest, ExitInLocalModeWaitsTwoSecondsAndClosesNothing) {
  door_.clock.SetTimeOfDay(43200.5);
  ctx().s.UseFossil = 1;  // no port: nothing to release either
  EXPECT_EQ(door_.Run([&] { DoorExit(ctx(), 0); }), 0);
  EXPECT_EQ(local(), "\x1b[13;1H\x1b[1;1H\x1b[0m");
  EXPECT_EQ(door_.clock.MonotonicMs(), 2000);
  EXPECT_LE(door_.waiter.waits(), 3);
  EXPECT_TRUE(door_.lines.opened.empty());
  EXPECT_EQ(ctx().s.BbsName, "DOS");
}

TEST_F(PortAndExitTest, ReturnTextFollowsTheFlagAndAnsi) {
  struct Case {
    int message, ansi;
    std::string bbs, text;
  };
  const Case cases[] = {
      {1, 1, "Night Owl", "\x1b[1;37;40m Returning you to Night Owl... "},
      {1, 0, "Night Owl", " Returning you to Night Owl... "},
      {1, 2, "", " Returning you to DOS... "},
      {0, 1, "Night Owl", ""},
  };
  for (const Case& c : cases) {
    FakeDoor door;
    door.OpenRemote();
    door.ctx.s.AnsiOn = static_cast<int16_t>(c.ansi);
    door.ctx.s.BbsName = c.bbs;
    EXPECT_EQ(door.Run([&] { DoorExit(door.ctx, c.message); }), 0);
    EXPECT_EQ(door.line.sent(), "\x1b[13;1H" + c.text + "\x1b[1;1H");
    EXPECT_TRUE(door.line.closed());
    EXPECT_EQ(door.screen.output().substr(door.screen.output().size() - 21), "FOSSIL RELEASED\r\n\x1b[0m");
  }
}

TEST_F(PortAndExitTest, CarrierDroppingDuringTheExitDelayEndsOnce) {
  door_.OpenRemote();
  door_.line.HangUpAt(500);
  EXPECT_EQ(door_.Run([&] { DoorExit(ctx(), 0); }), 0);
  EXPECT_EQ(Count(local(), "Loss of Carrier has been detected."), 1u);
  EXPECT_EQ(Count(local(), "Shutting door down after lost carrier..."), 1u);
  EXPECT_EQ(Count(local(), "FOSSIL RELEASED"), 1u);
  EXPECT_EQ(Count(local(), "\x1b[0m"), 1u);
  EXPECT_TRUE(door_.line.closed());
  EXPECT_EQ(door_.clock.MonotonicMs(), 500) << "the hang-up ends the delay; the inner run makes no pause";
}

// A caller whose sends stalled is given up like a lost carrier, but named
// for what happened, on the sysop's screen and in the call's ending; a real
// hang-up keeps its own texts (above).
TEST_F(PortAndExitTest, ACallerWhoStoppedReadingIsToldFromAHangUp) {
  door_.OpenRemote();
  ctx().s.ComPort = 1;
  door_.line.StopReading();
  EXPECT_EQ(door_.Run([&] { CarrierCheck(ctx()); }), 0);
  EXPECT_EQ(Count(local(), "The caller stopped reading."), 1u);
  EXPECT_EQ(Count(local(), "Shutting door down: caller stopped reading..."), 1u);
  EXPECT_EQ(local().find("Loss of Carrier"), std::string::npos) << local();
  EXPECT_EQ(local().find("after lost carrier"), std::string::npos) << local();
  EXPECT_EQ(ctx().call.ending, "caller stopped reading");
}

TEST_F(PortAndExitTest, FossilReleaseShowsOneLinePerSecondWhileTheBufferEmpties) {
  door_.OpenRemote();
  door_.line.SetBusyPolls(3);
  FossilRelease(ctx());
  const std::string busy = "UNLOADING BUFFER STATUS% =0 hex\r\n";
  EXPECT_EQ(local(), busy + busy + busy + "FOSSIL RELEASED\r\n");
  EXPECT_EQ(door_.clock.MonotonicMs(), 3000);
  EXPECT_TRUE(door_.line.closed());
}

TEST_F(PortAndExitTest, FossilReleaseGivesUpOnALineThatNeverDrains) {
  door_.OpenRemote();
  door_.line.SetBusyPolls(1'000'000);
  FossilRelease(ctx());
  EXPECT_EQ(Count(local(), "UNLOADING BUFFER STATUS%"), 120u);
  EXPECT_EQ(door_.clock.MonotonicMs(), 120'000);
  EXPECT_TRUE(door_.line.closed());
}

TEST_F(PortAndExitTest, FossilReleaseWithoutAPortDoesNothing) {
  FossilRelease(ctx());
  EXPECT_EQ(local(), "");
}

TEST_F(PortAndExitTest, OpenPortInLocalModeOpensNothing) {
  ctx().s.UseFossil = 1;
  EXPECT_EQ(door_.Run([&] { DoorOpenPort(ctx()); }), -1);
  EXPECT_TRUE(door_.lines.opened.empty());
  EXPECT_EQ(local(), "");
}

TEST_F(PortAndExitTest, OpenPortWithTheDriverAnsweringProgramsTheLine) {
  door_.AddLine("COM2", door_.line);
  DoorState& s = ctx().s;
  s.ComPort = 2;
  s.UseFossil = 1;
  s.DataBits = 7;
  s.Parity = 2;
  s.StopBits = 1;
  s.PortSpeed = 9600;
  s.FlowControl = 3;
  EXPECT_EQ(door_.Run([&] { DoorOpenPort(ctx()); }), -1);
  ASSERT_TRUE(door_.line.configured());
  EXPECT_EQ(door_.line.settings().speed, 9600);
  EXPECT_EQ(door_.line.settings().data_bits, 7);
  EXPECT_EQ(door_.line.settings().parity, 2);
}

TEST_F(PortAndExitTest, OpenPortDriverlessKeepsTheInterruptLine) {
  door_.AddLine("COM1", door_.line);
  ctx().s.ComPort = 1;
  ctx().s.ComIrq = 5;
  EXPECT_EQ(door_.Run([&] { DoorOpenPort(ctx()); }), -1);
  EXPECT_EQ(ctx().s.ComIrq, 5);
  EXPECT_FALSE(ctx().comm.CommCarrierLost());
}

TEST_F(PortAndExitTest, MissingOrRefusingDriverEndsTheDoorAfterFourSeconds) {
  struct Case {
    bool line_exists;
    int32_t speed;
    const char* failure;  // for standard error, with exit code 2
    ErrorKind kind;
  };
  for (const Case c : {Case{false, 0, "cannot open line COM1", ErrorKind::kNotFound},
                       Case{true, 57600,
                            "port speed 57600 of the node record is not one a FOSSIL driver takes (300 to 38400)",
                            ErrorKind::kBadValue}}) {
    FakeDoor door;
    if (c.line_exists) door.AddLine("COM1", door.line);
    door.ctx.s.ComPort = 1;
    door.ctx.s.UseFossil = 1;
    door.ctx.s.PortSpeed = c.speed;
    EXPECT_EQ(door.Run([&] { DoorOpenPort(door.ctx); }), 2);
    ASSERT_TRUE(door.ctx.call.failure);
    EXPECT_EQ(door.ctx.call.failure->Message(), c.failure);
    EXPECT_EQ(door.ctx.call.failure->kind, c.kind);
    EXPECT_EQ(door.screen.output().rfind("\aFossil is not installed properly...", 0), 0u);
    EXPECT_EQ(door.screen.bells(), 1);
    EXPECT_GE(door.clock.MonotonicMs(), TicksToMs(73));
    EXPECT_LE(door.waiter.waits(), 6);
  }
}

TEST_F(PortAndExitTest, AKeyCutsTheFossilFailurePauseShort) {
  ctx().s.ComPort = 1;
  ctx().s.UseFossil = 1;
  door_.keyboard.PressAt(1000, " ");
  EXPECT_EQ(door_.Run([&] { DoorOpenPort(ctx()); }), 2);
  // No line was opened, so there is no carrier and DoorExit makes no pause.
  EXPECT_EQ(door_.clock.MonotonicMs(), 1000);
  EXPECT_EQ(door_.keyboard.pending(), 0u);
}

TEST_F(PortAndExitTest, ADoorChoosesItsExitCodeAndNoStdExceptionCatchCanSwallowTheEnd) {
  int code = -1;
  try {
    try {
      DoorExit(ctx(), 0, 7);
    } catch (const std::exception&) {  // a door body's own handler
      ADD_FAILURE() << "the end of the call was caught as a std::exception";
    }
  } catch (const DoorEnd& end) {
    code = end.code;
  }
  EXPECT_EQ(code, 7);
  EXPECT_TRUE(ctx().call.ended);
  EXPECT_EQ(ctx().call.exit_code, 7);
}

// The end without the throw is the same end: the caller's stream, the sysop's
// screen, the delay and the call's facts; only a carrier lost in the delay
// still ends by DoorEnd.
TEST_F(PortAndExitTest, ExitAndReturnEndsTheCallAsDoorExitDoes) {
  struct Case {
    int message, exit_code;
    int64_t hang_up_ms;  // -1: the caller stays
    std::string failure;
  };
  const Case cases[] = {{1, 0, -1, ""}, {0, 7, -1, ""}, {1, 3, 500, ""}, {0, 7, -1, "NODES.CNF: File not found"}};
  for (const Case& c : cases) {
    FakeDoor thrown, returned;
    for (FakeDoor* door : {&thrown, &returned}) {
      door->OpenRemote();
      door->ctx.s.BbsName = "Night Owl";
      if (!c.failure.empty()) door->ctx.call.failure = Error{ErrorKind::kNotFound, "", c.failure};
      if (c.hang_up_ms >= 0) door->line.HangUpAt(c.hang_up_ms);
    }
    const int code = thrown.Run([&] { DoorExit(thrown.ctx, c.message, c.exit_code); });
    bool threw = false;
    try {
      DoorExitAndReturn(returned.ctx, c.message, c.exit_code);
    } catch (const DoorEnd& end) {
      threw = true;
      EXPECT_EQ(end.code, code);
    }
    EXPECT_EQ(threw, c.hang_up_ms >= 0) << "only the lost carrier's inner run throws";
    EXPECT_TRUE(returned.ctx.call.ended);
    EXPECT_EQ(returned.ctx.call.exit_code, code);
    EXPECT_EQ(returned.line.sent(), thrown.line.sent());
    EXPECT_EQ(returned.screen.output(), thrown.screen.output());
    EXPECT_EQ(returned.clock.MonotonicMs(), thrown.clock.MonotonicMs());
    EXPECT_EQ(returned.ctx.call.ending, thrown.ctx.call.ending);
    EXPECT_TRUE(returned.line.closed());
    // A lost carrier ends with DoorCarrierLost's own code, 0.
    EXPECT_EQ(code, !c.failure.empty() ? 2 : c.hang_up_ms >= 0 ? 0 : c.exit_code);
  }
}

// After the returned end the line is closed, which a print's carrier check
// would take for a hang-up: the call ends as it had ended instead.
TEST_F(PortAndExitTest, KitUseAfterTheReturnedEndKeepsThatEnd) {
  door_.OpenRemote();
  const int code = door_.Run([&] {
    DoorExitAndReturn(ctx(), 0, 5);
    ctx().call.ending = "scene sent";
    DoorPrint(ctx(), "late", 0);
  });
  EXPECT_EQ(code, 5);
  EXPECT_EQ(ctx().call.ending, "scene sent");
  EXPECT_EQ(local().find("Loss of Carrier"), std::string::npos) << local();
}

TEST_F(PortAndExitTest, AStartUpFailureOverridesTheChosenCode) {
  ctx().call.failure = Error{ErrorKind::kNotFound, "NODES.CNF", "File not found"};
  EXPECT_EQ(door_.Run([&] { DoorExit(ctx(), 0, 7); }), 2);
}

}  // namespace
}  // namespace tapdek
