#include "platform/posix/terminal_screen.h"

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <termios.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <vterm.h>

#include "platform/posix/process.h"
#include "platform/posix/signals.h"
#include "platform/posix/system_clock.h"
#include "platform/pure/cp437.h"

namespace tapdek {
namespace {

// A repeatable stream of choices: next(n) is in [0, n).
struct Generated {
  unsigned seed;
  unsigned operator()(unsigned n) {
    seed = seed * 1103515245u + 12345u;
    return (seed >> 16) % n;
  }
};

// The screen writing into a pipe, so that a test sees what the terminal got.
class TerminalScreenTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(pipe2(pipe_, O_NONBLOCK | O_CLOEXEC), 0);
  }
  void TearDown() override {
    close(pipe_[0]);
    close(pipe_[1]);
  }
  TerminalScreen Make(TerminalScreen::Charset cs = TerminalScreen::Charset::kUtf8) {
    return TerminalScreen(pipe_[1], cs);
  }
  std::string Sent(TerminalScreen& screen) {
    screen.Flush();
    std::string all;
    char buf[4096];
    ssize_t n;
    while ((n = read(pipe_[0], buf, sizeof buf)) > 0) all.append(buf, n);
    return all;
  }
  static std::pair<int, int> Cursor(TerminalScreen& s) {
    int row = 0, col = 0;
    s.CursorPosition(row, col);
    return {row, col};
  }
  int pipe_[2];
};

TEST_F(TerminalScreenTest, ControlBytesShowAsGlyphsExceptTheOnesThatAct) {
  TerminalScreen s = Make();
  s.Write(std::string("\x01\x0e\x05\x00\xff\xcd\x7f", 7));
  EXPECT_EQ(Sent(s), "☺♫♣  ═⌂");
  s.Write("\a\b\t\n\r");
  EXPECT_EQ(Sent(s), "\a\b\t\n\r");
}

TEST_F(TerminalScreenTest, Cp437TerminalGetsBytesAndBlanksForControls) {
  TerminalScreen s = Make(TerminalScreen::Charset::kCp437);
  s.Write(std::string("A\x01\xcd\x00\xff\x7f\x82\r", 8));
  EXPECT_EQ(Sent(s), std::string("A \xcd   \x82\r"));
  // The model still holds the glyphs.
  EXPECT_EQ(s.CellAt(1, 2), 1);
  EXPECT_EQ(s.CellAt(1, 3), 205);
  EXPECT_EQ(s.CellAt(1, 7), 130);
}

TEST_F(TerminalScreenTest, ResetAttributesOnlyWhenTheyAreNotTheTerminalsOwn) {
  TerminalScreen s = Make();
  s.ResetAttributes();
  EXPECT_EQ(Sent(s), "");
  for (const char* pen : {"\x1b[0;1;31;44m", "\x1b[4m", "\x1b[7m", "\x1b[32m", "\x1b[40m"}) {
    s.Write(pen);
    s.ResetAttributes();
    EXPECT_EQ(Sent(s), std::string(pen) + "\x1b[0m") << pen + 1;
  }
  s.Write("\x1b[1;31m\x1b[0m");
  s.ResetAttributes();
  EXPECT_EQ(Sent(s), "\x1b[1;31m\x1b[0m");
}

