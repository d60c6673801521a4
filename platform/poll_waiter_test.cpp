#include "platform/poll_waiter.h"

#include <fcntl.h>
#include <pty.h>
#include <signal.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <chrono>
#include <string>
#include <thread>

#include <gtest/gtest.h>

#include "platform/line.h"
#include "platform/signals.h"
#include "platform/terminal_keyboard.h"
#include "platform/terminal_modes.h"

namespace tapdek {
namespace {

// A line on a pipe that takes what the pipe holds into its own buffer.
class PipeLine : public Line {
 public:
  explicit PipeLine(int fd) : fd_(fd) {}
  bool Send(std::string_view) override { return true; }
  bool CarrierDetect() override { return true; }
  bool ByteWaiting() override { return !held_.empty(); }
  int ReadByte() override { return -1; }
  void PurgeInput() override { held_.clear(); }
  bool OutputEmpty() override { return true; }
  void Close() override {}
  bool Absorb() override {
    char buf[256];
    ssize_t n;
    bool took = false;
    while ((n = read(fd_, buf, sizeof buf)) > 0) {
      held_.append(buf, n);
      took = true;
    }
    return took;
  }
  int PollFd() const override { return fd_; }
  const std::string& held() const { return held_; }

 private:
  int fd_;
  std::string held_;
};

int64_t Ms() {
  timespec ts;
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return ts.tv_sec * 1000LL + ts.tv_nsec / 1000000;
}

class PollWaiterTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(pipe2(pipe_, O_NONBLOCK | O_CLOEXEC), 0);
    ASSERT_EQ(openpty(&master_, &slave_, nullptr, nullptr, nullptr), 0);
    modes_.MakeRaw(slave_);
  }
  void TearDown() override {
    modes_.Restore();
    for (int fd : {pipe_[0], pipe_[1], master_, slave_}) {
      if (fd >= 0) close(fd);
    }
  }
  // Milliseconds one wait took, with `act` run from another thread after 50 ms.
  template <typename Act>
  int64_t TimeWait(PollWaiter& waiter, Line* line, int timeout_ms, Act act) {
    std::thread later([&] {
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
      act();
    });
    const int64_t start = Ms();
    waiter.Wait(line, timeout_ms);
    const int64_t took = Ms() - start;
    later.join();
    return took;
  }
  int pipe_[2] = {-1, -1};
  int master_ = -1, slave_ = -1;
  TerminalModes modes_;
};

TEST_F(PollWaiterTest, ReturnsOnLineInputOrKeyboardInput) {
  TerminalKeyboard keyboard(slave_);
  PollWaiter waiter(keyboard);
  PipeLine line(pipe_[0]);
  EXPECT_LT(TimeWait(waiter, &line, 5000, [&] { ASSERT_EQ(write(pipe_[1], "x", 1), 1); }), 2000);
  EXPECT_EQ(line.held(), "x");
  EXPECT_LT(TimeWait(waiter, &line, -1, [&] { ASSERT_EQ(write(master_, "k", 1), 1); }), 2000);
  EXPECT_EQ(keyboard.ReadKey(), "k");
}

// Input that came after the loop last looked ends the wait at once (it must
// not be slept through); once taken in, unread input no longer ends waits, so
// a loop that leaves it unread does not spin.
TEST_F(PollWaiterTest, NewInputEndsTheWaitButUnreadInputDoesNot) {
  TerminalKeyboard keyboard(slave_);
  PollWaiter waiter(keyboard);
  PipeLine line(pipe_[0]);
  ASSERT_EQ(write(pipe_[1], "x", 1), 1);
  ASSERT_EQ(write(master_, "k", 1), 1);
  std::this_thread::sleep_for(std::chrono::milliseconds(20));
  EXPECT_LT(TimeWait(waiter, &line, 5000, [] {}), 1000);
  EXPECT_GE(TimeWait(waiter, &line, 200, [] {}), 190);
  EXPECT_EQ(line.held(), "x");
  EXPECT_EQ(keyboard.PeekKey(), 'k');
}

TEST_F(PollWaiterTest, HungUpLineSleepsOutTheTimeout) {
  TerminalKeyboard keyboard(-1);
  PollWaiter waiter(keyboard);
  PipeLine line(pipe_[0]);
  close(pipe_[1]);  // the pipe now reports a hang-up on every poll
  pipe_[1] = -1;
  EXPECT_GE(TimeWait(waiter, &line, 200, [] {}), 190);
  // Without a limit it still comes back, so the caller sees the lost line.
  const int64_t start = Ms();
  waiter.Wait(&line, -1);
  EXPECT_LT(Ms() - start, 3000);
}

TEST_F(PollWaiterTest, HalfTypedSequenceShortensTheWait) {
  TerminalKeyboard keyboard(slave_);
  PollWaiter waiter(keyboard);
  ASSERT_EQ(write(master_, "\x1b", 1), 1);
  std::this_thread::sleep_for(std::chrono::milliseconds(20));
  const int64_t start = Ms();
  for (int i = 0; i < 10 && keyboard.PeekKey() == 0; ++i) waiter.Wait(nullptr, 5000);
  EXPECT_LT(Ms() - start, 2000);
  EXPECT_EQ(keyboard.ReadKey(), "\x1b");
}

// In a child process, so that the termination flag and the handlers do not
// outlive the test.
int ChildWait(bool raise_first) {
  int ready[2];
  if (pipe(ready) != 0) return -2;
  const pid_t pid = fork();
  if (pid == 0) {
    InstallSignalHandlers();
    if (write(ready[1], "r", 1) != 1) _exit(99);
    TerminalKeyboard keyboard(-1);
    PollWaiter waiter(keyboard);
    if (raise_first) raise(SIGTERM);
    try {
      waiter.Wait(nullptr, 10000);
    } catch (const Terminated& t) {
      _exit(t.signal);
    }
    _exit(0);
  }
  char c;
  const bool started = read(ready[0], &c, 1) == 1;
  close(ready[0]);
  close(ready[1]);
  if (started && !raise_first) {
    std::this_thread::sleep_for(std::chrono::milliseconds(50));  // into the wait
    kill(pid, SIGTERM);
  }
  int status = 0;
  waitpid(pid, &status, 0);
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

TEST(PollWaiterSignalTest, TerminationSignalEndsTheWait) {
  const int64_t start = Ms();
  EXPECT_EQ(ChildWait(/*raise_first=*/true), SIGTERM);
  EXPECT_EQ(ChildWait(/*raise_first=*/false), SIGTERM);
  EXPECT_LT(Ms() - start, 5000);
}

}  // namespace
}  // namespace tapdek
