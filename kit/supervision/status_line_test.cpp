#include "kit/supervision/status_line.h"

#include <gtest/gtest.h>

#include <string>

#include "kit/termio/output.h"
#include "kit/testing/fake_door.h"
#include "kit/supervision/status_line_internal.h"
#include "kit/termio/output_internal.h"

namespace tapdek {
namespace {

class StatusLineTest : public ::testing::Test {
 protected:
  void SetUp() override {
    door_.OpenRemote();
    DoorState& s = door_.ctx.s;
    s.UserName = "JOE USER";
    s.SecurityLevel = 50;
    s.BaudRate = 38400;
    s.NodeNumber = 7;
    s.TimeAllowed = 60;
    s.TimeUsed = 63;
    s.DoorName = "TAPDEK v3.02";
  }
  int Draw(StatusView view) {
    return door_.Run([&] { DoorStatusLine(door_.ctx, view); });
  }
  // The kit's own numbered form, for views no name stands for.
  int Draw(int view) {
    return door_.Run([&] { DoorStatusLine(door_.ctx, view); });
  }
  std::string Row(int r) { return door_.screen.Row(r); }

  FakeDoor door_;
};

TEST_F(StatusLineTest, UserViewShowsTheCallersDetails) {
  EXPECT_EQ(Draw(StatusView::kUser), -1);
  EXPECT_EQ(Row(24), " User: JOE USER                     TAPDEK v3.02                    F1=Help     ");
  EXPECT_EQ(Row(25), " Level: 50       Baud: 38400   Node: 7      Time Left: -3      Time Used: 63    ");
}

TEST_F(StatusLineTest, ControlBytesInTheCallersNameCannotDriveTheSysopsScreen) {
  door_.ctx.s.UserName = "JOE\x1b[2J\a\r";
  door_.screen.ClearOutput();
  EXPECT_EQ(Draw(StatusView::kUser), -1);
  EXPECT_EQ(door_.screen.output().find("JOE\x1b"), std::string::npos);
  EXPECT_EQ(door_.screen.glyph_output(), "\x1b\a\r");
  EXPECT_EQ(door_.screen.bells(), 0);
  EXPECT_EQ(door_.screen.At(24, 2, 13), "User: JOE\x1b[2J");
  EXPECT_EQ(door_.screen.At(25, 2, 9), "Level: 50");
}

TEST_F(StatusLineTest, HelpViewShowsTheKeyLegend) {
  EXPECT_EQ(Draw(StatusView::kHelp), -1);
  EXPECT_EQ(Row(24), " F2=User Information                TAPDEK v3.02               PgDn=Time -      ");
  EXPECT_EQ(Row(25), " F5=DOS Shell      F8=Return Caller To BBS      F10=Chat       PgUp=Time +      ");
}

TEST_F(StatusLineTest, OtherViewsGiveTheBlankBarWithTheName) {
  for (int mode : {0, 3, -1}) {
    door_.screen.Write("\x1b[24;1H" + std::string(80, 'x') + std::string(80, 'y'));
    EXPECT_EQ(Draw(mode), -1);
    EXPECT_EQ(Row(24), std::string(36, ' ') + "TAPDEK v3.02" + std::string(31, ' ') + "x") << mode;
    EXPECT_EQ(Row(25), std::string(79, ' ') + "y");
  }
}

TEST_F(StatusLineTest, RedrawRepaintsEveryCellItOwns) {
  EXPECT_EQ(Draw(StatusView::kHelp), -1);
  door_.screen.Write("\x1b[24;1H" + std::string(79, '#') + "\x1b[25;1H" + std::string(79, '#'));
  EXPECT_EQ(Draw(StatusView::kUser), -1);
  const std::string r24 = Row(24), r25 = Row(25);
  EXPECT_EQ(Draw(StatusView::kUser), -1);
  EXPECT_EQ(Row(24), r24);
  EXPECT_EQ(Row(25), r25);
  EXPECT_EQ(r24.substr(0, 79).find('#'), std::string::npos);
  EXPECT_EQ(r25.substr(0, 79).find('#'), std::string::npos);
}

TEST_F(StatusLineTest, LocalBytesOfTheBarAreExact) {
  door_.ctx.s.DoorName = "ABCDEFGHIJKLM";  // 13: floor(11.75) blanks each side
  door_.screen.ClearOutput();
  EXPECT_EQ(Draw(99), -1);
  const std::string blanks(79, ' ');
  EXPECT_EQ(door_.screen.output(), "\x1b[24;1H\x1b[0;1;33;44m" + blanks + "\x1b[25;1H" + blanks + "\x1b[1;1H" +
                                       "\x1b[24;40H\x1b[0m" + std::string(20, '\0') + "\x1b[24;25H\x1b[0;1;31;44m" +
                                       std::string(11, ' ') + "ABCDEFGHIJKLM" + std::string(11, ' ') + "\x1b[1;1H" +
                                       door_.ctx.s.LastColor);
}

TEST_F(StatusLineTest, NameLongerThanTheBarGetsNoBlanks) {
  door_.ctx.s.DoorName = std::string(70, 'N');
  door_.ctx.s.AnsiOn = 0;
  door_.screen.ClearOutput();
  EXPECT_EQ(Draw(99), -1);
  EXPECT_NE(door_.screen.output().find("\x1b[0m\x1b[24;25H\x1b[0;1;31;44m" + std::string(70, 'N') + "\x1b[1;1H"),
            std::string::npos)
      << "no PadField with ANSI off, and no blanks around the name";
}

TEST_F(StatusLineTest, CursorComesBackNoLowerThanRow24) {
  struct Case {
    int row, col, want_row;
  };
  for (Case c : {Case{25, 7, 24}, Case{24, 3, 24}, Case{23, 80, 23}, Case{1, 1, 1}}) {
    DoorLocate(door_.ctx, c.row, c.col);
    EXPECT_EQ(Draw(StatusView::kUser), -1);
    int row = 0, col = 0;
    SaveCursor(door_.ctx, row, col);
    EXPECT_EQ(row, c.want_row);
    EXPECT_EQ(col, c.col);
  }
}

TEST_F(StatusLineTest, CallerGetsOnlyTheCursorMovesAndTheLastColour) {
  DoorLocate(door_.ctx, 5, 10);
  door_.ctx.s.AnsiOn = 0;
  door_.line.ClearSent();
  EXPECT_EQ(Draw(StatusView::kUser), -1);
  EXPECT_EQ(door_.line.sent(), "\x1b[1;1H\x1b[24;40H\x1b[5;10H");

  door_.ctx.s.AnsiOn = 1;
  DoorColor(door_.ctx, 14, 1, 0);
  door_.line.ClearSent();
  door_.screen.ClearOutput();
  EXPECT_EQ(Draw(StatusView::kHelp), -1);
  EXPECT_EQ(door_.line.sent(), "\x1b[1;1H\x1b[24;40H\x1b[5;10H\x1b[0m\x1b[1;33m\x1b[44m");
  const std::string& local = door_.screen.output();
  const std::string tail = "\x1b[5;10H\x1b[0m\x1b[1;33m\x1b[44m";
  EXPECT_EQ(local.substr(local.size() - tail.size()), tail);
}

TEST_F(StatusLineTest, LostCarrierEndsTheDoor) {
  door_.line.HangUp();
  EXPECT_EQ(Draw(StatusView::kUser), 0);
  EXPECT_NE(door_.screen.output().find("Loss of Carrier has been detected."), std::string::npos);
}

}  // namespace
}  // namespace tapdek
