#include "kit/chat/chat.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>

#include "kit/door_end.h"
#include "kit/supervision/sysop_keys.h"
#include "kit/termio/input.h"
#include "kit/termio/interactive_fixture.h"
#include "kit/termio/input_internal.h"

namespace tapdek {
namespace {

using ::testing::HasSubstr;
using ::testing::Not;

constexpr int kCallerRow = 12;

class ChatTest : public InteractiveTest {
 protected:
  // Every key and byte gets its own moment, 10 ms apart, in the order given.
  void Sysop(const std::string& keys) {
    for (char c : keys) KeyAt(next_ += 10, std::string(1, c));
  }
  void SysopKey(const std::string& key) { KeyAt(next_ += 10, key); }
  void Caller(const std::string& bytes) {
    for (char c : bytes) CallerAt(next_ += 10, std::string(1, c));
  }
  // ESC, then a key for the Press-any-key prompt.
  void Close() {
    SysopKey("\x1b");
    SysopKey("x");
  }

  /// Keeps both screens as they were at the last wait before the closing
  /// prompt came up: after every key but the closing ESC.
  void Snapshot() {
    waiter_.on_wait = [this] {
      if (at_prompt_) return;
      if (screen_.At(23, 26, 5) == "Press") {
        at_prompt_ = true;
        return;
      }
      local_ = screen_;
      caller_ = CallerScreen();
    };
  }
  void RunChat() {
    Snapshot();
    DoorChat(ctx_);
    ASSERT_TRUE(at_prompt_);
  }

  std::string LocalRow(int row) const { return local_.Row(row).substr(0, 79); }
  std::string CallerRow(int row) const { return caller_.Row(row).substr(0, 79); }
  static std::string Padded(const std::string& text) { return text + std::string(79 - text.size(), ' '); }
  // Both ends show the same row.
  void ExpectRow(int row, const std::string& text) {
    EXPECT_EQ(LocalRow(row), Padded(text)) << "local row " << row;
    EXPECT_EQ(CallerRow(row), Padded(text)) << "caller row " << row;
  }

