#include "kit/termio/input.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

#include "kit/door_end.h"
#include "kit/termio/interactive_fixture.h"
#include "kit/termio/output.h"
#include "kit/termio/input_internal.h"
#include "kit/termio/output_internal.h"

namespace tapdek {
namespace {

using ::testing::HasSubstr;

const std::string kF3 = FakeKeyboard::Extended(61);

// One thing typed: by the caller (arriving as one burst) or at the local
// keyboard (one key).
struct Typed {
  bool local;
  std::string bytes;
};
Typed Caller(std::string b) { return {false, std::move(b)}; }
Typed Local(std::string b) { return {true, std::move(b)}; }

struct LineCase {
  const char* name;
  int auto_end, max_length, mask;
  std::vector<Typed> typed;  // 100 ms apart, each its own pass
  std::string text;          // InputText afterwards
  std::string echo;          // what the caller was sent
};

// Shown by name in test lists and failures, not as bytes.
void PrintTo(const LineCase& c, std::ostream* os) { *os << c.name; }

class InputLineTest : public InteractiveTest, public ::testing::WithParamInterface<LineCase> {};

TEST_P(InputLineTest, ReadsTheLine) {
  const LineCase& c = GetParam();
  int64_t at = 100;
  for (const Typed& t : c.typed) {
    if (t.local) {
      KeyAt(at, t.bytes);
    } else {
      CallerAt(at, t.bytes);
    }
    at += 100;
  }
  DoorInputLine(ctx_, c.auto_end, c.max_length, c.mask);
  EXPECT_EQ(ctx_.s.InputText, c.text);
  EXPECT_EQ(ctx_.s.InputUpper, UpperCase(c.text));
  EXPECT_EQ(line_->sent(), c.echo);
}

const LineCase kLineCases[] = {
    {"AutoEndOneEndsAtFirstKey", 1, 1, 0, {Caller("y"), Caller("z")}, "y", "y"},
    {"AutoEndOneEndsAtEnterAlone", 1, 1, 0, {Caller("\r"), Caller("z")}, "", ""},
    {"FullLineIgnoresUntilBackspace",
     0, 3, 0,
     {Caller("a"), Caller("b"), Caller("c"), Caller("d"), Caller("\b"), Caller("e"), Caller("\r")},
     "abe", "abc\b \be"},
    // Several bytes in one read are taken one by one, as if typed apart.
    {"LineWithItsCarriageReturnInOneRead", 0, 10, 0, {Caller("green\r"), Caller("x\r")}, "green", "green"},
    {"LineSplitAnywhereAcrossReads", 0, 10, 0, {Caller("gr"), Caller("een\rx"), Caller("\r")}, "green", "green"},
    {"MaskedLineInOneReadShowsOneSquarePerByte", 0, 10, 1, {Caller("abc\r")}, "abc", "\xfe\xfe\xfe"},
    {"BackspaceInsideABurst", 0, 10, 0, {Caller("ab\bc\r")}, "ac", "ab\b \bc"},
    {"BurstPastTheMaximumStopsThere", 0, 3, 0, {Caller("abcdef\r")}, "abc", "abc"},
    {"BurstPastTheMaximumAutoEnds", 1, 3, 0, {Caller("ab"), Caller("cd"), Caller("e")}, "abc", "abc"},
    {"BurstStartingWithCrEndsTheLine", 0, 10, 0, {Caller("x"), Caller("\rb")}, "x", "x"},
    // Keys sent as sequences are keys, not text; an ESC alone, or one whose
    // sequence never came, is dropped as before and what follows it typed.
    {"CursorKeyTypesNothing", 0, 10, 0, {Caller("\x1b[A"), Caller("\x1bOB"), Caller("\x1b[24~"), Caller("\r")}, "", ""},
    {"LoneEscAndAltKey", 0, 10, 0, {Caller("\x1b"), Caller("a"), Caller("\x1b" "b"), Caller("\x1b["), Caller("\r")},
     "ab[", "ab["},
    // Editing inside the line: the rest is written again and the cursor
    // walked back with backspaces.
    {"InsertAfterLeft", 0, 10, 0, {Caller("abc"), Caller("\x1b[D"), Caller("\x1b[D"), Caller("X"), Caller("\r")},
     "aXbc", "abc\b\bXbc\b\b"},
    {"HomeDelEnd", 0, 10, 0, {Caller("abc"), Caller("\x1b[H"), Caller("\x1b[3~"), Caller("\x1b[K"), Caller("d\r")},
     "bcd", "abc\b\b\bbc \b\b\bbcd"},
    {"BackspaceInsideTheLine", 0, 10, 0, {Caller("abc"), Caller("\x1b[D"), Caller("\b"), Caller("\r")}, "ac",
     "abc\b\bc \b\b"},
    {"RightRewritesTheCharacterPassed", 0, 10, 0, {Caller("ab"), Caller("\x1b[H"), Caller("\x1b[C"), Caller("\r")},
     "ab", "ab\b\ba"},
    {"FullLineTakesNoInsert", 0, 2, 0, {Caller("ab"), Caller("\x1b[D"), Caller("X"), Caller("\r")}, "ab", "ab\b"},
    {"MaskedInsertShowsSquares", 0, 10, 1, {Caller("ab"), Caller("\x1b[D"), Caller("X"), Caller("\r")}, "aXb",
     "\xfe\xfe\b\xfe\xfe\b"},
    {"EditKeysAtTheEndsDoNothing", 0, 10, 0, {Caller("\x1b[D"), Caller("\x1b[3~"), Caller("a"), Caller("\x1b[C"), Caller("\r")},
     "a", "a"},
    {"CallerControlBytesAnd255Dropped", 0, 10, 0, {Caller("\t"), Caller("\n"), Caller("\xff"), Caller("\r")}, "", ""},
    {"DeleteIsAnOrdinaryCharacter", 0, 10, 0, {Caller("\x7f"), Caller("\r")}, "\x7f", "\x7f"},
    {"BackspaceOnEmptyLineDoesNothing", 0, 10, 0, {Caller("\b"), Caller("a"), Caller("\r")}, "a", "a"},
    {"Local255IsKept", 0, 10, 0, {Local("\xff"), Local("\r")}, "\xff", "\xff"},
    {"LocalExtendedKeyIgnored", 0, 10, 0, {Local(kF3), Local("q"), Local("\r")}, "q", "\x1b[1;1Hq"},
    {"MaskEchoesOneSquarePerCharacter", 0, 10, 1, {Caller("a"), Caller("bc"), Local("d"), Caller("\r")}, "abcd",
     "\xfe\xfe\xfe\xfe"},
};

INSTANTIATE_TEST_SUITE_P(Cases, InputLineTest, ::testing::ValuesIn(kLineCases),
                         [](const auto& info) { return std::string(info.param.name); });

class InputTest : public InteractiveTest {};

TEST_F(InputTest, DiscardsWhatTheCallerSentBefore) {
  line_->Feed("junk");
  CallerAt(100, "ok");
  CallerAt(200, "\r");
  DoorInputLine(ctx_, 0, 10, 0);
  EXPECT_EQ(ctx_.s.InputText, "ok");
}

TEST_F(InputTest, EchoesCharactersToCallerFirstAndBackspaceLocallyFirst) {
  CallerAt(100, "a");
  CallerAt(200, "\b");
  CallerAt(300, "\r");
  DoorInputLine(ctx_, 0, 10, 0);
  EXPECT_THAT(EndsLog(), HasSubstr("R[a]L[a]L[\b \b]R[\b \b]"));
}

// The arrow keys' bytes may come in separate reads, a few milliseconds apart.
TEST_F(InputTest, ACursorKeySplitAcrossReadsIsOneKey) {
  CallerAt(100, "ab\x1b");
  CallerAt(120, "[");
  CallerAt(140, "D");
  CallerAt(300, "X\r");
  DoorInputLine(ctx_, 0, 10, 0);
  EXPECT_EQ(ctx_.s.InputText, "aXb");
}

TEST_F(InputTest, SysopEditsTheLineWithTheCursorKeys) {
  KeyAt(100, "a");
  KeyAt(200, "b");
  KeyAt(300, FakeKeyboard::Extended(75));  // Left
  KeyAt(400, "X");
  KeyAt(500, "\r");
  DoorInputLine(ctx_, 0, 10, 0);
  EXPECT_EQ(ctx_.s.InputText, "aXb");
  EXPECT_EQ(screen_.At(1, 1, 3), "aXb");
}

TEST_F(InputTest, LocalByte255ShowsABlankAndGoesOutAs255) {
  int row = 3, col = 5;
  DoorLocate(ctx_, row, col);
  screen_.WriteGlyphs("#");  // something for the echo to cover
  DoorLocate(ctx_, row, col);
  KeyAt(100, "\xff");
  KeyAt(200, "\r");
  DoorInputLine(ctx_, 0, 10, 0);
  EXPECT_EQ(screen_.At(3, 5, 1), " ");
  EXPECT_THAT(line_->sent(), HasSubstr("\xff"));
}

TEST_F(InputTest, WaitsWithoutSpinningAndRunsTheTimeWatchEachMinute) {
  // Nobody types: the time watch must still run on the minute and, five
  // minutes on, send the idle caller away.
  EXPECT_THROW(DoorInputLine(ctx_, 0, 10, 0), DoorEnd);
  EXPECT_GE(clock_.MonotonicMs(), 5 * 60 * 1000);
  EXPECT_LT(clock_.MonotonicMs(), 7 * 60 * 1000);
  EXPECT_LT(waiter_.waits(), 200);
}

TEST_F(InputTest, TypingIntoOneLineDoesNotCountAsActivity) {
  for (int minute = 0; minute < 7; ++minute) CallerAt(minute * 60'000 + 30'000, "a");
  EXPECT_THROW(DoorInputLine(ctx_, 0, 80, 0), DoorEnd);
  EXPECT_LT(clock_.MonotonicMs(), 7 * 60 * 1000);
}

TEST_F(InputTest, CarrierLossEndsTheInput) {
  CallerAt(100, "a");
  line_->HangUpAt(500);
  EXPECT_THROW(DoorInputLine(ctx_, 0, 10, 0), DoorEnd);
}

TEST_F(InputTest, LocalModeReadsTheKeyboardOnly) {
  GoLocal();
  KeyAt(100, "h");
  KeyAt(200, "i");
  KeyAt(300, "\r");
  DoorInputLine(ctx_, 0, 10, 0);
  EXPECT_EQ(ctx_.s.InputText, "hi");
  EXPECT_THAT(screen_.output(), HasSubstr("hi"));
}

// --- DoorGetKey ---

TEST_F(InputTest, GetKeyEmptyWhenNothingTyped) {
  ctx_.s.InputText = "old";
  ctx_.s.InputUpper = "OLD";
  DoorGetKey(ctx_);
  EXPECT_EQ(ctx_.s.InputText, "");
  EXPECT_EQ(ctx_.s.InputUpper, "");
}

TEST_F(InputTest, GetKeyTakesALocalKeyWithoutWaiting) {
  keyboard_.Press("q");
  DoorGetKey(ctx_);
  EXPECT_EQ(ctx_.s.InputText, "q");
  EXPECT_EQ(ctx_.s.InputUpper, "Q");
  EXPECT_EQ(waiter_.waits(), 0);
}

TEST_F(InputTest, GetKeyReturnsBothBytesOfAnExtendedKey) {
  keyboard_.Press(kF3);
  DoorGetKey(ctx_);
  EXPECT_EQ(ctx_.s.InputText, kF3);
}

TEST_F(InputTest, GetKeyDiscardsWhatCameBeforeAndPrefersTheCaller) {
  line_->Feed("old");
  keyboard_.Press("l");
  line_->after_purge = "\x1bz";  // unfiltered: ESC is returned as it is
  DoorGetKey(ctx_);
  EXPECT_EQ(ctx_.s.InputText, "\x1b");
}

TEST_F(InputTest, GetKeyIgnoresWhatTheCallerSentBeforeTheCall) {
  line_->Feed("x");
  DoorGetKey(ctx_);
  EXPECT_EQ(ctx_.s.InputText, "");
}

TEST_F(InputTest, GetKeyResetsTheInactivityReference) {
  ctx_.s.TimeLeftAtKey = 99;
  DoorGetKey(ctx_);
  EXPECT_EQ(ctx_.s.TimeLeftAtKey, ctx_.s.TimeLeft);
}

// --- DoorPromptInput ---

TEST_F(InputTest, PromptInputDrawsPromptAndFieldThenReads) {
  CallerAt(100, "Bo");
  CallerAt(200, "b");
  CallerAt(300, "\r");
  DoorPromptInput(ctx_, 5, 0, 15, 1, 0, "Name:", 14, 0, 5, 10, 0);
  EXPECT_EQ(line_->sent(),
            "\x1b[0m\x1b[1;33m\x1b[40m"
            "\x1b[5;10HName:"
            "\x1b[0m\x1b[1;37m\x1b[44m"
            "\x1b[5;16H     "
            "\x1b[5;16H"
            "Bob");
  EXPECT_EQ(ctx_.s.InputText, "Bob");
  EXPECT_EQ(ctx_.s.InputUpper, "BOB");
  EXPECT_EQ(ctx_.s.LastColor, "\x1b[0m\x1b[1;37m\x1b[44m");
  // The column between prompt and field is left as it was.
  EXPECT_EQ(screen_.At(5, 10, 11), "Name: Bob  ");
}

TEST_F(InputTest, PromptInputAutoEndsAtTheFieldWidthAndMasks) {
  ctx_.s.AnsiOn = 0;
  CallerAt(100, "1");
  CallerAt(200, "2");
  CallerAt(300, "3");
  DoorPromptInput(ctx_, 2, 1, 7, 0, 0, "PIN", 7, 0, 1, 1, 1);
  EXPECT_EQ(ctx_.s.InputText, "12");
  EXPECT_EQ(line_->sent(), "\x1b[1;1HPIN\x1b[1;5H  \x1b[1;5H\xfe\xfe");
}

}  // namespace
}  // namespace tapdek
