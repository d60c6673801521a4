#include "platform/pure/line_name.h"

#include <gtest/gtest.h>

namespace tapdek {
namespace {

TEST(LineNameTest, EachFormAndWhatItCarries) {
  using K = LineName::Kind;
  struct Case {
    const char* name;
    K kind;
    int fd;
    const char* rest;
    bool stdio;
  };
  const Case cases[] = {
      {"stdio", K::kStdio, -1, "", true},
      {"fd:0", K::kFd, 0, "", true},
      {"fd:7", K::kFd, 7, "", false},
      {"telnet-fd:1", K::kTelnetFd, 1, "", true},
      {"telnet-fd:012", K::kTelnetFd, 12, "", false},
      {"telnet-answer-fd:0", K::kTelnetAnswerFd, 0, "", true},
      {"telnet-answer-fd:9", K::kTelnetAnswerFd, 9, "", false},
      {"telnet-answer-fd:", K::kBadFd, -1, "", false},
      {"fd:", K::kBadFd, -1, "", false},
      {"fd:-1", K::kBadFd, -1, "", false},
      {"fd: 3", K::kBadFd, -1, "", false},
      {"fd:1234567890", K::kBadFd, -1, "", false},
      {"telnet-fd:x", K::kBadFd, -1, "", false},
      {"tcp:127.0.0.1:2323", K::kTcp, -1, "127.0.0.1:2323", false},
      {"/dev/ttyS0", K::kDevice, -1, "/dev/ttyS0", false},
      {"STDIO", K::kDevice, -1, "STDIO", false},
  };
  for (const Case& c : cases) {
    const LineName line = ParseLineName(c.name);
    EXPECT_EQ(line.kind, c.kind) << c.name;
    EXPECT_EQ(line.fd, c.fd) << c.name;
    EXPECT_EQ(line.rest, c.rest) << c.name;
    EXPECT_EQ(NamesStdio(c.name), c.stdio) << c.name;
  }
}

}  // namespace
}  // namespace tapdek