  int64_t next_ = 0;
  bool at_prompt_ = false;
  FakeScreen local_, caller_;
};

TEST_F(ChatTest, DrawsTheWindowAndBothHalvesAtBothEnds) {
  Sysop("Hello");
  Caller("Hi there");
  Sysop("\rHow");
  Close();
  RunChat();
  const std::string rule(79, '\xcd');
  EXPECT_EQ(LocalRow(11), rule.substr(0, 4) + " [ SYSOP SAM ] " + rule.substr(0, 25) +
                              " [ Press  ESC  To Exit Chat ] " + rule.substr(0, 5));
  EXPECT_EQ(CallerRow(11), rule.substr(0, 4) + " [ SYSOP SAM ] " + rule.substr(0, 60));
  EXPECT_EQ(CallerRow(22), rule.substr(0, 4) + " [ CALLER CAT ] " + rule.substr(0, 59));
  ExpectRow(1, "Hello");
  ExpectRow(2, "How");
  ExpectRow(kCallerRow, "Hi there");
  EXPECT_THAT(line_->sent(), Not(HasSubstr("Exit Chat")));
  EXPECT_EQ(screen_.At(23, 1, 25), std::string(25, ' '));  // the title is gone
  // Closed: both screens cleared, the status line back on the local one.
  EXPECT_EQ(screen_.Row(1), std::string(80, ' '));
  EXPECT_EQ(screen_.Row(kCallerRow), std::string(80, ' '));
  EXPECT_EQ(keyboard_.pending(), 0u);
}

TEST_F(ChatTest, LongLineWrapsAtTheLastBlank) {
  std::string text;
  for (int i = 0; i < 14; ++i) text += "word ";  // 70
  text += "abcdef";                               // 76
  Sysop(text + "gh");
  Close();
  RunChat();
  ExpectRow(1, text.substr(0, 70));
  ExpectRow(2, "abcdefgh");
}

TEST_F(ChatTest, WordWithoutBlanksIsSplitAfterThe69th) {
  Caller(std::string(77, 'x') + "y");
  Close();
  RunChat();
  ExpectRow(kCallerRow, std::string(69, 'x'));
  ExpectRow(kCallerRow + 1, std::string(8, 'x') + "y");
}

TEST_F(ChatTest, TenthLineScrollsOnlyItsHalf) {
  for (int i = 1; i <= 9; ++i) Sysop("s" + std::to_string(i) + "\r");
  for (int i = 1; i <= 10; ++i) Caller("c" + std::to_string(i) + "\r");
  Caller("c11");
  Close();
  RunChat();
  for (int i = 1; i <= 9; ++i) ExpectRow(i, "s" + std::to_string(i));
  for (int i = 1; i <= 9; ++i) ExpectRow(kCallerRow + i - 1, "c" + std::to_string(i + 1));
  ExpectRow(kCallerRow + 9, "c11");
}

TEST_F(ChatTest, WrapOnTheTenthLineScrolls) {
  for (int i = 1; i <= 9; ++i) Sysop("\r");
  Sysop(std::string(70, 'a') + " bcdefgh");  // 78: wraps on the 77th
  Close();
  RunChat();
  ExpectRow(9, std::string(70, 'a'));
  ExpectRow(10, "bcdefgh");
  ExpectRow(8, "");
}

TEST_F(ChatTest, BackspaceStaysOnItsLine) {
  Sysop("ab\b\bc");   // both erased, then c
  Sysop("\r\b\bd");   // at column 0 nothing happens
  Close();
  RunChat();
  ExpectRow(1, "c");
  ExpectRow(2, "d");
}

TEST_F(ChatTest, ErasedLineDoesNotComeBackWhenScrolled) {
  Caller("x\ra\b\r");  // line 2 typed and erased
  for (int i = 3; i <= 10; ++i) Caller("\r");  // the last one scrolls
  Close();
  RunChat();
  ExpectRow(kCallerRow, "");
}

TEST_F(ChatTest, LocalExtendedKeyCountsOneAndWritesBothBytes) {
  SysopKey(FakeKeyboard::Extended(72));  // Up: bytes 0 and 'H'
  Sysop("z");
  Close();
  RunChat();
  EXPECT_THAT(line_->sent(), HasSubstr(std::string("\x1b[1;1H\0H", 8)));
  EXPECT_THAT(line_->sent(), HasSubstr("\x1b[1;2Hz"));
}

TEST_F(ChatTest, CallersControlBytesAreShownAsGlyphsLocallyAndSentAsTheyAre) {
  const std::string bomb = "\x1b[2J\x0e\n\x7f!";
  Sysop("keep");
  Caller(bomb);
  Close();
  RunChat();
  // Nothing the caller sent acted on the sysop's terminal: the screen was
  // not cleared and every byte sits in its cell.
  EXPECT_THAT(screen_.glyph_output(), HasSubstr(bomb));
  EXPECT_EQ(LocalRow(1), Padded("keep"));
  EXPECT_EQ(LocalRow(kCallerRow), Padded(bomb));
  // The caller's own terminal receives them unchanged, each at its column.
  EXPECT_THAT(line_->sent(), HasSubstr("\x1b[12;1H\x1b"));
  EXPECT_THAT(line_->sent(), HasSubstr("\x1b[12;6H\n"));
  EXPECT_THAT(line_->sent(), HasSubstr("\x1b[12;7H\x7f"));
}

TEST_F(ChatTest, EscIsTypedAndOneMoreReceivedByteIsHandled) {
  Sysop("ab");
  // The ESC and two caller bytes at the same moment, then the prompt's key.
  const int64_t at = next_ += 10;
  KeyAt(at, "\x1b");
  CallerAt(at, "q~");
  KeyAt(at + 10, "x");
  RunChat();
  EXPECT_THAT(line_->sent(), HasSubstr("\x1b[1;3H\x1b"));
  EXPECT_THAT(line_->sent(), HasSubstr("\x1b[12;1Hq"));
  EXPECT_THAT(line_->sent(), Not(HasSubstr("~")));
  EXPECT_THAT(screen_.glyph_output(), HasSubstr("q"));
  EXPECT_THAT(screen_.glyph_output(), Not(HasSubstr("~")));
}

TEST_F(ChatTest, CallersNameIsShownAsGlyphsLocallyAndSentAsItIs) {
  ctx_.s.UserName = "CAT\x1b[2J";
  Close();
  RunChat();
  EXPECT_EQ(LocalRow(22).substr(4, 13), " [ CAT\x1b[2J ] ");
  EXPECT_THAT(line_->sent(), HasSubstr("\x1b[22;5H [ CAT\x1b[2J ] "));
}

TEST_F(ChatTest, AnsiOffSendsPositionsButNoColours) {
  ctx_.s.AnsiOn = 0;
  Caller("a");
  Close();
  RunChat();
  EXPECT_THAT(line_->sent(), HasSubstr("\x1b[12;1Ha"));
  EXPECT_THAT(line_->sent(), Not(HasSubstr("\x1b[0m")));
}

TEST_F(ChatTest, LocalModeFillsOnlyTheSysopHalf) {
  GoLocal();
  Sysop("solo");
  Close();
  RunChat();
  EXPECT_EQ(LocalRow(1), Padded("solo"));
  EXPECT_EQ(LocalRow(kCallerRow), Padded(""));
  EXPECT_EQ(line_->sent(), "");
}

TEST_F(ChatTest, CarrierLossEndsTheDoor) {
  Caller("a");
  line_->HangUpAt(next_ + 10);
  EXPECT_THROW(DoorChat(ctx_), DoorEnd);
}

TEST_F(ChatTest, F10AtTheSysopKeysOpensTheChatInTheMiddleOfAnInput) {
  keyboard_.Press(FakeKeyboard::Extended(68));
  Sysop("hi");
  Caller("yo");
  Close();
  // After the chat the line input goes on.
  CallerAt(next_ += 100, "ok");
  CallerAt(next_ += 10, "\r");
  Snapshot();
  DoorInputLine(ctx_, 0, 10, 0);
  ASSERT_TRUE(at_prompt_);
  // The sysop keys take the F10 they act on: the window's first key is the
  // first the sysop typed in it, at column 1.
  EXPECT_THAT(line_->sent(), HasSubstr("\x1b[1;1Hh"));
  EXPECT_THAT(line_->sent(), Not(HasSubstr(FakeKeyboard::Extended(68))));
  ExpectRow(1, "hi");
  ExpectRow(kCallerRow, "yo");
  EXPECT_EQ(ctx_.s.InputText, "ok");
  EXPECT_EQ(keyboard_.pending(), 0u);
  // Back where the input was, on a cleared screen with the status line.
  EXPECT_EQ(screen_.Row(1).substr(0, 2), "ok");
}

}  // namespace
}  // namespace tapdek