// The screen keeps the pen itself for the colours a door writes, and hands
// it to the model for the rest: either way the pen is the terminal's.
TEST_F(TerminalScreenTest, ThePenIsWhatTheColoursLeft) {
  const struct {
    const char* bytes;
    bool reset;  // whether ResetAttributes has to put the terminal back
  } cases[] = {
      {"\x1b[1;5;7m", true},
      {"\x1b[1;5;7;0m", false},
      {"\x1b[0;1;22m", false},
      {"\x1b[3m", true},
      {"\x1b[3;23m", false},
      {"\x1b[4;24m", false},
      {"\x1b[21m", true},
      {"\x1b[5;25;7;27m", false},
      {"\x1b[31;39m\x1b[41;49m", false},
      {"\x1b[97m", true},
      {"\x1b[107m", true},
      {"\x1b[9;11;2m", false},  // strike, a font, faint: not put back
      {"\x1b[1m\x1b[m", false},
      {"\x1b[1m\x1b[1;m", false},
      {"\x1b[;1m", true},
      {"\x1b[0001m", true},
      {"\x1b[4294967297m", true},  // the model's number wraps to 1
      {"\x1b[1mab\x1b[0mcd\x1b[7m", true},
      {"\x1b[1;31m\x1b[K\x1b[2J", true},  // erases paint with the pen, not reset it
      {"\x1b[1;31mtext\r\n\x1b[25;1H\n\n", true},
      // Left to the model, with the pen so far.
      {"\x1b[38;5;3m", true},
      {"\x1b[38;5;3m\x1b[0m", false},
      {"\x1b[1m\x1b[38;5;3m\x1b[39m", true},
      {"\x1b[48;2;1;2;3m\x1b[49m", false},
      {"\x1b[4m\x1b[2;5r", true},
      {"\x1b[4m\x1b[2;5r\x1b[24m", false},
      {"\x1b[41m\x1b[?7l\x1b[1;41;49m", true},
  };
  for (const auto& c : cases) {
    TerminalScreen s = Make();
    s.Write(c.bytes);
    const std::string before = Sent(s);
    s.ResetAttributes();
    EXPECT_EQ(Sent(s), c.reset ? "\x1b[0m" : "") << testing::PrintToString(std::string(c.bytes));
    s.ResetAttributes();
    EXPECT_EQ(Sent(s), "") << "once put back, it stays: " << testing::PrintToString(std::string(c.bytes));
  }
}

TEST_F(TerminalScreenTest, SequencesPassAndTheCursorFollows) {
  TerminalScreen s = Make();
  s.Write("\x1b[1;33;44m\x1b[5;40Hhi");
  EXPECT_EQ(Sent(s), "\x1b[1;33;44m\x1b[5;40Hhi");
  EXPECT_EQ(Cursor(s), std::make_pair(5, 42));
  EXPECT_EQ(s.CellAt(5, 40), 'h');
  s.Write("\b\b\b");
  EXPECT_EQ(Cursor(s), std::make_pair(5, 39));
  s.Write("\n");
  EXPECT_EQ(Cursor(s), std::make_pair(6, 39));  // LF alone does not return
  s.Write("\r\t");
  EXPECT_EQ(Cursor(s), std::make_pair(6, 9));
  s.Write("\x1b[");  // a sequence split across writes waits for its end
  s.Write("10;5H");
  EXPECT_EQ(Cursor(s), std::make_pair(10, 5));
}

TEST_F(TerminalScreenTest, ClearHomesTheCursorOnBothScreens) {
  TerminalScreen s = Make();
  s.Write("\x1b[10;10Hxyz");
  Sent(s);
  s.Write("\x1b[2J");
  EXPECT_EQ(Sent(s), "\x1b[2J\x1b[H");
  EXPECT_EQ(Cursor(s), std::make_pair(1, 1));
  EXPECT_EQ(s.CellAt(10, 10), ' ');
}

TEST_F(TerminalScreenTest, SaveAndRestoreCursor) {
  TerminalScreen s = Make();
  s.Write("\x1b[3;7H\x1b[s\x1b[20;1Habc\x1b[u");
  EXPECT_EQ(Cursor(s), std::make_pair(3, 7));
}

