#include "kit/supervision/sysop_keys.h"

#include <gtest/gtest.h>

#include <string>

#include "kit/termio/output.h"
#include "kit/testing/fake_door.h"
#include "kit/termio/output_internal.h"

namespace tapdek {
namespace {

class SysopKeysTest : public ::testing::Test {
 protected:
  void SetUp() override {
    door_.OpenRemote();
    DoorState& s = door_.ctx.s;
    s.StartSeconds = 43200;
    s.TimeAllowed = 60;
    s.DoorName = "TAPDEK v3.02";
    s.UserName = "JOE USER";
    DoorLocate(door_.ctx, 5, 10);
    Clear();
  }
  void Clear() {
    door_.line.ClearSent();
    door_.screen.ClearOutput();
  }
  int Press(int scan_code) {
    door_.keyboard.Press(FakeKeyboard::Extended(scan_code));
    return door_.Run([&] { DoorSysopKeys(door_.ctx); });
  }
  DoorState& s() { return door_.ctx.s; }
  const std::string& sent() { return door_.line.sent(); }

  FakeDoor door_;
};

TEST_F(SysopKeysTest, OrdinaryKeyIsLeftAloneWithoutASound) {
  door_.keyboard.Press("a");
  EXPECT_EQ(door_.Run([&] { DoorSysopKeys(door_.ctx); }), -1);
  EXPECT_EQ(door_.screen.output(), "");
  EXPECT_EQ(sent(), "");
  EXPECT_EQ(door_.keyboard.ReadKey(), "a");
}

TEST_F(SysopKeysTest, UnlistedExtendedKeyBeepsAndRelocatesOnly) {
  for (int key : {scan::kUp, 61 /* F3 */}) {
    Clear();
    EXPECT_EQ(Press(key), -1);
    EXPECT_EQ(door_.screen.output(), "\a\x1b[5;10H");
    EXPECT_EQ(sent(), "\x1b[5;10H");
    EXPECT_EQ(door_.keyboard.ReadKey(), FakeKeyboard::Extended(key)) << "the key stays for the next reader";
  }
}

TEST_F(SysopKeysTest, KeysItActsOnAreTakenFromTheKeyboard) {
  for (int key : {scan::kF1, scan::kF2, scan::kPgUp, scan::kPgDn, scan::kF5}) {
    EXPECT_EQ(Press(key), -1);
    EXPECT_EQ(door_.keyboard.pending(), 0u) << "scan code " << key;
  }
  // What the sysop types next is input, not the key that did something.
  door_.keyboard.Press(FakeKeyboard::Extended(scan::kF2));
  door_.keyboard.Press("a");
  EXPECT_EQ(door_.Run([&] { DoorSysopKeys(door_.ctx); }), -1);
  EXPECT_EQ(door_.keyboard.ReadKey(), "a");
}

TEST_F(SysopKeysTest, F1AndF2SwitchTheStatusLineViews) {
  EXPECT_EQ(Press(scan::kF1), -1);
  EXPECT_EQ(door_.screen.At(24, 2, 18), "F2=User Informatio");
  EXPECT_EQ(Press(scan::kF2), -1);
  EXPECT_EQ(door_.screen.At(24, 2, 14), "User: JOE USER");
  int row = 0, col = 0;
  SaveCursor(door_.ctx, row, col);
  EXPECT_EQ(row, 5);
  EXPECT_EQ(col, 10);
}

TEST_F(SysopKeysTest, PgUpAndPgDnChangeTheAllowanceAndRestartTheIdleCount) {
  door_.clock.Advance(3 * 60'000 + 500);
  EXPECT_EQ(Press(scan::kPgUp), -1);
  EXPECT_EQ(s().TimeAllowed, 65);
  EXPECT_EQ(s().TimeUsed, 3);
  EXPECT_EQ(s().TimeLeft, 62);
  EXPECT_EQ(s().TimeLeftAtKey, 62);
  EXPECT_EQ(door_.screen.At(25, 45, 13), "Time Left: 62");

  for (int i = 0; i < 14; ++i) {
    EXPECT_EQ(Press(scan::kPgDn), -1);
  }
  EXPECT_EQ(s().TimeAllowed, -5);
  EXPECT_EQ(s().TimeLeft, -8);
  EXPECT_EQ(s().TimeLeftAtKey, -8);
  EXPECT_EQ(door_.screen.At(25, 45, 13), "Time Left: -8");
}

TEST_F(SysopKeysTest, TimeKeysStopAtTheLimitsOfTheField) {
  s().TimeAllowed = 32765;
  EXPECT_EQ(Press(scan::kPgUp), -1);
  EXPECT_EQ(s().TimeAllowed, 32767);
  s().TimeAllowed = -32766;
  EXPECT_EQ(Press(scan::kPgDn), -1);
  EXPECT_EQ(s().TimeAllowed, -32768);
}

TEST_F(SysopKeysTest, F5RunsTheShellBetweenTheTwoMessages) {
  std::string sent_during;
  // The caller has the first message while the shell runs.
  door_.shell.during = [&] { sent_during = door_.line.flushed(); };
  EXPECT_EQ(Press(scan::kF5), -1);
  EXPECT_EQ(door_.shell.runs, 1);
  EXPECT_EQ(sent_during, "Sysop shelling to DOS....  hold on\r\n");
  EXPECT_EQ(sent(), "Sysop shelling to DOS....  hold on\r\nSysop returning from Dos...  Howdy!\r\n\x1b[5;10H");
  EXPECT_EQ(door_.screen.output().find("Could not start a shell."), std::string::npos);
}

TEST_F(SysopKeysTest, F5TellsTheSysopWhenNoShellStarts) {
  door_.shell.starts = false;
  EXPECT_EQ(Press(scan::kF5), -1);
  EXPECT_EQ(door_.screen.output(),
            "\aSysop shelling to DOS....  hold on\r\nCould not start a shell.\r\n"
            "Sysop returning from Dos...  Howdy!\r\n\x1b[5;10H");
  EXPECT_EQ(sent(), "Sysop shelling to DOS....  hold on\r\nSysop returning from Dos...  Howdy!\r\n\x1b[5;10H");
}

TEST_F(SysopKeysTest, F8EndsTheDoor) {
  EXPECT_EQ(Press(scan::kF8), 0);
  EXPECT_TRUE(door_.line.closed());
}

}  // namespace
}  // namespace tapdek
