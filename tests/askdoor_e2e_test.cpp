// The example door written on the kit, run as a BBS runs it: a scripted
// caller answers its prompt field, the MORE prompt, a masked line and the
// Press-any-key prompt; the box it draws stands where it should at both ends.

#include <signal.h>

#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <ostream>
#include <string>
#include <thread>

#include "testing/caller_view.h"
#include "testing/harness.h"

namespace tapdek::e2e {
namespace {

constexpr int kWaitMs = 5000;

std::string Repeat(const std::string& s, int n) {
  std::string out;
  for (int i = 0; i < n; ++i) out += s;
  return out;
}

class AskDoorE2eTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(sysop_.ok());
    dir_.WriteStandard("DOOR.SYS");
    dir_.Write("ASKDOOR.CFG", Lines({"Test BBS", "Sam Sysop", dir_.Path("NODES.CNF")}));
    DoorOptions opt;
    opt.binary = std::string(TAPDEK_BINARY_DIR) + "/askdoor";
    opt.args = {"1"};
    opt.cwd = dir_.path();
    opt.env = {{"TAPDEK_COM1", "fd:3"}, {"TAPDEK_CONSOLE", sysop_.slave_path()}};
    opt.fds = {{caller_.door_fd(), 3}};
    ASSERT_TRUE(door_.Start(opt)) << door_.error();
    caller_.Start();
  }

  void Shown(const std::string& text) { ASSERT_TRUE(caller_.WaitFor(text, kWaitMs)) << caller_.received(); }
  // Types `keys` and waits until the door shows `result`. Every input of
  // the door starts by discarding what the caller typed ahead, which the
  // caller cannot see happen: a person reads the prompt first, and so does
  // this caller (a short pause, long for a door that only has to reach its
  // wait).
  void Type(const std::string& keys, const std::string& result) {
    SCOPED_TRACE("typing for " + result);
    std::this_thread::sleep_for(std::chrono::milliseconds(150));
    ASSERT_TRUE(caller_.Send(keys));
    ASSERT_TRUE(caller_.WaitFor(result, kWaitMs)) << caller_.received();
  }

  // Milliseconds from the caller's hang-up (or the BBS's SIGHUP) at a
  // prompt, once the door waits in it, to the door's end.
  int64_t HangUpAndTimeTheEnd(bool by_signal) {
    std::this_thread::sleep_for(std::chrono::milliseconds(150));
    const int64_t at = MonotonicNs();
    if (by_signal) {
      door_.Signal(SIGHUP);
    } else {
      caller_.HangUp();
    }
    if (!door_.WaitExit(15000)) return -1;
    return (door_.end_ns() - at) / 1000000;
  }

  SetupDir dir_;
  ScriptedCaller caller_;
  SysopScreen sysop_;
  DoorProcess door_;
};

TEST_F(AskDoorE2eTest, CallerAnswersEveryPromptAndIsHandedBack) {
  // The field starts one column after the prompt: 3 + 22 + 1.
  Shown("\x1b[8;3HYour favourite colour?");
  Shown("\x1b[8;26H" + std::string(20, ' ') + "\x1b[8;26H");
  Type("blue", "\x1b[8;26Hblue");
  Type("\r", "So it is blue.");
  Shown("MORE - ");
  Type("x", "\x1b[18;34Hx");  // not an answer: erased, asked again
  Type("n", "Fine, no more facts.");
  Shown("A password nobody sees: ");
  Type("abc", "\xfe");
  Type("\r", "That was 3 characters.");
  Shown("Any Key");

  // The box: rows 2 to 6, columns 10 to 61, the greeting inside.
  CallerView view(caller_.received());
  EXPECT_EQ(view.At(2, 10, 52), "\xda" + std::string(50, '\xc4') + "\xbf");
  EXPECT_EQ(view.At(3, 10, 52), "\xb3" + std::string(50, ' ') + "\xb3");
  const std::string greeting = "\xb3  Welcome to AskDoor, JOE USER!";
  EXPECT_EQ(view.At(4, 10, static_cast<int>(greeting.size())), greeting);
  EXPECT_EQ(view.At(4, 61, 1), "\xb3");
  EXPECT_EQ(view.At(5, 10, 52), "\xb3" + std::string(50, ' ') + "\xb3");
  EXPECT_EQ(view.At(6, 10, 52), "\xc0" + std::string(50, '\xc4') + "\xd9");
  EXPECT_EQ(view.At(7, 10, 52), std::string(52, ' '));
  EXPECT_NE(sysop_.Row(2).find("\u250c" + Repeat("\u2500", 50) + "\u2510"), std::string::npos) << sysop_.Text();
  EXPECT_NE(sysop_.Row(6).find("\u2514" + Repeat("\u2500", 50) + "\u2518"), std::string::npos) << sysop_.Text();
  // The MORE prompt was erased; the answer field holds what was typed.
  EXPECT_EQ(view.At(8, 26, 4), "blue");
  EXPECT_EQ(view.At(18, 1, 34), std::string(34, ' '));

  Type("k", " Returning you to Test BBS");
  ASSERT_TRUE(door_.WaitExit(15000)) << door_.stderr_text();
  EXPECT_EQ(door_.exit_code(), 0);
}

