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
            "2026-12-23 10:00:00 node 3 end caller \"Joe User\" line \"local\" ended \"start-up failure: "
            "/bbs/NODES.CNF: File not found\" error not-found exit 2\n");
}

TEST_F(CallLogTest, ControlBytesAndQuotesInANameCannotBreakTheLine) {
  s_.UserName = "Joe\r\n\"x\"\x1b[2J\x7f";
  log_.Started(s_, call_);
  EXPECT_NE(file_.lines[0].find(" caller \"Joe???x??[2J?\" line "), std::string::npos) << file_.lines[0];
  EXPECT_EQ(file_.lines[0].find('\n'), file_.lines[0].size() - 1);
}

}  // namespace
}  // namespace tapdek
