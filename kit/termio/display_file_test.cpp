#include "kit/termio/display_file.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>

#include "kit/termio/interactive_fixture.h"

namespace tapdek {
namespace {

using ::testing::HasSubstr;
using ::testing::Not;

// A SAUCE trailer as ANSI editors write it, with `comments` comment lines.
std::string Sauce(int comments) {
  std::string record = "SAUCE00" + std::string(121, ' ');
  record[104] = static_cast<char>(comments);
  std::string block;
  if (comments > 0) block = "COMNT" + std::string(64 * comments, 'c');
  return "\x1a" + block + record;
}

TEST(DisplayFileTest, NamesTriedByEmulation) {
  using V = std::vector<std::string>;
  EXPECT_EQ(DisplayFileNames("s/MENU", Emulation::kRipscrip), (V{"s/MENU.RIP", "s/MENU.ANS", "s/MENU.ASC", "s/MENU.TXT"}));
  EXPECT_EQ(DisplayFileNames("MENU", Emulation::kAnsi), (V{"MENU.ANS", "MENU.ASC", "MENU.TXT"}));
  EXPECT_EQ(DisplayFileNames("MENU", Emulation::kAscii), (V{"MENU.ASC", "MENU.TXT"}));
}

TEST(DisplayFileTest, SauceRecordCommentsAndTheCtrlZBeforeThemGo) {
  const std::string art = "\x1b[1;31mHi\x1b[0m\r\n";
  EXPECT_EQ(WithoutSauce(art + Sauce(0)), art);
  EXPECT_EQ(WithoutSauce(art + Sauce(2)), art);
  EXPECT_EQ(WithoutSauce(art + Sauce(0).substr(1)), art) << "no ^Z";
  EXPECT_EQ(WithoutSauce(art), art);
  EXPECT_EQ(WithoutSauce("SAUCE00"), "SAUCE00") << "shorter than a record";
  // A comment count the file cannot hold: only the record goes.
  std::string odd = Sauce(0);
  odd[1 + 104] = static_cast<char>(200);
  EXPECT_EQ(WithoutSauce(art + odd), art);
}

class ShowFileTest : public InteractiveTest {
 protected:
  bool Show(const std::string& name, Paging paging = Paging::kMore) {
    return DoorShowFile(ctx_, name, error_, paging);
  }
  Error error_;
};

TEST_F(ShowFileTest, EachCallerGetsTheFileForItsTerminalOrTheNextInLine) {
  door_.files.Put("MENU.RIP", "!|c0F|w0000\r\nRIP text\r\n");
  door_.files.Put("MENU.ANS", "\x1b[1;33mANSI menu\r\n" + Sauce(1));
  door_.files.Put("MENU.TXT", "plain menu\n");
  struct Case {
    int rip, ansi;
    std::string sent;
  };
  const Case cases[] = {
      {1, 1, "!|c0F|w0000\r\nRIP text\r\n"},
      {0, 1, "\x1b[1;33mANSI menu\r\n"},
      {0, 0, "plain menu\r\n"},  // no .ASC: the .TXT, its LF sent as CR LF
  };
  for (const Case& c : cases) {
    ctx_.s.RipCapable = static_cast<int16_t>(c.rip);
    ctx_.s.AnsiOn = static_cast<int16_t>(c.ansi);
    line_->ClearSent();
    ASSERT_TRUE(Show("MENU")) << error_.Message();
    EXPECT_EQ(line_->sent(), c.sent);
  }
  // The sysop's screen shows the text, and of the RIPscrip file its text lines.
  EXPECT_THAT(screen_.output(), HasSubstr("ANSI menu"));
  EXPECT_THAT(screen_.output(), HasSubstr("RIP text"));
  EXPECT_THAT(screen_.output(), Not(HasSubstr("|c0F")));
}

TEST_F(ShowFileTest, EmulationFromTheRipAnswerThenTheCallerRecordThenAnsiOn) {
  ctx_.s.AnsiOn = 1;
  EXPECT_EQ(CallerEmulation(ctx_), Emulation::kAnsi);
  ctx_.caller.emulation.Set(Emulation::kAscii, "DOOR.SYS");
  EXPECT_EQ(CallerEmulation(ctx_), Emulation::kAscii);
  ctx_.s.RipCapable = 1;
  EXPECT_EQ(CallerEmulation(ctx_), Emulation::kRipscrip);
}

TEST_F(ShowFileTest, AMissingFileNamesEveryNameTried) {
  ctx_.s.AnsiOn = 1;
  EXPECT_FALSE(Show("NEWS"));
  EXPECT_EQ(error_.kind, ErrorKind::kNotFound);
  EXPECT_EQ(error_.subject, "NEWS.ANS, NEWS.ASC, NEWS.TXT");
  EXPECT_EQ(line_->sent(), "");
}

TEST_F(ShowFileTest, PlainTextIsPagedWithTheMorePrompt) {
  ctx_.s.AnsiOn = 0;
  std::string text;
  for (int i = 1; i <= 50; ++i) text += "line " + std::to_string(i) + "\r\n";
  door_.files.Put("LONG.ASC", text);
  CallerAt(100, "y");  // the first MORE: on
  CallerAt(200, "n");  // the second: stop
  ASSERT_TRUE(Show("LONG"));
  const std::string sent = line_->sent();
  EXPECT_THAT(sent, HasSubstr("line 44\r\n"));
  EXPECT_THAT(sent, Not(HasSubstr("line 45")));
  // After a screen of 22 lines.
  EXPECT_LT(sent.find("line 22\r\n"), sent.find("MORE - "));
  EXPECT_LT(sent.find("MORE - "), sent.find("line 23"));
}

TEST_F(ShowFileTest, ContinuousShowsTheRestWithoutAskingAgain) {
  ctx_.s.AnsiOn = 0;
  std::string text;
  for (int i = 1; i <= 80; ++i) text += "line " + std::to_string(i) + "\r\n";
  door_.files.Put("LONG.ASC", text);
  CallerAt(100, "c");
  ASSERT_TRUE(Show("LONG"));
  const std::string sent = line_->sent();
  EXPECT_THAT(sent, HasSubstr("line 80\r\n"));
  EXPECT_EQ(sent.find("MORE - ", sent.find("MORE - ") + 1), std::string::npos);
}

TEST_F(ShowFileTest, AnsiArtIsNotPaged) {
  std::string art;
  for (int i = 1; i <= 50; ++i) art += "\x1b[3" + std::to_string(i % 8) + "mrow\r\n";
  door_.files.Put("ART.ANS", art);
  ASSERT_TRUE(Show("ART"));
  EXPECT_EQ(line_->sent(), art);
}

}  // namespace
}  // namespace tapdek
