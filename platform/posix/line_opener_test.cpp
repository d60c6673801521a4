#include "platform/posix/line_opener.h"

#include <fcntl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

namespace tapdek {
namespace {

// Clears every line setting for the test and puts the old values back.
class PosixLineOpenerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    names_.push_back("TAPDEK_LINE");
    for (int n = 1; n <= 9; ++n) names_.push_back("TAPDEK_COM" + std::to_string(n));
    for (const std::string& name : names_) {
      const char* v = std::getenv(name.c_str());
      saved_.push_back(v ? std::optional<std::string>(v) : std::nullopt);
      unsetenv(name.c_str());
    }
  }
  void TearDown() override {
    for (size_t i = 0; i < names_.size(); ++i) {
      if (saved_[i])
        setenv(names_[i].c_str(), saved_[i]->c_str(), 1);
      else
        unsetenv(names_[i].c_str());
    }
  }

  PosixLineOpener opener_;
  std::vector<std::string> names_;
  std::vector<std::optional<std::string>> saved_;
};

TEST_F(PosixLineOpenerTest, PortLinesComeFromTheEnvironment) {
  EXPECT_EQ(opener_.LineForPort(1), "/dev/ttyS0");
  EXPECT_EQ(opener_.LineForPort(4), "/dev/ttyS3");
  setenv("TAPDEK_COM2", "fd:5", 1);
  setenv("TAPDEK_COM9", "/dev/ttyUSB0", 1);
  setenv("TAPDEK_COM3", "", 1);  // set but empty: as if unset
  EXPECT_EQ(opener_.LineForPort(2), "fd:5");
  EXPECT_EQ(opener_.LineForPort(9), "/dev/ttyUSB0");
  EXPECT_EQ(opener_.LineForPort(3), "/dev/ttyS2");
}

TEST_F(PosixLineOpenerTest, AnyLineIsStdio) {
  EXPECT_FALSE(AnyLineIsStdio(""));
  setenv("TAPDEK_COM1", "/dev/ttyS0", 1);
  EXPECT_FALSE(AnyLineIsStdio(""));
  setenv("TAPDEK_COM7", "stdio", 1);
  EXPECT_TRUE(AnyLineIsStdio(""));
  // A named line stands for every port: the COM settings are not used.
  EXPECT_FALSE(AnyLineIsStdio("fd:5"));
  unsetenv("TAPDEK_COM7");
  EXPECT_TRUE(AnyLineIsStdio("stdio"));
}

TEST_F(PosixLineOpenerTest, BadLineNamesNameTheLine) {
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"fd:x", "COM line fd:x: not a descriptor number"},
      {"fd:", "COM line fd:: not a descriptor number"},
      {"fd:-3", "COM line fd:-3: not a descriptor number"},
      {"fd: 3", "COM line fd: 3: not a descriptor number"},
      {"fd:3x", "COM line fd:3x: not a descriptor number"},
      {"fd:99999999999", "COM line fd:99999999999: not a descriptor number"},
      {"telnet-fd:q", "COM line telnet-fd:q: not a descriptor number"},
      {"fd:987", "COM line fd:987: descriptor 987 is not open (Bad file descriptor)"},
      {"/nonexistent/ttyS0", "COM line /nonexistent/ttyS0: No such file or directory"},
      {"", "COM line : No such file or directory"},
  };
  for (const auto& [line_name, message] : cases) {
    SCOPED_TRACE(line_name);
    Error error;
    EXPECT_EQ(opener_.Open(line_name, error), nullptr);
    EXPECT_EQ(error.Message(), message);
  }
}

TEST_F(PosixLineOpenerTest, FdLineOpensTheInheritedDescriptor) {
  int sv[2];
  ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM, 0, sv), 0);
  Error error;
  auto line = opener_.Open("fd:" + std::to_string(sv[0]), error);
  ASSERT_NE(line, nullptr) << error.Message();
  EXPECT_EQ(line->PollFd(), sv[0]);
  EXPECT_NE(fcntl(sv[0], F_GETFD) & FD_CLOEXEC, 0);  // a sysop's shell does not inherit it
  ASSERT_TRUE(line->Send("ok"));
  ASSERT_TRUE(line->Flush());
  char buf[4] = {};
  EXPECT_EQ(read(sv[1], buf, sizeof buf), 2);
  line->Close();
  close(sv[1]);
}

}  // namespace
}  // namespace tapdek
