#include "kit/call_log.h"

#include <gtest/gtest.h>

#include <string>

#include "kit/call_facts.h"
#include "platform/fakes/fake_log_file.h"

namespace tapdek {
namespace {

class CallLogTest : public ::testing::Test {
 protected:
  CallLogTest() {
    s_.NodeNumber = 3;
    s_.UserName = "Joe User";
    s_.InputUpper = "SECRET";  // what the drop-file readers skip, the password among it
    call_.line.line = "telnet-fd:5";
    call_.line.why = "DOOR32.SYS handle in /bbs/node3/door32.sys";
  }

  FakeLogFile file_;
  CallLog log_{file_, [] { return std::string("2026-12-23 10:00:00"); }};
  DoorState s_;
  CallFacts call_;
};

TEST_F(CallLogTest, ACallGetsAStartAndAnEndLine) {
  log_.Started(s_, call_);
  s_.RipCapable = 1;
  call_.ending = "scene sent";
  log_.Ended(s_, call_, 0);
  const std::string line = "line \"telnet-fd:5 (DOOR32.SYS handle in /bbs/node3/door32.sys)\"";
  ASSERT_EQ(file_.lines.size(), 2u);
  EXPECT_EQ(file_.lines[0], "2026-12-23 10:00:00 node 3 start caller \"Joe User\" " + line + "\n");
  EXPECT_EQ(file_.lines[1],
            "2026-12-23 10:00:00 node 3 end caller \"Joe User\" " + line + " rip yes ended \"scene sent\" exit 0\n");
  for (const std::string& l : file_.lines) EXPECT_EQ(l.find("SECRET"), std::string::npos);
}

TEST_F(CallLogTest, AFailedStartGetsOneLineWithTheFailure) {
  call_.line = {};
  call_.failure = Error{ErrorKind::kNotFound, "/bbs/NODES.CNF", "File not found"};
  log_.Ended(s_, call_, 2);
  ASSERT_EQ(file_.lines.size(), 1u);
  EXPECT_EQ(file_.lines[0],
            "2026-12-23 10:00:00 node 3 end caller \"Joe User\" line \"none: the start failed before the line "
            "was chosen\" ended \"start-up failure: /bbs/NODES.CNF: File not found\" error not-found exit 2\n");
}

// A start that failed before DoorInit (TAPDEK.CFG unreadable) logs the node
// the command line gave and the line named for the call; a local call says
// "local".
TEST_F(CallLogTest, AFailedStartNamesTheNodeAndLineItWasGiven) {
  s_.NodeNumber = 0;
  call_.line = {};
  call_.node_given = 4;
  call_.named_line = {"fd:3", "--line"};
  call_.failure = Error{ErrorKind::kPermission, "TAPDEK.CFG", "Permission denied"};
  log_.Ended(s_, call_, 2);
  EXPECT_NE(file_.lines[0].find(" node 4 end caller \"Joe User\" line \"fd:3 (--line), not opened\" ended "),
            std::string::npos)
      << file_.lines[0];
  call_.line_chosen = true;
  call_.named_line = {};
  log_.Ended(s_, call_, 2);
  EXPECT_NE(file_.lines[1].find(" line \"local\" "), std::string::npos) << file_.lines[1];
}

TEST_F(CallLogTest, ControlBytesAndQuotesInANameCannotBreakTheLine) {
  s_.UserName = "Joe\r\n\"x\"\x1b[2J\x7f";
  log_.Started(s_, call_);
  EXPECT_NE(file_.lines[0].find(" caller \"Joe???x??[2J?\" line "), std::string::npos) << file_.lines[0];
  EXPECT_EQ(file_.lines[0].find('\n'), file_.lines[0].size() - 1);
}

// Bytes 0x80-0x9F of a name are code page 437 letters (0x81 u-umlaut, 0x9B
// a cent sign), not C1 controls: the log holds them as the sysop's screen
// shows them, in UTF-8. Other texts are kept where they are UTF-8; a stray
// byte or an encoded C1 control becomes '?'.
TEST_F(CallLogTest, NamesAreWrittenAsTheScreenShowsThemAndNoC1ControlGetsThrough) {
  s_.UserName = "J\x81rgen \x9b[2J \x84";
  call_.failure = Error{ErrorKind::kNotFound, "", "/bbs/\xc3\xa9t\xc3\xa9: \x9b[2J \xc2\x9b \xff"};
  log_.Ended(s_, call_, 2);
  const std::string& line = file_.lines[0];
  EXPECT_NE(line.find(" caller \"J\u00fcrgen \u00a2[2J \u00e4\" "), std::string::npos) << line;
  EXPECT_NE(line.find("/bbs/\u00e9t\u00e9: ?[2J ?? ?\" error not-found exit 2"), std::string::npos) << line;
  for (const char c : line) {
    const auto b = static_cast<unsigned char>(c);
    EXPECT_FALSE(b < 0x20 && b != '\n') << line;
    EXPECT_NE(b, 0x7F);
  }
  // No C1 control in the text as a UTF-8 reader takes it.
  EXPECT_EQ(line.find("\xc2\x9b"), std::string::npos);
  EXPECT_EQ(line.find("\xc2\x80"), std::string::npos);
}

}  // namespace
}  // namespace tapdek
