#include "kit/termio/box.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cmath>
#include <ostream>
#include <string>

#include "kit/termio/interactive_fixture.h"
#include "kit/termio/output.h"
#include "kit/termio/box_internal.h"
#include "kit/termio/output_internal.h"

namespace tapdek {
namespace {

using ::testing::HasSubstr;

const char kTl = '\xda', kH = '\xc4', kTr = '\xbf', kV = '\xb3', kBl = '\xc0', kBr = '\xd9';

class BoxTest : public InteractiveTest {
 protected:
  BoxTest() {
    // Something for the box to clear.
    for (int r = 1; r <= 20; ++r) screen_.Write("\x1b[" + std::to_string(r) + ";1H" + std::string(60, '.'));
  }
  static std::string Top(int w) { return kTl + std::string(w, kH) + kTr; }
  static std::string Side(int w) { return kV + std::string(w, ' ') + kV; }
  static std::string Bottom(int w) { return kBl + std::string(w, kH) + kBr; }
};

TEST_F(BoxTest, DrawsFrameAndClearsTheInside) {
  DrawBox(ctx_, 5, 20, 11, 3, 3.0f, 10.0f);
  const auto check = [&](const FakeScreen& s) {
    EXPECT_EQ(s.At(5, 20, 12), Top(10));
    for (int r = 6; r <= 8; ++r) EXPECT_EQ(s.At(r, 20, 12), Side(10)) << r;
    EXPECT_EQ(s.At(9, 20, 12), Bottom(10));
  };
  check(screen_);
  check(CallerScreen());
  EXPECT_EQ(screen_.At(4, 19, 14), std::string(14, '.'));
  EXPECT_EQ(screen_.At(7, 19, 14), "." + Side(10) + ".");
  EXPECT_EQ(screen_.At(10, 19, 14), std::string(14, '.'));
  EXPECT_EQ(screen_.At(9, 19, 14), "." + Bottom(10) + ".");
  int row = 0, col = 0;
  SaveCursor(ctx_, row, col);
  EXPECT_EQ(row, 9);
  EXPECT_EQ(col, 32);
  EXPECT_EQ(ctx_.s.LastColor, "\x1b[0m\x1b[36m\x1b[40m");
}

TEST_F(BoxTest, TopRightCornerEndsItsLineOnBothEnds) {
  DrawBox(ctx_, 2, 2, 7, 8, 1.0f, 2.0f);
  EXPECT_THAT(line_->sent(), HasSubstr(std::string(1, kTr) + "\r\n"));
  EXPECT_THAT(screen_.output(), HasSubstr(std::string(1, kTr) + "\r\n"));
  EXPECT_EQ(line_->sent().find("\r\n"), line_->sent().rfind("\r\n"));
}

TEST_F(BoxTest, HeightZeroDrawsOnlyTheEdges) {
  DrawBox(ctx_, 5, 20, 11, 3, 0.0f, 4.0f);
  EXPECT_EQ(screen_.At(5, 20, 6), Top(4));
  EXPECT_EQ(screen_.At(6, 20, 6), Bottom(4));
  EXPECT_EQ(screen_.At(7, 20, 6), "......");
}

// Sizes no door means (not a number, far beyond the screen) must not make a
// conversion overflow; the box is drawn with what fits the kit's integers.
TEST_F(BoxTest, SizesBeyondAnyScreenAreHeldToTheKitsRange) {
  DrawBox(ctx_, 5, 20, 11, 3, std::nanf(""), std::nanf(""));
  EXPECT_EQ(screen_.At(5, 20, 3), Top(0) + ".");
  EXPECT_EQ(screen_.At(6, 20, 3), Bottom(0) + ".");
  line_->ClearSent();
  DrawBox(ctx_, 1, 1, 11, 3, 0.0f, 1e30f);
  EXPECT_GT(line_->sent().size(), 2 * 32767u);
  EXPECT_LT(line_->sent().size(), 3 * 32767u + 200u);
}

TEST_F(BoxTest, WidthZeroPutsTheEdgesSideBySide) {
  DrawBox(ctx_, 5, 20, 11, 3, 2.0f, 0.0f);
  EXPECT_EQ(screen_.At(5, 20, 3), Top(0) + ".");
  EXPECT_EQ(screen_.At(6, 20, 3), Side(0) + ".");
  EXPECT_EQ(screen_.At(8, 20, 3), Bottom(0) + ".");
}

struct RoundCase {
  float height, width;
  int inner_width;
  int bottom_row;  // box at row 5
};

void PrintTo(const RoundCase& c, std::ostream* os) {
  *os << c.height << " x " << c.width;
}

class BoxRoundingTest : public BoxTest, public ::testing::WithParamInterface<RoundCase> {};

TEST_P(BoxRoundingTest, RoundsHalvesToEven) {
  const RoundCase& c = GetParam();
  DrawBox(ctx_, 5, 20, 11, 3, c.height, c.width);
  EXPECT_EQ(screen_.At(5, 20, c.inner_width + 2), Top(c.inner_width));
  EXPECT_EQ(screen_.At(c.bottom_row, 20, c.inner_width + 2), Bottom(c.inner_width));
}

INSTANTIATE_TEST_SUITE_P(Cases, BoxRoundingTest,
                         ::testing::Values(RoundCase{1.0f, 2.5f, 2, 7}, RoundCase{1.0f, 3.5f, 4, 7},
                                           RoundCase{1.0f, 4.4f, 4, 7}, RoundCase{2.5f, 1.0f, 1, 8},
                                           RoundCase{1.6f, 1.0f, 1, 8}, RoundCase{3.5f, 1.0f, 1, 10}));

TEST_F(BoxTest, AnsiOffSendsNoColoursButStillPositions) {
  ctx_.s.AnsiOn = 0;
  DrawBox(ctx_, 5, 20, 11, 3, 1.0f, 3.0f);
  EXPECT_EQ(line_->sent(), "\x1b[5;20H" + std::string(1, kTl) + std::string(3, kH) + kTr + "\r\n" +
                               "\x1b[6;20H" + kV + "   " + kV + "\x1b[7;20H" + kBl + std::string(3, kH) + kBr);
  EXPECT_EQ(ctx_.s.LastColor, "");
}

TEST_F(BoxTest, ColoursTopAndLeftWithTheFirstAndTheRestWithTheSecond) {
  DrawBox(ctx_, 1, 1, 9, 4, 1.0f, 1.0f);
  const std::string first = "\x1b[0m\x1b[1;34m\x1b[40m", second = "\x1b[0m\x1b[31m\x1b[40m";
  EXPECT_EQ(line_->sent(), "\x1b[1;1H" + first + kTl + kH + second + kTr + "\r\n" + "\x1b[2;1H" + first + kV + " " +
                               second + kV + "\x1b[3;1H" + first + kBl + second + kH + kBr);
}

}  // namespace
}  // namespace tapdek
