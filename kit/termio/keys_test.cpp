#include "kit/termio/keys.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "kit/door_end.h"
#include "kit/termio/interactive_fixture.h"

namespace tapdek {
namespace {

class KeysTest : public InteractiveTest {
 protected:
  // The names of the keys the caller's bytes make, read until `count` keys.
  std::vector<std::string> Read(const std::string& bytes, size_t count) {
    CallerAt(10, bytes);
    std::vector<std::string> names;
    while (names.size() < count) names.push_back(KeyText(DoorReadKey(ctx_)));
    return names;
  }
};

struct TerminalCase {
  const char* terminal;
  std::string bytes;
  std::vector<std::string> keys;
};

TEST_F(KeysTest, KeysAsEachKindOfTerminalSendsThem) {
  const TerminalCase cases[] = {
      {"ANSI", "\x1b[A\x1b[B\x1b[C\x1b[D\x1b[H\x1b[F", {"Up", "Down", "Right", "Left", "Home", "End"}},
      {"VT100", "\x1bOA\x1bOB\x1bOC\x1bOD\x1bOP\x1bOS", {"Up", "Down", "Right", "Left", "F1", "F4"}},
      {"VT220", "\x1b[1~\x1b[4~\x1b[2~\x1b[3~\x1b[5~\x1b[6~", {"Home", "End", "Ins", "Del", "PgUp", "PgDn"}},
      {"xterm", "\x1b[15~\x1b[17~\x1b[21~\x1b[23~\x1b[24~\x1b[1;1H", {"F5", "F6", "F10", "F11", "F12", "Home"}},
      {"ANSI-BBS", "\x1b[K\x1b[@\x1b[V\x1b[U\x7f\b", {"End", "Ins", "PgUp", "PgDn", "Del", "Backspace"}},
      {"controls", "\r\t\x01q\x82", {"Enter", "Tab", "\x01", "q", "\x82"}},
      // Enter as CR LF from a telnet client is one key; LF alone is a key.
      {"CR LF", "\r\n\n", {"Enter", "\n"}},
  };
  for (const TerminalCase& c : cases) {
    SCOPED_TRACE(c.terminal);
    DoorPurgeCallerInput(ctx_);
    EXPECT_EQ(Read(c.bytes, c.keys.size()), c.keys);
  }
}

TEST_F(KeysTest, ALoneEscIsEscOnceItsShortWaitIsOver) {
  CallerAt(100, "\x1b");
  const DoorKey key = DoorReadKey(ctx_);
  EXPECT_EQ(key.name, KeyName::kEsc);
  EXPECT_EQ(key.side, KeySide::kCaller);
  EXPECT_GE(clock_.MonotonicMs(), 100 + KeyDecoder::kSequenceTimeoutMs);
  EXPECT_LT(clock_.MonotonicMs(), 100 + 2 * KeyDecoder::kSequenceTimeoutMs);
}

TEST_F(KeysTest, ASequenceSplitAcrossReadsIsOneKey) {
  CallerAt(100, "\x1b");
  CallerAt(130, "[");
  CallerAt(160, "B");
  EXPECT_EQ(DoorReadKey(ctx_).name, KeyName::kDown);
  // Too slow to be one key: ESC, then what followed it.
  CallerAt(100, "\x1b");
  CallerAt(300, "[B");
  EXPECT_EQ(Read("", 3), (std::vector<std::string>{"Esc", "[", "B"}));
}

TEST_F(KeysTest, SysopKeysComeByNameAndFirst) {
  CallerAt(100, "c");
  KeyAt(100, FakeKeyboard::Extended(scan::kEnd));
  const DoorKey first = DoorReadKey(ctx_);
  EXPECT_EQ(first.name, KeyName::kEnd);
  EXPECT_EQ(first.side, KeySide::kSysop);
  EXPECT_TRUE(DoorReadKey(ctx_).IsKey('C'));
}

TEST_F(KeysTest, TypedAheadKeysAreKeptAndAPartSequenceSurvivesBetweenReads) {
  line_->Feed("x\x1b[");
  EXPECT_TRUE(DoorReadKey(ctx_).IsKey('x'));
  CallerAt(10, "A");
  EXPECT_EQ(DoorReadKey(ctx_).name, KeyName::kUp);
}

TEST_F(KeysTest, WaitingEndsTheCallAsTheLineEditorDoes) {
  line_->HangUpAt(500);
  EXPECT_THROW(DoorReadKey(ctx_), DoorEnd);
  EXPECT_LT(waiter_.waits(), 20);
}

}  // namespace
}  // namespace tapdek
