#include "platform/posix/terminal_modes.h"

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/mman.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>
#include <string>

#include <gtest/gtest.h>

#include "platform/fakes/read_available.h"
#include "platform/posix/signals.h"

namespace tapdek {
namespace {

termios Mode(int fd) {
  termios t;
  EXPECT_EQ(tcgetattr(fd, &t), 0);
  return t;
}

class TerminalModesTest : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_EQ(openpty(&master_, &slave_, nullptr, nullptr, nullptr), 0); }
  void TearDown() override {
    close(master_);
    close(slave_);
  }
  int master_ = -1, slave_ = -1;
};

TEST_F(TerminalModesTest, RawModeAndBackKeepingTypedKeys) {
  const termios original = Mode(slave_);
  {
    TerminalModes modes;
    modes.MakeRaw(slave_);
    const termios raw = Mode(slave_);
    EXPECT_EQ(raw.c_lflag & (ECHO | ICANON | ISIG | IEXTEN), 0u);
    EXPECT_EQ(raw.c_iflag & (IXON | ICRNL | INLCR), 0u);
    EXPECT_EQ(raw.c_oflag & OPOST, 0u);
    EXPECT_EQ(raw.c_cflag & CSIZE, static_cast<tcflag_t>(CS8));
    EXPECT_EQ(raw.c_cc[VMIN], 0);
    EXPECT_EQ(raw.c_cc[VTIME], 0);

    ASSERT_EQ(write(master_, "ab", 2), 2);
    pollfd p{slave_, POLLIN, 0};
    ASSERT_EQ(poll(&p, 1, 2000), 1);
    modes.Restore();
    EXPECT_TRUE(SameModes(Mode(slave_), original));
    modes.Reapply();
    EXPECT_TRUE(SameModes(Mode(slave_), raw));
    char buf[8];
    EXPECT_EQ(read(slave_, buf, sizeof buf), 2);  // not flushed by the mode changes
    modes.MakeRaw(slave_);                        // twice: the first mode is still the one kept
  }
  EXPECT_TRUE(SameModes(Mode(slave_), original));  // put back on destruction
}

// A fault in the door's own code cannot be taken back to a wait: the
// handler puts the sysop's terminal back (modes and colours) at once, and
// the fault then ends the program as it would have.
TEST_F(TerminalModesTest, AFaultPutsTheTerminalBackBeforeTheProgramDies) {
  const termios before = Mode(slave_);
  const pid_t pid = fork();
  if (pid == 0) {
    TerminalModes modes;
    modes.MakeRaw(slave_);
    InstallSignalHandlers();
    raise(SIGPIPE);  // the door's own SIGPIPE is not an end
    // A page the door may read but not write: the kernel's fault, which no
    // sanitizer check stands before.
    void* page = mmap(nullptr, 4096, PROT_READ, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (page == MAP_FAILED) _exit(3);
    *static_cast<volatile int*>(page) = 1;
    _exit(0);
  }
  int status = 0;
  ASSERT_EQ(waitpid(pid, &status, 0), pid);
  EXPECT_FALSE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  EXPECT_TRUE(SameModes(Mode(slave_), before));
  EXPECT_NE(ReadAvailable(master_).find("\x1b[0m"), std::string::npos);
}

TEST_F(TerminalModesTest, NonTerminalIsLeftAlone) {
  int p[2];
  ASSERT_EQ(pipe(p), 0);
  TerminalModes modes;
  modes.MakeRaw(p[0]);
  modes.MakeRaw(-1);
  modes.Restore();
  modes.Reapply();
  close(p[0]);
  close(p[1]);
}

}  // namespace
}  // namespace tapdek