// The model keeps its own cells: a scroll of part of the screen, and lines
// and characters inserted or deleted, move them as a terminal would, and a
// glyph after such a sequence lands where the model's cursor is.
TEST_F(TerminalScreenTest, CellsMoveAsTheTerminalsDo) {
  struct Case {
    const char* name;
    std::string bytes;
    std::vector<std::pair<int, std::string>> rows;  // row, its first cells
  };
  const std::string rows_1_to_6 = "\x1b[1;1Ha\r\nb\r\nc\r\nd\r\ne\r\nf";
  const Case cases[] = {
      {"a scroll region", rows_1_to_6 + "\x1b[2;4r\x1b[4;1H\nX", {{1, "a"}, {2, "c"}, {3, "d"}, {4, "X"}, {5, "e"}}},
      {"a line inserted", rows_1_to_6 + "\x1b[2;1H\x1b[LY", {{1, "a"}, {2, "Y"}, {3, "b"}, {6, "e"}}},
      {"a line deleted", rows_1_to_6 + "\x1b[2;1H\x1b[M", {{1, "a"}, {2, "c"}, {5, "f"}, {6, " "}}},
      {"characters deleted", "\x1b[1;1Habcdef\x1b[1;2H\x1b[2PZ", {{1, "aZef  "}}},
      {"characters inserted", "\x1b[1;1Habcdef\x1b[1;2H\x1b[2@", {{1, "a  bcdef"}}},
      {"the whole screen up", "\x1b[1;1Htop\x1b[25;1Hend\n\nZ", {{1, " "}, {23, "end"}, {25, "   Z"}}},
      {"a colour, then CR LF at the bottom",
       "\x1b[24;1Hx\x1b[25;1H\x1b[1;31mbottom\r\n\x1b[0mnext",
       {{23, "x"}, {24, "bottom"}, {25, "next  "}}},
      {"CR LF in a scroll region", rows_1_to_6 + "\x1b[2;4r\x1b[4;1HX\r\nY", {{2, "c"}, {3, "X"}, {4, "Y"}, {5, "e"}}},
      {"a move after CR LF", "ab\r\ncd\r\n\x1b[2Cx\x1b[Ay", {{1, "ab"}, {2, "cd y"}, {3, "  x"}}},
      {"column 80, then LF", "\x1b[25;1H" + std::string(79, '-') + "+\nz", {{22, " "}, {23, std::string(79, '-') + "+"}, {24, " "}, {25, "z "}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TerminalScreen s = Make();
    s.Write(c.bytes);
    for (const auto& [row, text] : c.rows)
      for (size_t i = 0; i < text.size(); ++i) EXPECT_EQ(s.CellAt(row, static_cast<int>(i) + 1), text[i]) << row;
    Sent(s);
  }
}

// DOS moves to the next row as soon as column 80 is written; the terminal is
// told so with CR LF, and at the bottom the screen scrolls.
TEST_F(TerminalScreenTest, WrapsAtColumnEightyAsDosDid) {
  TerminalScreen s = Make();
  s.Write("\x1b[3;1H" + std::string(80, 'x'));
  EXPECT_EQ(Cursor(s), std::make_pair(4, 1));
  EXPECT_EQ(Sent(s), "\x1b[3;1H" + std::string(80, 'x') + "\r\n");
  s.Write("y");
  EXPECT_EQ(s.CellAt(4, 1), 'y');

  s.Write("\x1b[25;1H" + std::string(79, 'a') + "b");
  EXPECT_EQ(Cursor(s), std::make_pair(25, 1));
  EXPECT_EQ(s.CellAt(24, 80), 'b');
  EXPECT_EQ(s.CellAt(3, 1), 'y');  // row 4 moved up
  EXPECT_EQ(s.CellAt(25, 1), ' ');
}

TEST_F(TerminalScreenTest, GlyphWritesNeverDriveTheTerminal) {
  TerminalScreen s = Make();
  s.WriteGlyphs(std::string("\x1b[2J\a\b\t\n\r\x00", 10));
  EXPECT_EQ(Sent(s), "←[2J•◘○◙♪ ");
  EXPECT_EQ(Cursor(s), std::make_pair(1, 11));
  EXPECT_EQ(s.CellAt(1, 1), 27);
  EXPECT_EQ(s.CellAt(1, 9), 13);
}

TEST_F(TerminalScreenTest, UnknownEscapesShowAsText) {
  TerminalScreen s = Make();
  s.Write("\x1b(B\x1b[1\x01m");
  EXPECT_EQ(Sent(s), "←(B←[1☺m");
  EXPECT_EQ(Cursor(s), std::make_pair(1, 9));
}

TEST_F(TerminalScreenTest, AGoneTerminalLeavesTheModelWorking) {
  const int bad = open("/dev/null", O_RDONLY | O_CLOEXEC);  // every write fails
  TerminalScreen s(bad, TerminalScreen::Charset::kUtf8);
  s.Write("\x1b[2;3Hok");
  s.Write("!");
  EXPECT_EQ(Cursor(s), std::make_pair(2, 6));
  EXPECT_EQ(s.CellAt(2, 5), '!');
  close(bad);

  TerminalScreen headless(-1, TerminalScreen::Charset::kUtf8);
  headless.Write("\x1b[4;4H");
  EXPECT_EQ(Cursor(headless), std::make_pair(4, 4));
}

// With no terminal the door still reads the cursor back (and sends it to the
// caller), so it must move exactly as it does with the whole model.
TEST_F(TerminalScreenTest, HeadlessCursorMovesAsWithTheWholeModel) {
  TerminalScreen full = Make();
  TerminalScreen headless(-1, TerminalScreen::Charset::kUtf8);
  const std::string writes[] = {
      "\x1b[2J",      "hello\r\n",   std::string(79, 'x'), "y",         std::string(200, '\xcd'),
      "\x1b[25;75H",  "abcdefgh",      "\n\n\n",         "\x1b[s",     "\x1b[1;1H\t\tz\b\b",
      "\x1b[u",       "\x1b[99;99H",  "\x1b[1;31;44m",    "\x01\x1b\x0e", "\x1b[3A\x1b[2D\x1b[K",
      "\x1b[=3h\x1b[0m", "\x1b[12;40H\x1b[5C\x1b[1B", "\a\x7f\xff",   "\x1b[",      "10;5H",
  };
  for (const std::string& w : writes) {
    full.Write(w);
    headless.Write(w);
    EXPECT_EQ(Cursor(headless), Cursor(full)) << testing::PrintToString(w);
  }
  headless.WriteGlyphs(std::string(100, '\x1b'));
  full.WriteGlyphs(std::string(100, '\x1b'));
  EXPECT_EQ(Cursor(headless), Cursor(full));
  Sent(full);
}

// The headless screen follows the door's own moves by hand: over many mixes
// of them (and of sequences it leaves to a model made for them), its cursor
// is where the whole model puts it after every write.
TEST_F(TerminalScreenTest, HeadlessCursorFollowsTheModelThroughEveryMixOfMoves) {
  const std::string moves[] = {
      "\r", "\n", "\b", "\t", "\a", "\r\n", "\x1b[2J", "\x1b[s", "\x1b[u", "\x1b[K", "\x1b[0m",
      "\x1b[1;33;44m", "\x1b[0;1;33;44m", "\x1b[=3h", "\x1b[H", "\x1b[;7H", "\x1b[12H", "\x1b[0;0f", "\x1b[99;99H",
      "\x1b[A", "\x1b[3B", "\x1b[0C", "\x1b[40D", "\x1b[2A", "\x1b[12C", "x", "\xdb\xdb\xdb",
      std::string(79, 'w'), std::string(81, 'v'), std::string(200, '\xcd'), "\x1b", "\x1b[", "\x1b[12;",
  };
  // Not the door's: a model takes over from where the cursor was.
  const std::string others[] = {"\x1b[?6h", "\x1b[5;20r", "\x1b[7G", "\x1b[1;2A", "\x1b[3 q"};
  Generated next{1u};
  for (int round = 0; round < 60; ++round) {
    TerminalScreen full = Make();
    TerminalScreen headless(-1, TerminalScreen::Charset::kUtf8);
    for (int step = 0; step < 80; ++step) {
      std::string w;
      for (unsigned k = 1 + next(4); k > 0; --k) w += moves[next(std::size(moves))];
      if (round % 3 == 0 && step == 40) w += others[next(std::size(others))];
      full.Write(w);
      headless.Write(w);
      ASSERT_EQ(Cursor(headless), Cursor(full)) << "round " << round << ", step " << step << ": "
                                                << testing::PrintToString(w);
    }
    Sent(full);
  }
}

// The model takes the glyphs in runs and the screen keeps only a bound on the
// column between them: a model fed the terminal's bytes one at a time must
// end where the screen says, margins and wraps included.
TEST_F(TerminalScreenTest, CursorMatchesAModelFedByteByByte) {
  for (int b = 0; b < 256; ++b) {
    TerminalScreen one(-1, TerminalScreen::Charset::kUtf8);
    one.WriteGlyphs(std::string(1, static_cast<char>(b)));
    EXPECT_EQ(Cursor(one), std::make_pair(1, 2)) << "every glyph one cell wide: " << b;
  }
  TerminalScreen s = Make();
  const std::string writes[] = {
      std::string(150, '\xdb'),  "\x1b[10;70H",        "abcdefghijklmnop", "\x1b[?69h\x1b[5;30s\x1b[3;10H",
      std::string(90, 'q'),       "\x1b[20;1H\x01\x02", std::string(500, 'w'),
  };
  VTerm* vt = vterm_new(25, 80);
  vterm_set_utf8(vt, 1);
  VTermState* state = vterm_obtain_state(vt);
  vterm_state_reset(state, 1);
  for (const std::string& w : writes) {
    s.Write(w);
    for (char c : Sent(s)) vterm_input_write(vt, &c, 1);
    VTermPos pos;
    vterm_state_get_cursorpos(state, &pos);
    EXPECT_EQ(Cursor(s), std::make_pair(pos.row + 1, pos.col + 1)) << testing::PrintToString(w);
  }
  vterm_free(vt);
}

// Headless, a run of glyphs moves the cursor in one step: it must land where
// the same bytes put it one at a time (and where the whole model puts it),
// wraps, the bottom row, sequences split across writes and a model made
// midway included.
TEST_F(TerminalScreenTest, HeadlessGlyphRunsMoveTheCursorAsByteByByte) {
  struct Step {
    bool glyphs;  // WriteGlyphs, not Write
    std::string bytes;
  };
  auto W = [](std::string b) { return Step{false, std::move(b)}; };
  auto G = [](std::string b) { return Step{true, std::move(b)}; };
  struct Case {
    const char* name;
    std::vector<Step> steps;
    std::pair<int, int> end;  // {0, 0}: the oracles alone
  };
  const std::string nul_ff("\x01\x00\xff\x7f", 4);
  const Case cases[] = {
      {"up to column 80", {W("\x1b[5;1H" + std::string(79, 'x'))}, {5, 80}},
      {"a glyph in column 80 wraps", {W("\x1b[5;1H" + std::string(80, 'x'))}, {6, 1}},
      {"wraps several times", {W("\x1b[1;75H" + std::string(250, '\xcd'))}, {5, 5}},
      {"row 25 stays the bottom", {W("\x1b[25;70H" + std::string(500, ' '))}, {25, 10}},
      {"runs across writes", {W("\x1b[24;78H"), W("ab"), W("cd"), W(std::string(80, 'e'))}, {25, 2}},
      {"mixed with moves",
       {W("ab\rcd\n\tefg\b\bh"), W("\x1b[10;78Hxyz"), W("q\a" + nul_ff + "\x1b[K")},
       {11, 6}},
      {"a sequence split", {W("ab\x1b[2;"), W("9Hab")}, {2, 11}},
      {"split after ESC", {W("xy\x1b"), W("[20;40Hz")}, {20, 41}},
      {"no sequence after all", {W("\x1b"), W("(B\x1b[1"), W("\x01m")}, {1, 9}},
      {"glyphs with ESC and controls", {G("\x1b[2J\r\n\t\b" + std::string(76, 'x')), W("y")}, {2, 6}},
      {"glyphs mid-sequence", {W("\x1b[3;"), G("\x1b\r"), W("4H")}, {3, 4}},
      {"glyphs at the bottom", {W("\x1b[25;1H"), G(std::string(161, '\b'))}, {25, 2}},
      {"after a model is made",
       {W("\x1b[10;10H\x1b[?25labc"), W(std::string(100, 'z')), G("\x1b\n")},
       {11, 35}},
      {"the longest sequence taken", {W("ab\x1b[" + std::string(27, '0') + "5;7Hc")}, {5, 8}},
      {"a sequence too long is shown", {W("ab\x1b[" + std::string(28, '0') + "5;7Hc")}, {0, 0}},
      {"in a scroll region", {W("\x1b[3;1Hab\x1b[2;5r"), W("cd" + std::string(200, 'x') + "\r\n\n\n\n\nq")}, {0, 0}},
  };
  for (const Case& c : cases) {
    TerminalScreen fast(-1, TerminalScreen::Charset::kUtf8);
    TerminalScreen bytewise(-1, TerminalScreen::Charset::kUtf8);
    TerminalScreen full = Make();
    for (const Step& step : c.steps) {
      if (step.glyphs) {
        fast.WriteGlyphs(step.bytes);
        full.WriteGlyphs(step.bytes);
        for (char b : step.bytes) bytewise.WriteGlyphs(std::string(1, b));
      } else {
        fast.Write(step.bytes);
        full.Write(step.bytes);
        for (char b : step.bytes) bytewise.Write(std::string(1, b));
      }
      EXPECT_EQ(Cursor(fast), Cursor(bytewise)) << c.name << ": " << testing::PrintToString(step.bytes);
      EXPECT_EQ(Cursor(fast), Cursor(full)) << c.name << ": " << testing::PrintToString(step.bytes);
    }
    if (c.end.first != 0) {
      EXPECT_EQ(Cursor(fast), c.end) << c.name;
    }
    Sent(full);
  }
}

// Colours, text, CR and LF take the screen's own way into the cells and its
// pen, the rest the model's: over generated streams, the cells, the cursor
// and the pen are what a terminal shows after the bytes the screen sent it.
TEST_F(TerminalScreenTest, CellsCursorAndPenAreWhatTheTerminalShows) {
  const std::string pieces[] = {
      "\x1b[1;31m", "\x1b[0m", "\x1b[m", "\x1b[0;1;33;44m", "\x1b[5;7m", "\x1b[22;27m", "\x1b[4m", "\x1b[24m",
      "\x1b[39;49m", "\x1b[96;100m", "\x1b[1;5;7;0;32m", "text", "a longer line of text, some forty bytes",
      std::string(79, 'w'), std::string(85, 'v'), "\xb0\xb1\xb2\xdb", "\r", "\n", "\r\n", "\r\n\r\n", "\b", "\t",
      "\x1b[25;1H", "\x1b[24;70H", "\x1b[1;1H", "\x1b[12;40f", "\x1b[3A", "\x1b[2B", "\x1b[5C", "\x1b[4D",
      "\x1b[K", "\x1b[1K", "\x1b[2J", "\x1b[J", "\x1b[s", "\x1b[u", "\x1b[7G", "\x1b[2;3",
  };
  // Sequences that leave glyphs, CR, LF and the pen to the model for good.
  const std::string others[] = {"\x1b[3;20r", "\x1b[2L", "\x1b[M", "\x1b[3P", "\x1b[2@", "\x1b[38;5;9m",
                                "\x1b[?7l", "\x1b[20h", "\x1b[S"};
  Generated next{7u};
  for (int round = 0; round < 40; ++round) {
    TerminalScreen s = Make();
    VTerm* vt = vterm_new(25, 80);
    vterm_set_utf8(vt, 1);
    VTermScreen* terminal = vterm_obtain_screen(vt);
    vterm_screen_reset(terminal, 1);
    VTermState* state = vterm_obtain_state(vt);
    const auto show = [&](const std::string& bytes) { vterm_input_write(vt, bytes.data(), bytes.size()); };
    for (int step = 0; step < 60; ++step) {
      std::string w;
      for (unsigned k = 1 + next(5); k > 0; --k) w += pieces[next(std::size(pieces))];
      if (round % 2 == 1 && step == 30) w += others[next(std::size(others))];
      s.Write(w);
      show(Sent(s));
      const std::string where = "round " + std::to_string(round) + ", step " + std::to_string(step) + ": " +
                                testing::PrintToString(w);
      VTermPos pos;
      vterm_state_get_cursorpos(state, &pos);
      ASSERT_EQ(Cursor(s), std::make_pair(pos.row + 1, pos.col + 1)) << where;
      for (int row = 0; row < 25; ++row)
        for (int col = 0; col < 80; ++col) {
          VTermScreenCell cell;
          vterm_screen_get_cell(terminal, VTermPos{row, col}, &cell);
          const int shown = cell.chars[0] == 0 ? ' ' : UnicodeToCp437(cell.chars[0]);
          ASSERT_EQ(s.CellAt(row + 1, col + 1), shown) << where << " at " << row + 1 << "," << col + 1;
        }
      if (step % 7 == 6) {
        VTermValue v{};
        bool plain = true;
        for (VTermAttr attr : {VTERM_ATTR_BOLD, VTERM_ATTR_ITALIC, VTERM_ATTR_BLINK, VTERM_ATTR_REVERSE}) {
          vterm_state_get_penattr(state, attr, &v);
          plain = plain && !v.boolean;
        }
        vterm_state_get_penattr(state, VTERM_ATTR_UNDERLINE, &v);
        plain = plain && v.number == 0;
        vterm_state_get_penattr(state, VTERM_ATTR_FOREGROUND, &v);
        plain = plain && VTERM_COLOR_IS_DEFAULT_FG(&v.color);
        vterm_state_get_penattr(state, VTERM_ATTR_BACKGROUND, &v);
        plain = plain && VTERM_COLOR_IS_DEFAULT_BG(&v.color);
        s.ResetAttributes();
        const std::string reset = Sent(s);
        // (A sequence left open by the write is shown as text before it.)
        ASSERT_EQ(reset.ends_with("\x1b[0m"), !plain) << where << " sent " << testing::PrintToString(reset);
        show(reset);
      }
    }
    vterm_free(vt);
  }
}

// The door goes on while the terminal reads: what a pseudo-terminal does not
// take at once stays queued, in order, and all of it is there after Flush.
TEST(TerminalScreenQueueTest, EveryByteArrivesInOrderThroughAFullTerminal) {
  int master = -1, slave = -1;
  ASSERT_EQ(openpty(&master, &slave, nullptr, nullptr, nullptr), 0);
  termios raw{};
  ASSERT_EQ(tcgetattr(slave, &raw), 0);
  cfmakeraw(&raw);
  ASSERT_EQ(tcsetattr(slave, TCSANOW, &raw), 0);
  std::string expected;
  const pid_t pid = fork();
  if (pid == 0) {
    close(master);
    TerminalScreen s(slave, TerminalScreen::Charset::kCp437);
    for (int i = 0; i < 20000; ++i) s.Write("\x1b[1;3" + std::to_string(i % 8) + "mline " + std::to_string(i) + "\r\n");
    s.Flush();
    _exit(0);
  }
  close(slave);
  for (int i = 0; i < 20000; ++i) expected += "\x1b[1;3" + std::to_string(i % 8) + "mline " + std::to_string(i) + "\r\n";
  std::string got;
  char buf[65536];
  // Slowly at first, so that the door runs ahead of the terminal.
  for (int k = 0; k < 20 && got.size() < expected.size(); ++k) {
    usleep(2000);
    const ssize_t n = read(master, buf, 1024);
    if (n > 0) got.append(buf, static_cast<size_t>(n));
  }
  while (got.size() < expected.size()) {
    pollfd p{master, POLLIN, 0};
    if (poll(&p, 1, 5000) <= 0) break;
    const ssize_t n = read(master, buf, sizeof buf);
    if (n <= 0) break;
    got.append(buf, static_cast<size_t>(n));
  }
  int status = 0;
  EXPECT_TRUE(ReapWithin(pid, 5000, &status));
  EXPECT_EQ(got.size(), expected.size());
  EXPECT_TRUE(got == expected) << "the stream differs";
  close(master);
}

// The sysop's terminal stops reading (Scroll Lock, a dead session) with its
// descriptor blocking as the door opens it: the door writes on, dropping what
// does not fit, waiting for the terminal once and not on every write.
TEST(TerminalScreenStallTest, ATerminalThatStopsReadingDoesNotHoldUpTheDoor) {
  int master = -1, slave = -1;
  ASSERT_EQ(openpty(&master, &slave, nullptr, nullptr, nullptr), 0);
  const pid_t pid = fork();
  if (pid == 0) {
    TerminalScreen s(slave, TerminalScreen::Charset::kUtf8);
    const std::string screenful(2000, 'x');
    for (int i = 0; i < 1000; ++i) s.Write(screenful);  // far past what may wait queued
    _exit((fcntl(slave, F_GETFL) & O_NONBLOCK) ? 1 : 0);  // the descriptor is left as it was
  }
  int status = 0;
  if (!ReapWithin(pid, 5000, &status)) {
    ADD_FAILURE() << "the writes still waited after 5 s";
  } else {
    EXPECT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
  }
  close(master);
  close(slave);
}

// A hang-up that waits to be taken ends a wait on the sysop's terminal at
// once, as it ends every other wait of the door.
TEST(TerminalScreenStallTest, ASignalWaitingEndsTheWaitForAFullTerminal) {
  int master = -1, slave = -1;
  ASSERT_EQ(openpty(&master, &slave, nullptr, nullptr, nullptr), 0);
  const pid_t pid = fork();
  if (pid == 0) {
    InstallSignalHandlers();
    raise(SIGHUP);
    TerminalScreen s(slave, TerminalScreen::Charset::kUtf8);
    const int64_t start = MonotonicNowMs();
    s.Write(std::string(400 * 1024, 'x'));  // far behind: the door waits
    s.Flush();
    _exit(MonotonicNowMs() - start < 900 && HangupReceived() == false ? 0 : 1);
  }
  int status = 0;
  ASSERT_TRUE(ReapWithin(pid, 5000, &status));
  EXPECT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0) << "waited for the terminal with a hang-up waiting";
  close(master);
  close(slave);
}

}  // namespace
}  // namespace tapdek
