#include "platform/posix/setup_probe.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <pty.h>
#include <pwd.h>
#include <stdlib.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "platform/fakes/loopback.h"
#include "platform/fakes/scratch_folder.h"
#include "platform/posix/file_system.h"

namespace tapdek {
namespace {

class PosixSetupProbeTest : public ::testing::Test {
 protected:
  void Write(const std::string& name, const std::string& bytes) const {
    const int fd = open((dir_ + name).c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(write(fd, bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
    close(fd);
  }

  PosixSetupProbe probe_;
  ScratchFolder scratch_{"tapdek-probe"};
  const std::string dir_ = scratch_.path();
  std::string found_, error_;
  ErrorKind kind_ = ErrorKind::kSystem;
};

TEST_F(PosixSetupProbeTest, DescriptorLineIsLookedAtWithoutAByteSentOrRead) {
  int pair[2];
  ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, pair), 0);
  ASSERT_EQ(write(pair[1], "hi", 2), 2);  // the caller has typed
  for (const char* prefix : {"fd:", "telnet-fd:", "telnet-answer-fd:"}) {
    EXPECT_TRUE(probe_.ProbeLine(prefix + std::to_string(pair[0]), found_, error_, kind_)) << error_;
    EXPECT_EQ(found_, "descriptor " + std::to_string(pair[0]) + " is open: a socket");
  }
  char buf[8];
  EXPECT_EQ(recv(pair[1], buf, sizeof buf, MSG_DONTWAIT), -1);  // nothing sent (telnet would offer options)
  EXPECT_EQ(recv(pair[0], buf, sizeof buf, MSG_DONTWAIT), 2);   // nothing read
  close(pair[0]);
  close(pair[1]);

  const int closed = open("/dev/null", O_RDONLY | O_CLOEXEC);
  close(closed);
  EXPECT_FALSE(probe_.ProbeLine("fd:" + std::to_string(closed), found_, error_, kind_));
  EXPECT_EQ(error_, "descriptor " + std::to_string(closed) + " is not open (Bad file descriptor)");
  EXPECT_EQ(kind_, ErrorKind::kNotOpen);
  for (const char* bad : {"fd:", "fd:-1", "telnet-fd:x"}) {
    EXPECT_FALSE(probe_.ProbeLine(bad, found_, error_, kind_)) << bad;
    EXPECT_EQ(error_, "not a descriptor number");
  }
}

TEST_F(PosixSetupProbeTest, StdioNeedsBothDescriptorsOpen) {
  EXPECT_TRUE(probe_.ProbeLine("stdio", found_, error_, kind_)) << error_;
  EXPECT_EQ(found_.rfind("standard input is ", 0), 0u);
}

TEST_F(PosixSetupProbeTest, TcpLineIsCheckedButNeverConnected) {
  int port = 0;
  const int listener = ListenOnLoopback(port, AF_INET, SOCK_CLOEXEC | SOCK_NONBLOCK);
  ASSERT_GE(listener, 0);
  EXPECT_TRUE(probe_.ProbeLine("tcp:127.0.0.1:" + std::to_string(port), found_, error_, kind_)) << error_;
  EXPECT_EQ(accept(listener, nullptr, nullptr), -1);  // no connection came
  close(listener);

  struct Case {
    const char* line;
    const char* error;
  };
  for (const Case& c : {Case{"tcp:10.1.2.3:23", "only loopback addresses are accepted"},
                        Case{"tcp:127.0.0.1", "not an address of the form 127.0.0.1:PORT"},
                        Case{"tcp:127.0.0.1:0", "not an address of the form 127.0.0.1:PORT"}}) {
    EXPECT_FALSE(probe_.ProbeLine(c.line, found_, error_, kind_)) << c.line;
    EXPECT_EQ(error_, c.error) << c.line;
  }
}

TEST_F(PosixSetupProbeTest, DeviceMustOpenAsATerminalAndKeepsItsSettings) {
  int master = -1, slave = -1;
  char name[256];
  ASSERT_EQ(openpty(&master, &slave, name, nullptr, nullptr), 0);
  termios before{}, after{};
  tcgetattr(slave, &before);
  EXPECT_TRUE(probe_.ProbeLine(name, found_, error_, kind_)) << error_;
  EXPECT_EQ(found_, "opens: a terminal device");
  tcgetattr(slave, &after);
  EXPECT_EQ(std::memcmp(&before, &after, sizeof before), 0);
  fcntl(master, F_SETFL, O_NONBLOCK);
  char buf[8];
  EXPECT_EQ(read(master, buf, sizeof buf), -1);  // nothing sent
  close(master);
  close(slave);

  EXPECT_FALSE(probe_.ProbeLine("/dev/null", found_, error_, kind_));
  EXPECT_EQ(error_, "not a terminal device");
  EXPECT_FALSE(probe_.ProbeLine(dir_ + "/no-such-tty", found_, error_, kind_));
  EXPECT_EQ(error_, "No such file or directory");
  Write("/file", "");
  EXPECT_FALSE(probe_.ProbeLine(dir_ + "/file", found_, error_, kind_));  // never opened
  EXPECT_EQ(error_, "a file, not a terminal");
}

TEST_F(PosixSetupProbeTest, NamedConsoleMustBeATerminal) {
  EXPECT_TRUE(probe_.ProbeConsole("none", false, found_, error_));
  EXPECT_EQ(found_, "none: the door runs without a sysop screen");

  int master = -1, slave = -1;
  char name[256];
  winsize size{};
  size.ws_col = 80;
  size.ws_row = 24;
  ASSERT_EQ(openpty(&master, &slave, name, nullptr, &size), 0);
  EXPECT_TRUE(probe_.ProbeConsole(name, false, found_, error_)) << error_;
  EXPECT_EQ(found_, std::string(name) + ": a terminal of 80 x 24 (smaller than the 80 x 25 the local screen needs)");
  close(master);
  close(slave);

  Write("/file", "text");
  EXPECT_FALSE(probe_.ProbeConsole(dir_ + "/file", false, found_, error_));
  EXPECT_EQ(error_, dir_ + "/file: a file, not a terminal");
  EXPECT_FALSE(probe_.ProbeConsole(dir_, false, found_, error_));
  EXPECT_EQ(error_, dir_ + ": a folder, not a terminal");
  EXPECT_FALSE(probe_.ProbeConsole("/dev/null", false, found_, error_));
  EXPECT_EQ(error_, "/dev/null: not a terminal");
  EXPECT_FALSE(probe_.ProbeConsole(dir_ + "/none", false, found_, error_));
  EXPECT_EQ(error_, dir_ + "/none: no such terminal");
}

TEST_F(PosixSetupProbeTest, LogIsCheckedWithoutBeingMadeOrWritten) {
  Write("/LOG", "a line\n");
  EXPECT_TRUE(probe_.ProbeAppend(dir_ + "/LOG", found_, error_)) << error_;
  EXPECT_EQ(found_, "can be appended to");
  struct stat st;
  ASSERT_EQ(stat((dir_ + "/LOG").c_str(), &st), 0);
  EXPECT_EQ(st.st_size, 7);

  EXPECT_TRUE(probe_.ProbeAppend(dir_ + "/NEW.LOG", found_, error_)) << error_;
  EXPECT_EQ(found_, "not there yet; the first call makes it");
  EXPECT_NE(stat((dir_ + "/NEW.LOG").c_str(), &st), 0);

  ASSERT_EQ(mkdir((dir_ + "/folder").c_str(), 0755), 0);
  EXPECT_FALSE(probe_.ProbeAppend(dir_ + "/folder", found_, error_));
  EXPECT_EQ(error_, "not a regular file");
  EXPECT_FALSE(probe_.ProbeAppend(dir_ + "/gone/X.LOG", found_, error_));
  EXPECT_EQ(error_, "folder " + dir_ + "/gone: No such file or directory");
  EXPECT_FALSE(probe_.ProbeAppend(dir_ + "/LOG/X.LOG", found_, error_));
  EXPECT_EQ(error_, "Not a directory");
}

TEST_F(PosixSetupProbeTest, FolderWithoutWritePermissionCannotTakeTheLog) {
  if (geteuid() == 0) GTEST_SKIP() << "root may write anywhere; the end-to-end test drops the capability";
  ASSERT_EQ(mkdir((dir_ + "/folder").c_str(), 0555), 0);
  EXPECT_FALSE(probe_.ProbeAppend(dir_ + "/folder/X.LOG", found_, error_));
  EXPECT_EQ(error_, "the file cannot be made in folder " + dir_ + "/folder: Permission denied");
}

TEST_F(PosixSetupProbeTest, PathsAreShownAbsoluteAndAsFound) {
  char cwd[4096];
  ASSERT_NE(getcwd(cwd, sizeof cwd), nullptr);
  EXPECT_EQ(probe_.AbsolutePath("/a/b"), "/a/b");
  EXPECT_EQ(probe_.AbsolutePath("./X.LOG"), std::string(cwd) + "/X.LOG");
  Write("/file", "");
  std::string upper = dir_ + "/FILE";
  EXPECT_EQ(probe_.FoundPath(upper), dir_ + "/file");
  EXPECT_EQ(probe_.AbsolutePath(upper), upper);
}

// The name comes from the password file, as the name services' files
// source gives it; a user only they know is shown by number.
TEST_F(PosixSetupProbeTest, UserIsNamedAsThePasswordFileNamesIt) {
  const passwd* pw = getpwuid(geteuid());
  ASSERT_NE(pw, nullptr);
  std::string text;
  Error error;
  ASSERT_TRUE(PosixFileSystem().ReadFile("/etc/passwd", text, error)) << error.Message();
  const bool listed = text.find(std::string(pw->pw_name) + ":") != std::string::npos;
  EXPECT_EQ(probe_.UserName(), listed ? pw->pw_name : "uid " + std::to_string(geteuid()));
}

}  // namespace
}  // namespace tapdek
