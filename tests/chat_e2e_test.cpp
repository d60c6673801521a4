// The sysop's chat window in the real door: F10 pressed while the door
// starts opens it at the first look at the sysop keys, both halves show at
// both ends, and the door goes on as usual once the sysop closes it.

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "testing/caller_view.h"
#include "testing/harness.h"

namespace tapdek::e2e {
namespace {

constexpr int kWaitMs = 5000;
constexpr char kF10[] = "\x1b[21~";

// The sysop's rows come back as UTF-8; these are plain ASCII texts.
std::string Trimmed(std::string row) {
  row.erase(row.find_last_not_of(' ') + 1);
  return row;
}

class ChatE2eTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(sysop_.ok());
    dir_.WriteStandard("DOOR.SYS");
    DoorOptions opt;
    opt.args = {"1"};
    opt.cwd = dir_.path();
    opt.env = {{"TAPDEK_COM1", "fd:3"}, {"TAPDEK_CONSOLE", sysop_.slave_path()}};
    opt.fds = {{caller_.door_fd(), 3}};
    ASSERT_TRUE(door_.Start(opt)) << door_.error();
    // Pressed before the door has looked at the keyboard at all.
    ASSERT_TRUE(sysop_.SendKeys(kF10));
    caller_.Start();
  }

  // The chat takes one received byte and one key per pass, so a burst is
  // typed as it comes. Each helper waits until the last key has reached the
  // end it waits on: the caller's needle is the cursor move and the byte.
  void CallerTypes(const std::string& bytes, const std::string& needle) {
    ASSERT_TRUE(caller_.Send(bytes));
    ASSERT_TRUE(caller_.WaitFor(needle, kWaitMs)) << sysop_.Text();
  }
  void SysopTypes(const std::string& keys, const std::string& needle) {
    ASSERT_TRUE(sysop_.SendKeys(keys));
    ASSERT_TRUE(caller_.WaitFor(needle, kWaitMs)) << sysop_.Text();
  }

  // Row r at both ends, blanks at the end taken off.
  void ExpectRow(int r, const std::string& text) { ExpectRow(r, text, text); }
  void ExpectRow(int r, const std::string& sysop, const std::string& caller) {
    // The harness reads the sysop's screen on a thread of its own, which may
    // be a little behind what the caller has already received.
    for (int waited = 0; waited < kWaitMs && Trimmed(sysop_.Row(r)) != sysop; waited += 20)
      sysop_.WaitForText("\x01", 20);
    EXPECT_EQ(Trimmed(sysop_.Row(r)), sysop) << "sysop row " << r;
    CallerView view(caller_.received());
    EXPECT_EQ(Trimmed(view.Row(r)), caller) << "caller row " << r;
  }

  SetupDir dir_;
  ScriptedCaller caller_{std::string(ScriptedCaller::kRipReply)};
  SysopScreen sysop_;
  DoorProcess door_;
};

TEST_F(ChatE2eTest, F10BeforeTheRipQueryOpensTheChatAndTheDoorGoesOn) {
  ASSERT_TRUE(sysop_.WaitForText("To Exit Chat", kWaitMs)) << sysop_.Text();
  EXPECT_TRUE(caller_.WaitFor("JOE USER", kWaitMs));
  EXPECT_EQ(caller_.received().find(kRipQuery), std::string::npos);

  // The F10 that opened the window is not its first key: the sysop's half
  // begins with what the sysop typed, at both ends.
  SysopTypes("Hello caller", "\x1b[1;12Hr");
  ExpectRow(1, "Hello caller");
  CallerTypes("hi sysop\r", "\x1b[13;1H");
  // A long line wraps at its last blank.
  std::string words;
  for (int i = 0; i < 14; ++i) words += "word ";
  CallerTypes(words + "abcdefgh", "\x1b[14;8Hh");
  ExpectRow(12, "hi sysop");
  ExpectRow(13, Trimmed(words));
  ExpectRow(14, "abcdefgh");

  // Down to the tenth line and past it: only the caller's half scrolls.
  std::string lines = "\r";
  for (int i = 4; i <= 10; ++i) lines += "l" + std::to_string(i) + "\r";
  CallerTypes(lines + "last", "\x1b[21;4Ht");
  ExpectRow(1, "Hello caller");
  ExpectRow(12, Trimmed(words));
  ExpectRow(13, "abcdefgh");
  for (int i = 4; i <= 10; ++i) ExpectRow(i + 10, "l" + std::to_string(i));
  ExpectRow(21, "last");

  // ESC, then a key at the Press-any-key prompt.
  ASSERT_TRUE(sysop_.SendKeys("\x1b"));
  ASSERT_TRUE(sysop_.WaitForText("Press [Any Key] To Continue", kWaitMs)) << sysop_.Text();
  ASSERT_TRUE(sysop_.SendKeys("x"));

  // The door goes on: the RIP query, the scene, the usual end.
  ASSERT_TRUE(caller_.WaitFor(kRipQuery, kWaitMs));
  ASSERT_TRUE(door_.WaitExit(15000)) << door_.stderr_text();
  EXPECT_EQ(door_.exit_code(), 0);
  const std::string got = caller_.received();
  EXPECT_LT(got.find("Any Key"), got.find(kRipQuery));
  EXPECT_NE(got.find("!|1K|*|w0000270O00|"), std::string::npos);
  EXPECT_FALSE(sysop_.WaitForText("To Exit Chat", 0));
}

TEST_F(ChatE2eTest, CallersEscapeSequencesDoNotReachTheSysopsTerminal) {
  ASSERT_TRUE(sysop_.WaitForText("To Exit Chat", kWaitMs)) << sysop_.Text();
  SysopTypes("keep me", "\x1b[1;7He");
  // A clear-screen and a key remapping, as an "ANSI bomb" would send them.
  CallerTypes("\x1b[2J\x1b[0;65;\"DIR\";13p!", "\x1b[12;21H!");
  // Each byte shows as its glyph: ESC as a left arrow.
  EXPECT_TRUE(sysop_.WaitForText("\u2190[2J\u2190[0;65;\"DIR\";13p!", kWaitMs)) << sysop_.Text();
  EXPECT_EQ(Trimmed(sysop_.Row(1)), "keep me");
  // The caller's own terminal received the bytes as they were sent.
  EXPECT_NE(caller_.received().find("\x1b[2J"), std::string::npos);

  ASSERT_TRUE(sysop_.SendKeys("\x1b"));
  ASSERT_TRUE(sysop_.WaitForText("Press [Any Key] To Continue", kWaitMs)) << sysop_.Text();
  ASSERT_TRUE(sysop_.SendKeys("x"));
  ASSERT_TRUE(door_.WaitExit(15000)) << door_.stderr_text();
  EXPECT_EQ(door_.exit_code(), 0);
}

TEST_F(ChatE2eTest, CallerHangingUpInTheChatEndsTheDoorAtOnce) {
  ASSERT_TRUE(sysop_.WaitForText("To Exit Chat", kWaitMs)) << sysop_.Text();
  SysopTypes("still there?", "\x1b[1;12H?");
  const int64_t at = MonotonicNs();
  caller_.HangUp();
  ASSERT_TRUE(door_.WaitExit(15000)) << sysop_.Text();
  EXPECT_LT((door_.end_ns() - at) / 1000000, 2000);
  EXPECT_EQ(door_.exit_code(), 0) << door_.stderr_text();
  EXPECT_TRUE(sysop_.WaitForText("Shutting door down after lost carrier...", kWaitMs)) << sysop_.Text();
}

}  // namespace
}  // namespace tapdek::e2e
