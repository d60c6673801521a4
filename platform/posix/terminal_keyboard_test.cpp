#include "platform/posix/terminal_keyboard.h"

#include <poll.h>
#include <pty.h>
#include <unistd.h>

#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "platform/posix/terminal_modes.h"

namespace tapdek {
namespace {

// The sysop's terminal played by a pseudo-terminal: the test types on the
// master, the keyboard reads the raw slave.
class TerminalKeyboardTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(openpty(&master_, &slave_, nullptr, nullptr, nullptr), 0);
    modes_.MakeRaw(slave_);
  }
  void TearDown() override {
    modes_.Restore();
    close(master_);
    close(slave_);
  }
  void Type(const std::string& bytes) {
    ASSERT_EQ(write(master_, bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
    pollfd p{slave_, POLLIN, 0};
    ASSERT_EQ(poll(&p, 1, 2000), 1);
  }
  // Every key decoded from what was typed.
  static std::vector<std::string> Keys(TerminalKeyboard& kb) {
    std::vector<std::string> keys;
    for (std::string k = kb.ReadKey(); !k.empty(); k = kb.ReadKey()) keys.push_back(k);
    return keys;
  }
  int master_ = -1, slave_ = -1;
  TerminalModes modes_;
};

std::string Ext(int scan) { return std::string{'\0', static_cast<char>(scan)}; }

TEST_F(TerminalKeyboardTest, DecodesTerminalSequencesIntoPcKeys) {
  const std::pair<std::string, std::vector<std::string>> cases[] = {
      {"\x1bOP", {Ext(59)}},          {"\x1b[21~", {Ext(68)}},       {"\x1b[15~", {Ext(63)}},
      {"\x1b[5~", {Ext(73)}},         {"\x1b[6~", {Ext(81)}},        {"\x1b[A", {Ext(72)}},
      {"\x1bOB", {Ext(80)}},          {"\x1b[C", {Ext(77)}},         {"\x1b[D", {Ext(75)}},
      {"\x1b[H", {Ext(71)}},          {"\x1bOH", {Ext(71)}},         {"\x1b[1~", {Ext(71)}},
      {"\x1b[F", {Ext(79)}},          {"\x1bOF", {Ext(79)}},         {"\x1b[4~", {Ext(79)}},
      {"\x1b[2~", {Ext(82)}},         {"\x1b[3~", {Ext(83)}},        {"aZ5 ", {"a", "Z", "5", " "}},
      {"\r\t", {"\r", "\t"}},         {"\x7f\b", {"\b", "\b"}},
      {"\x01\x03\x1a", {"\x01", "\x03", "\x1a"}},
      {"\xc3\xa9", {"\x82"}},         {"\xe2\x82\xac", {}},          {"\x1b[24~", {Ext(134)}},
      {"\x1b[1;5A", {}},              {"\x1bx", {"\x1b", "x"}},
  };
  TerminalKeyboard kb(slave_);
  for (const auto& [typed, want] : cases) {
    Type(typed + "q");  // a trailing key ends any sequence at once
    std::vector<std::string> expected = want;
    expected.push_back("q");
    EXPECT_EQ(Keys(kb), expected) << testing::PrintToString(typed);
  }
}

// What terminals send unasked (replies, mouse and focus reports) and what a
// confused one sends: dropped whole, the keys around them kept.
TEST_F(TerminalKeyboardTest, UnaskedSequencesAreDroppedWhole) {
  const std::string cases[] = {
      "\x1b[ P", "\x1b[)P", "\x1b[1)A", "\x1b[>P", "\x1b[<0;10;5M", "\x1b[I", "\x1b[O",
      "\x1b]11;rgb:0000/0000/0000\x1b\\", "\x1b]10;rgb:ffff/ffff/ffff\x07", "\x1bP1$r0m\x1b\\",
  };
  TerminalKeyboard kb(slave_);
  for (const std::string& typed : cases) {
    Type("a" + typed + "q");
    EXPECT_EQ(Keys(kb), (std::vector<std::string>{"a", "q"})) << testing::PrintToString(typed);
  }
}

TEST_F(TerminalKeyboardTest, ASequenceCutAtTheEndOfWhatWasSentIsDropped) {
  TerminalKeyboard kb(slave_);
  Type("k\x1b[<0;10;");
  EXPECT_EQ(Keys(kb), (std::vector<std::string>{"k"}));
  const int left = kb.PendingTimeoutMs();
  ASSERT_GE(left, 0);
  std::this_thread::sleep_for(std::chrono::milliseconds(left + 20));
  EXPECT_TRUE(Keys(kb).empty());
  EXPECT_EQ(kb.PendingTimeoutMs(), -1);
  Type("\x1b[B");
  EXPECT_EQ(Keys(kb), (std::vector<std::string>{Ext(80)}));
}

TEST_F(TerminalKeyboardTest, PeekLooksWithoutTaking) {
  TerminalKeyboard kb(slave_);
  Type("\x1bOPk");
  EXPECT_EQ(kb.PeekKey(), -59);
  EXPECT_EQ(kb.PeekKey(), -59);
  EXPECT_EQ(kb.ReadKey(), Ext(59));
  EXPECT_EQ(kb.PeekKey(), 'k');
  EXPECT_EQ(kb.ReadKey(), "k");
  EXPECT_EQ(kb.PeekKey(), 0);
  EXPECT_EQ(kb.ReadKey(), "");
}

TEST_F(TerminalKeyboardTest, LoneEscapeArrivesAfterTheWaitTime) {
  TerminalKeyboard kb(slave_);
  Type("\x1b");
  EXPECT_EQ(kb.PeekKey(), 0);
  const int left = kb.PendingTimeoutMs();
  EXPECT_GE(left, 0);
  EXPECT_LE(left, 1000);
  std::this_thread::sleep_for(std::chrono::milliseconds(left + 20));
  EXPECT_EQ(kb.PeekKey(), 27);
  EXPECT_EQ(kb.PendingTimeoutMs(), -1);
  EXPECT_EQ(kb.ReadKey(), "\x1b");
}

TEST_F(TerminalKeyboardTest, KeysTypedBeforeTheDoorStartedAreKept) {
  Type("hi\x1b[5~");
  TerminalKeyboard kb(slave_);
  EXPECT_EQ(Keys(kb), (std::vector<std::string>{"h", "i", Ext(73)}));
}

TEST_F(TerminalKeyboardTest, AbsorbDrainsTheTerminal) {
  TerminalKeyboard kb(slave_);
  Type("abc");
  kb.Absorb();
  pollfd p{slave_, POLLIN, 0};
  EXPECT_EQ(poll(&p, 1, 0), 0);
  EXPECT_EQ(Keys(kb), (std::vector<std::string>{"a", "b", "c"}));
}

TEST_F(TerminalKeyboardTest, Cp437TerminalSendsBytesAsTheyAre) {
  TerminalKeyboard kb(slave_, /*utf8=*/false);
  Type("\x82\x9a\xcd\xff\x1b[A");
  EXPECT_EQ(Keys(kb), (std::vector<std::string>{"\x82", "\x9a", "\xcd", "\xff", Ext(72)}));
}

TEST_F(TerminalKeyboardTest, GoneTerminalStopsBeingPolled) {
  TerminalKeyboard kb(slave_);
  Type("z");
  kb.Absorb();  // a hang-up discards what the terminal held
  close(master_);
  master_ = -1;
  EXPECT_EQ(kb.ReadKey(), "z");
  kb.Absorb();
  EXPECT_EQ(kb.fd(), -1);
  EXPECT_EQ(kb.PeekKey(), 0);
}

TEST(TerminalKeyboardHeadlessTest, NeverAnyKey) {
  TerminalKeyboard kb(-1);
  kb.Absorb();
  EXPECT_EQ(kb.PeekKey(), 0);
  EXPECT_EQ(kb.ReadKey(), "");
  EXPECT_EQ(kb.fd(), -1);
  EXPECT_EQ(kb.PendingTimeoutMs(), -1);
}

}  // namespace
}  // namespace tapdek
