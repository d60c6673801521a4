// The example door's menu on the kit's fakes: its own screens, a caller of
// each kind, the arrow keys and the hot keys.

#include "examples/menudoor/menu_door.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <string>

#include "kit/testing/fake_door.h"

namespace menudoor {
namespace {

using ::testing::HasSubstr;
using ::testing::Not;
using tapdek::FakeDoor;

std::string Shipped(const std::string& name) {
  std::ifstream in(std::string(MENUDOOR_SCREENS) + "/" + name, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

class MenuDoorTest : public ::testing::Test {
 protected:
  MenuDoorTest() {
    door_.OpenRemote();
    tapdek::DoorState& s = door_.ctx.s;
    s.TimeAllowed = 60;
    s.TimeLeft = s.TimeLeftAtKey = s.LastTimeLeft = 60;
    s.StartSeconds = static_cast<int32_t>(door_.clock.SecondsSinceMidnight());
    for (const char* name : {"MENU.ANS", "MENU.ASC", "MENU.RIP", "NEWS.ANS", "NEWS.ASC"}) {
      door_.files.Put(std::string("S/") + name, Shipped(name));
    }
    // Shipped in lower case: the real file system finds it without regard to
    // case, the fake by its exact name.
    door_.files.Put("S/BULLETIN.TXT", Shipped("bulletin.txt"));
  }
  // The caller's keys, each 200 ms after the one before.
  void Type(std::initializer_list<std::string> keys) {
    int64_t at = door_.clock.MonotonicMs();
    for (const std::string& k : keys) door_.line.FeedAt(at += 200, k);
  }
  int Run() { return door_.RunBody([&] { RunMenu(door_.ctx, "S"); }); }
  std::string Sent() const { return door_.line.sent(); }

  FakeDoor door_;
};

TEST_F(MenuDoorTest, AnAnsiCallerMovesTheBarToBulletinsAndPagesThem) {
  door_.ctx.s.AnsiOn = 1;
  Type({"\x1b[B", "\x1b[B", "\x1b[A", "\r", "n", "k", "\x1b[F", "\r"});
  EXPECT_EQ(Run(), 0);
  const std::string sent = Sent();
  EXPECT_THAT(sent, HasSubstr("TAPDEK MENU DOOR"));
  EXPECT_THAT(sent, Not(HasSubstr("SAUCE00")));
  EXPECT_THAT(sent, HasSubstr("\x1b[9;30H [B] Bulletins "));
  EXPECT_THAT(sent, HasSubstr("Bulletin 20:"));
  EXPECT_THAT(sent, Not(HasSubstr("Bulletin 21:"))) << "No at the MORE prompt";
  EXPECT_THAT(sent, HasSubstr("Returning you to"));
}

TEST_F(MenuDoorTest, APlainCallerGetsTheTextScreensAndTheHotKeys) {
  door_.ctx.s.AnsiOn = 0;
  Type({"\x1b[B", "x", "N", "k", "g"});
  EXPECT_EQ(Run(), 0);
  const std::string sent = Sent();
  EXPECT_THAT(sent, HasSubstr(Shipped("MENU.ASC")));
  EXPECT_THAT(sent, HasSubstr("[N] News\r\n[B] Bulletins\r\n[G] Goodbye\r\nYour choice: "));
  EXPECT_THAT(sent, HasSubstr(Shipped("NEWS.ASC")));
  EXPECT_THAT(sent, Not(HasSubstr("\x1b[0m"))) << "no colours";
}

TEST_F(MenuDoorTest, ARipCallerGetsTheRipMenuAndTheAnsiNews) {
  door_.ctx.s.RipCapable = 1;
  door_.ctx.s.AnsiOn = 1;
  Type({"n", "k", "g"});
  EXPECT_EQ(Run(), 0);
  const std::string sent = Sent();
  EXPECT_THAT(sent, HasSubstr(Shipped("MENU.RIP")));
  EXPECT_THAT(sent, HasSubstr("\x1b[1;32mNEWS"));
  // The sysop sees the RIPscrip menu's text lines only.
  EXPECT_THAT(door_.screen.output(), Not(HasSubstr("|c0E")));
}

TEST_F(MenuDoorTest, AMissingScreenIsSaidAndTheMenuGoesOn) {
  door_.ctx.s.AnsiOn = 1;
  door_.files = {};
  Type({"g"});
  EXPECT_EQ(Run(), 0);
  EXPECT_THAT(Sent(), HasSubstr("This screen is missing (S/MENU.ANS, S/MENU.ASC, S/MENU.TXT: No display file found)."));
}

}  // namespace
}  // namespace menudoor
