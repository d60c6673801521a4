#include "platform/posix/shell.h"

#include <pty.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include <gtest/gtest.h>

#include "platform/fakes/scratch_folder.h"
#include "platform/posix/signals.h"
#include "platform/posix/terminal_modes.h"

namespace tapdek {
namespace {

namespace fs = std::filesystem;

class PosixShellTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(openpty(&master_, &slave_, nullptr, nullptr, nullptr), 0);
    const char* old = std::getenv("SHELL");
    had_shell_ = old != nullptr;
    if (had_shell_) old_shell_ = old;
  }
  void TearDown() override {
    if (had_shell_) {
      setenv("SHELL", old_shell_.c_str(), 1);
    } else {
      unsetenv("SHELL");
    }
    close(master_);
    close(slave_);
  }
  bool Raw() {
    termios t;
    return tcgetattr(slave_, &t) == 0 && (t.c_lflag & (ICANON | ECHO)) == 0;
  }
  ScratchFolder scratch_{"tapdek-sh"};
  const std::string dir_ = scratch_.path();
  int master_ = -1, slave_ = -1;
  bool had_shell_ = false;
  std::string old_shell_;
};

TEST_F(PosixShellTest, RunsTheSysopsShellOnTheTerminal) {
  const std::string script = dir_ + "/shell";
  const std::string marker = dir_ + "/marker";
  std::ofstream(script) << "#!/bin/sh\n"
                           "{ echo \"$1\"; [ -t 0 ] && echo tty;"
                           "  stty -a | grep -q ' icanon' && echo cooked; } > '"
                        << marker << "'\n";
  fs::permissions(script, fs::perms::owner_all);
  setenv("SHELL", script.c_str(), 1);

  TerminalModes modes;
  modes.MakeRaw(slave_);
  PosixShell shell(modes, slave_);
  EXPECT_TRUE(shell.RunInteractive());
  std::stringstream seen;
  seen << std::ifstream(marker).rdbuf();
  EXPECT_EQ(seen.str(), "-i\ntty\ncooked\n");
  EXPECT_TRUE(Raw());  // the door's mode is back
}

// The door holds its ending signals blocked and takes them at a descriptor
// of its own: the sysop's shell gets neither, or it could not be
// interrupted and would read the door's signals.
TEST_F(PosixShellTest, TheShellGetsNoBlockedSignalsAndNoSignalDescriptor) {
  const std::string script = dir_ + "/shell";
  const std::string marker = dir_ + "/marker";
  std::ofstream(script) << "#!/bin/sh\n"
                           // Read by the shell itself: while it forks a
                           // reader it may hold its own signals blocked.
                           "{ while read -r l; do case $l in SigBlk*) echo \"$l\";; esac; done < /proc/$$/status;"
                           "  for f in /proc/$$/fd/*; do readlink \"$f\"; done; } > '"
                        << marker << "'\n";
  fs::permissions(script, fs::perms::owner_all);
  setenv("SHELL", script.c_str(), 1);
  const pid_t pid = fork();
  if (pid == 0) {
    InstallSignalHandlers();
    if (SignalFd() < 0) _exit(2);
    TerminalModes modes;
    modes.MakeRaw(slave_);
    _exit(PosixShell(modes, slave_).RunInteractive() ? 0 : 3);
  }
  int status = 0;
  ASSERT_EQ(waitpid(pid, &status, 0), pid);
  ASSERT_TRUE(WIFEXITED(status));
  ASSERT_EQ(WEXITSTATUS(status), 0);
  std::stringstream seen;
  seen << std::ifstream(marker).rdbuf();
  EXPECT_NE(seen.str().find("SigBlk:\t0000000000000000\n"), std::string::npos) << seen.str();
  EXPECT_EQ(seen.str().find("signalfd"), std::string::npos) << seen.str();
}

TEST_F(PosixShellTest, NoShellToStart) {
  setenv("SHELL", (dir_ + "/missing").c_str(), 1);
  TerminalModes modes;
  modes.MakeRaw(slave_);
  EXPECT_FALSE(PosixShell(modes, slave_).RunInteractive());
  EXPECT_TRUE(Raw());
  EXPECT_FALSE(PosixShell(modes, -1).RunInteractive());
}

}  // namespace
}  // namespace tapdek
