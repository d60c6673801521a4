#include "kit/termio/prompts.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

#include "kit/termio/interactive_fixture.h"
#include "kit/termio/output.h"
#include "kit/termio/output_internal.h"

namespace tapdek {
namespace {

using ::testing::HasSubstr;

const std::string kAnsiMore =
    "\x1b[1;32;40mMORE - \x1b[37m[\x1b[31mY\x1b[37m]\x1b[32mes, \x1b[37m[\x1b[31mN\x1b[37m]\x1b[32mo, "
    "\x1b[37m[\x1b[31mC\x1b[37m]\x1b[32montinuous\x1b[0m ";
const std::string kPlainMore = "MORE - [Y]es, [N]o, [C]ontinous ";
const std::string kAnsiPause =
    "\x1b[1;32;40mPress \x1b[37m[\x1b[31mAny Key\x1b[32m\x1b[37m]\x1b[32m To Continue\x1b[0m ";
const std::string kPlainPause = "Press [Any Key] To Continue";

class PromptsTest : public InteractiveTest {
 protected:
  // The text so far ends on row 5; the prompt goes on row 6.
  void CursorOnRow5() {
    int row = 5, col = 12;
    DoorLocate(ctx_, row, col);
    line_->ClearSent();
  }
  void Answers(const std::vector<std::string>& keys) {
    int64_t at = 100;
    for (const std::string& k : keys) CallerAt(at += 100, k);
  }
};

struct MoreCase {
  const char* name;
  std::vector<std::string> answers;
  int more_answer;
};

// Shown by name in test lists and failures, not as bytes.
void PrintTo(const MoreCase& c, std::ostream* os) { *os << c.name; }

class MoreAnswerTest : public PromptsTest, public ::testing::WithParamInterface<MoreCase> {};

TEST_P(MoreAnswerTest, MapsTheAnswer) {
  for (int ansi : {1, 0}) {
    SCOPED_TRACE(ansi);
    ctx_.s.AnsiOn = static_cast<int16_t>(ansi);
    ctx_.s.MoreAnswer = 7;
    Answers(GetParam().answers);
    DoorMore(ctx_);
    EXPECT_EQ(ctx_.s.MoreAnswer, GetParam().more_answer);
  }
}

const MoreCase kMoreCases[] = {
    {"C", {"C"}, 1},          {"LowerC", {"c"}, 1},       {"N", {"N"}, 2},
    {"LowerN", {"n"}, 2},     {"Y", {"y"}, 0},            {"Enter", {"\r"}, 0},
    {"InvalidThenN", {"x", "n"}, 2}, {"NotAnyKey", {"\x1b", "\t", "\b", "q", "y"}, 0},
};
INSTANTIATE_TEST_SUITE_P(Answers, MoreAnswerTest, ::testing::ValuesIn(kMoreCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(PromptsTest, MoreAnsiInvalidAnswerIsErasedAtColumn34) {
  CursorOnRow5();
  Answers({"x", "n"});
  DoorMore(ctx_);
  EXPECT_EQ(line_->sent(), "\x1b[6;1H" + kAnsiMore + std::string(20, '\0') +
                               "\x1b[6;34H"
                               "x"
                               "\x1b[6;34H \x1b[6;34H"
                               "n"
                               "\x1b[6;1H" +
                               std::string(34, ' ') + "\x1b[6;1H\r\n");
}

TEST_F(PromptsTest, MorePlainInvalidAnswerStaysAtColumn33) {
  ctx_.s.AnsiOn = 0;
  CursorOnRow5();
  Answers({"x", "c"});
  bool checked = false;
  waiter_.on_wait = [&] {
    // While the second answer is awaited: x at 33, the blank at 34.
    if (!checked && screen_.At(6, 33, 1) == "x") {
      EXPECT_EQ(screen_.At(6, 1, 34), kPlainMore + "x ");
      checked = true;
    }
  };
  DoorMore(ctx_);
  EXPECT_TRUE(checked);
  EXPECT_EQ(line_->sent(), "\x1b[6;1H" + kPlainMore + "x\x1b[6;34H \x1b[6;34Hc\x1b[6;1H" + std::string(34, ' ') +
                               "\x1b[6;1H\r\n");
}

TEST_F(PromptsTest, MoreErasesItsRowAndLeavesTheCursorBelow) {
  ctx_.s.AnsiOn = 0;
  screen_.Write("\x1b[6;1H" + std::string(40, '#'));
  CursorOnRow5();
  Answers({"y"});
  DoorMore(ctx_);
  EXPECT_EQ(screen_.At(6, 1, 40), std::string(34, ' ') + std::string(6, '#'));
  int row = 0, col = 0;
  SaveCursor(ctx_, row, col);
  EXPECT_EQ(row, 7);
  EXPECT_EQ(col, 1);
}

TEST_F(PromptsTest, PauseAnsiErasesAndGivesBackTheColours) {
  DoorColor(ctx_, 14, 1, 0);
  line_->ClearSent();
  screen_.Write("\x1b[23;1H" + std::string(60, '#'));
  Answers({"k"});
  DoorPause(ctx_, 23);
  EXPECT_EQ(line_->sent(),
            "\x1b[23;26H" + kAnsiPause + "k\x1b[23;26H" + std::string(29, ' ') + "\x1b[0m\x1b[1;33m\x1b[44m");
  EXPECT_EQ(screen_.At(23, 25, 31), "#" + std::string(29, ' ') + "#");
  EXPECT_THAT(EndsLog(), HasSubstr("L[\x1b[0m\x1b[1;33m\x1b[44m]R[\x1b[0m\x1b[1;33m\x1b[44m]"));
}

TEST_F(PromptsTest, PausePlainWaitsForAPrintableKeyOrEnter) {
  ctx_.s.AnsiOn = 0;
  Answers({"\x1b", "\t", "\b"});
  KeyAt(900, FakeKeyboard::Extended(61));  // F3: the sysop's, never the answer
  KeyAt(1000, "\r");
  DoorPause(ctx_, 20);
  EXPECT_EQ(clock_.MonotonicMs(), 1000);
  EXPECT_THAT(line_->sent(), HasSubstr("\x1b[20;26H" + kPlainPause + "\x1b["));
  EXPECT_EQ(keyboard_.pending(), 0u);
}

}  // namespace
}  // namespace tapdek