// A line-mode telnet client, a paste or a fast typist: each answer comes in
// one read with its line end, and still ends its input byte by byte.
TEST_F(AskDoorE2eTest, AnswersArrivingInOneReadEachEndTheirInput) {
  Shown("\x1b[8;26H" + std::string(20, ' ') + "\x1b[8;26H");
  Type("green\r\n", "So it is green.");
  Shown("MORE - ");
  Type("n\r\n", "Fine, no more facts.");
  Shown("A password nobody sees: ");
  // A backspace inside the burst, and more than the field's 8 bytes.
  Type("ab\bcdefghijkl\r\n", "That was 8 characters.");
  const std::string got = caller_.received();
  const size_t field = got.find("A password nobody sees: ") + 24;
  EXPECT_EQ(got.substr(field, 5 + 7), "\xfe\xfe\b \b" + std::string(7, '\xfe')) << "one mask per byte";
  EXPECT_EQ(got.find("green\r"), std::string::npos) << "the line end is not echoed";
  Shown("Any Key");
  Type("k", " Returning you to Test BBS");
  ASSERT_TRUE(door_.WaitExit(15000)) << door_.stderr_text();
  EXPECT_EQ(door_.exit_code(), 0);
}

// A caller who hangs up at any prompt frees the node at once, whichever way
// the news comes: the socket closing or the BBS's SIGHUP.
struct HangUpCase {
  const char* name;
  int answers;  // prompts answered first: field, MORE, password
  bool by_signal;
  const char* waiting_at;
};

// Shown by name in test lists and failures, not as bytes.
void PrintTo(const HangUpCase& c, std::ostream* os) { *os << c.name; }

class AskDoorHangUpTest : public AskDoorE2eTest, public ::testing::WithParamInterface<HangUpCase> {};

TEST_P(AskDoorHangUpTest, EndsTheDoorWithinASecondOrTwo) {
  const HangUpCase& c = GetParam();
  const char* const answers[][2] = {
      {"blue\r", "So it is blue."}, {"y", "Last one:"}, {"abc\r", "That was 3 characters."}};
  for (int i = 0; i < c.answers; ++i) Type(answers[i][0], answers[i][1]);
  Shown(c.waiting_at);
  const int64_t ms = HangUpAndTimeTheEnd(c.by_signal);
  ASSERT_GE(ms, 0) << "the door did not end\n" << sysop_.Text();
  EXPECT_LT(ms, 2000);
  EXPECT_EQ(door_.exit_code(), 0) << door_.stderr_text();
  EXPECT_TRUE(sysop_.WaitForText("Shutting door down after lost carrier...", kWaitMs)) << sysop_.Text();
}

const HangUpCase kHangUpCases[] = {
    {"AtThePromptField", 0, false, "Your favourite colour?"},
    {"AtThePromptFieldBySignal", 0, true, "Your favourite colour?"},
    {"AtTheMorePrompt", 1, false, "MORE - "},
    {"AtTheMaskedLine", 2, false, "A password nobody sees: "},
    {"AtThePausePrompt", 3, false, "Any Key"},
};

INSTANTIATE_TEST_SUITE_P(Prompts, AskDoorHangUpTest, ::testing::ValuesIn(kHangUpCases),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace tapdek::e2e
