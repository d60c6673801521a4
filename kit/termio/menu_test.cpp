#include "kit/termio/menu.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <stdexcept>
#include <string>

#include "kit/termio/interactive_fixture.h"

namespace tapdek {
namespace {

using ::testing::HasSubstr;

MenuOptions Menu(Lightbar lightbar) {
  MenuOptions m;
  m.choices = {{'N', "News"}, {'B', "Bulletins"}, {'G', "Goodbye"}};
  m.row = 5;
  m.col = 10;
  m.lightbar = lightbar;
  m.prompt = "Your choice: ";
  return m;
}

class MenuTest : public InteractiveTest {};

TEST_F(MenuTest, PlainMenuTakesTheKeyOfAChoiceCaseBlindAndIgnoresOthers) {
  ctx_.s.AnsiOn = 0;
  CallerAt(100, "x\x1b[B\r");
  CallerAt(300, "b");
  EXPECT_EQ(DoorMenu(ctx_, Menu(Lightbar::kYes)), 1u) << "a plain caller gets no bar";
  EXPECT_EQ(line_->sent(), "[N] News\r\n[B] Bulletins\r\n[G] Goodbye\r\nYour choice: ");
}

TEST_F(MenuTest, LightbarMovesWithTheArrowsAndEnterTakesIt) {
  CallerAt(100, "\x1b[B");
  CallerAt(200, "\x1b[B");
  CallerAt(300, "\x1b[B");  // round to the first
  CallerAt(400, "\x1b[A");  // back to the last
  CallerAt(500, "\r");
  EXPECT_EQ(DoorMenu(ctx_, Menu(Lightbar::kYes)), 2u);
  // The bar stands on the last choice, in the bar's colours.
  const FakeScreen view = CallerScreen();
  EXPECT_EQ(view.At(7, 10, 14), " [G] Goodbye  ");
  EXPECT_THAT(line_->sent(), HasSubstr("\x1b[30m\x1b[46m\x1b[7;10H [G] Goodbye  "));
  EXPECT_EQ(view.At(5, 10, 14), " [N] News     ");
}

TEST_F(MenuTest, LightbarTakesAHotKeyAtOnceAndEndAndHomeJump) {
  CallerAt(100, "\x1b[F");
  CallerAt(200, "\x1b[H");
  CallerAt(300, "\x1b[K");  // an ANSI-BBS terminal's End
  CallerAt(400, "g");
  EXPECT_EQ(DoorMenu(ctx_, Menu(Lightbar::kYes)), 2u);
  CallerAt(100, "\x1b[F");
  CallerAt(200, "\x1b[H");
  CallerAt(300, "\r");
  EXPECT_EQ(DoorMenu(ctx_, Menu(Lightbar::kYes)), 0u);
}

TEST_F(MenuTest, TheSysopMayChooseToo) {
  KeyAt(100, "G");
  EXPECT_EQ(DoorMenu(ctx_, Menu(Lightbar::kNo)), 2u);
}

TEST_F(MenuTest, AMenuWithoutChoicesIsAProgrammingError) {
  EXPECT_THROW(DoorMenu(ctx_, MenuOptions{}), std::logic_error);
}

}  // namespace
}  // namespace tapdek
