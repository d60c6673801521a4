#include "platform/posix/poll_waiter.h"

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <thread>

#include <gtest/gtest.h>

#include "platform/line.h"
#include "platform/posix/fd_line.h"
#include "platform/posix/signals.h"
#include "platform/posix/stream_line.h"
#include "platform/posix/telnet_line.h"
#include "platform/posix/terminal_keyboard.h"
#include "platform/posix/terminal_modes.h"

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
  // Milliseconds one wait (or sleep) took, with `act` run from another
  // thread after 50 ms.
  template <typename Act>
  int64_t TimeWait(PollWaiter& waiter, Line* line, int timeout_ms, Act act, bool asleep = false) {
    std::thread later([&] {
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
      act();
    });
    const int64_t start = Ms();
    asleep ? waiter.Sleep(line, timeout_ms) : waiter.Wait(line, timeout_ms);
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

// Input or a loss that a call other than the loop's own look took in (a
// carrier look, a byte look that found the caller gone) must still end the
// next wait at once, and only that one.
TEST_F(PollWaiterTest, NewsTakenInBeyondTheLoopsLookEndsTheNextWait) {
  using Open = std::unique_ptr<Line> (*)(int, Error&);
  struct Case {
    const char* name;
    Open open;
    bool hang_up;  // else the caller sends a byte
    std::function<void(Line&)> look;
  };
  const Case cases[] = {
      {"fd, byte taken by a carrier look", OpenFdLine, false, [](Line& l) { l.CarrierDetect(); }},
      {"telnet, byte taken by a carrier look", OpenTelnetFd, false, [](Line& l) { l.CarrierDetect(); }},
      {"telnet, byte taken by a send", OpenTelnetFd, false, [](Line& l) { l.Send("x"); }},
      {"fd, loss found by a byte look", OpenFdLine, true, [](Line& l) { l.ByteWaiting(); }},
      {"telnet, loss found by a byte look", OpenTelnetFd, true, [](Line& l) { l.ByteWaiting(); }},
  };
  TerminalKeyboard keyboard(-1);
  PollWaiter waiter(keyboard);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    int sv[2];
    ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, sv), 0);
    Error error;
    std::unique_ptr<Line> line = c.open(sv[0], error);
    ASSERT_NE(line, nullptr) << error.Message();
    EXPECT_FALSE(line->ByteWaiting());
    if (c.hang_up) {
      close(sv[1]);
      sv[1] = -1;
    } else {
      ASSERT_EQ(write(sv[1], "b", 1), 1);
    }
    pollfd p{sv[0], POLLIN, 0};
    ASSERT_EQ(poll(&p, 1, 2000), 1);
    c.look(*line);
    EXPECT_LT(TimeWait(waiter, line.get(), 5000, [] {}), 1000);
    if (c.hang_up) {
      EXPECT_FALSE(line->CarrierDetect());
    } else {
      EXPECT_EQ(line->ReadByte(), 'b');
    }
    EXPECT_GE(TimeWait(waiter, line.get(), 200, [] {}), 190);  // news once, no spin
    line->Close();
    if (sv[1] >= 0) close(sv[1]);
  }
}

// A caller who hangs up while the loop sleeps (a prompt waits up to a
// minute) is news at once on every kind of line; the lost line then makes
// no later wait spin.
// A sleep is a wait that what the caller sends does not end; hanging up
// ends either at once.
TEST_F(PollWaiterTest, HangUpDuringALongWaitOrSleepEndsItAtOnce) {
  using Open = std::unique_ptr<Line> (*)(int, Error&);
  struct Case {
    const char* name;
    Open open;
    bool pty;  // else a socket pair; the far end closes either way
  };
  const Case cases[] = {
      {"socket", OpenFdLine, false},
      {"telnet socket", OpenTelnetFd, false},
      {"terminal", OpenFdLine, true},
  };
  TerminalKeyboard keyboard(-1);
  PollWaiter waiter(keyboard);
  for (const Case& c : cases) {
    for (const bool asleep : {false, true}) {
      SCOPED_TRACE(std::string(c.name) + (asleep ? " asleep" : " waiting"));
      int near = -1, far = -1;
      if (c.pty) {
        ASSERT_EQ(openpty(&far, &near, nullptr, nullptr, nullptr), 0);
      } else {
        int sv[2];
        ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, sv), 0);
        near = sv[0];
        far = sv[1];
      }
      Error error;
      std::unique_ptr<Line> line = c.open(near, error);
      ASSERT_NE(line, nullptr) << error.Message();
      ASSERT_TRUE(line->CarrierDetect());
      EXPECT_FALSE(line->ByteWaiting());
      if (asleep) {
        EXPECT_GE(TimeWait(waiter, line.get(), 300, [&] { ASSERT_EQ(write(far, "x", 1), 1); }, true), 290);
        EXPECT_TRUE(line->ByteWaiting());
        EXPECT_EQ(line->ReadByte(), 'x');
      }
      EXPECT_LT(TimeWait(waiter, line.get(), 60000, [&] { close(far); }, asleep), 1000);
      EXPECT_FALSE(line->CarrierDetect());
      EXPECT_GE(TimeWait(waiter, line.get(), 200, [] {}, asleep), 190);
      line->Close();
    }
  }
}

TEST_F(PollWaiterTest, EscapeCompletedByTheWaitEndsIt) {
  TerminalKeyboard keyboard(slave_);
  PollWaiter waiter(keyboard);
  ASSERT_EQ(write(master_, "\x1b", 1), 1);
  std::this_thread::sleep_for(std::chrono::milliseconds(20));
  EXPECT_EQ(keyboard.PeekKey(), 0);  // half a sequence, until its wait runs out
  std::this_thread::sleep_for(std::chrono::milliseconds(keyboard.PendingTimeoutMs() + 20));
  EXPECT_LT(TimeWait(waiter, nullptr, 5000, [] {}), 1000);
  EXPECT_EQ(keyboard.ReadKey(), "\x1b");
}

// In a child process, so that the termination flag and the handlers do not
// outlive the test.
// With a stall the wait is on a line whose caller reads nothing and whose
// socket is full: with the door's last bytes still queued, or with the
// caller's telnet request that the door must answer.
enum class Stall { kNone, kOutput, kTelnetAnswer };
int ChildWait(bool raise_first, Stall stall = Stall::kNone) {
  int ready[2];
  if (pipe(ready) != 0) return -2;
  const pid_t pid = fork();
  if (pid == 0) {
    std::unique_ptr<Line> line;
    int sv[2];
    if (stall != Stall::kNone) {
      Error error;
      if (socketpair(AF_UNIX, SOCK_STREAM, 0, sv) != 0) _exit(98);
      line = stall == Stall::kOutput ? OpenFdLine(sv[0], error) : OpenTelnetFd(sv[0], error);
      if (!line || !line->Flush()) _exit(97);
      const std::string chunk(65536, 'x');
      while (send(sv[0], chunk.data(), chunk.size(), MSG_DONTWAIT) > 0) {
      }
      if (stall == Stall::kOutput) line->Send("queued");
      if (stall == Stall::kTelnetAnswer && write(sv[1], "\xff\xfd\x18", 3) != 3) _exit(96);  // DO TTYPE
    }
    InstallSignalHandlers();
    if (write(ready[1], "r", 1) != 1) _exit(99);
    TerminalKeyboard keyboard(-1);
    PollWaiter waiter(keyboard);
    if (raise_first) raise(SIGTERM);
    try {
      // A wait may end early for news (the caller's request); the next
      // one still ends at the signal.
      for (int i = 0; i < 3; ++i) waiter.Wait(line.get(), 10000);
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

// A SIGHUP that came while the loop was busy, not inside the wait, leaves no
// signal pending to end it: the line still reports it as news.
TEST(PollWaiterSignalTest, HangupTakenBeforeTheWaitEndsIt) {
  const pid_t pid = fork();
  if (pid == 0) {
    int sv[2];
    if (socketpair(AF_UNIX, SOCK_STREAM, 0, sv) != 0) _exit(10);
    Error error;
    auto line = OpenFdLine(sv[0], error);
    if (!line || !line->CarrierDetect()) _exit(11);
    InstallSignalHandlers();
    raise(SIGHUP);
    TerminalKeyboard keyboard(-1);
    PollWaiter waiter(keyboard);
    const int64_t start = Ms();
    waiter.Wait(line.get(), 5000);
    if (Ms() - start > 1000) _exit(12);
    if (line->CarrierDetect()) _exit(13);
    _exit(0);
  }
  int status = 0;
  waitpid(pid, &status, 0);
  EXPECT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0);
}

TEST(PollWaiterSignalTest, TerminationSignalEndsTheWait) {
  const int64_t start = Ms();
  EXPECT_EQ(ChildWait(/*raise_first=*/true), SIGTERM);
  EXPECT_EQ(ChildWait(/*raise_first=*/false), SIGTERM);
  EXPECT_LT(Ms() - start, 5000);
}

// The queue goes out before the wait, where an ending signal still gets in:
// a caller who stopped reading does not hold the door for the stall limit.
TEST(PollWaiterSignalTest, TerminationEndsAWaitWhoseOutputIsStalled) {
  for (const Stall stall : {Stall::kOutput, Stall::kTelnetAnswer}) {
    const int64_t start = Ms();
    EXPECT_EQ(ChildWait(/*raise_first=*/false, stall), SIGTERM);
    EXPECT_LT(Ms() - start, 5000);
  }
}

// SIGPIPE waits at the signal descriptor like every ending signal: the one
// the kernel sends for the door's own write to a closed pipe is dropped
// there (the write failed: a lost carrier), one another process sends ends
// the wait.
TEST(PollWaiterSignalTest, OwnSigpipeIsDroppedAnotherProcessesEndsTheWait) {
  for (const bool from_another : {false, true}) {
    SCOPED_TRACE(from_another ? "sent by another process" : "the door's own");
    int ready[2];
    ASSERT_EQ(pipe(ready), 0);
    const pid_t pid = fork();
    if (pid == 0) {
      InstallSignalHandlers();
      int sv[2], out[2];
      if (socketpair(AF_UNIX, SOCK_STREAM, 0, sv) != 0 || pipe(out) != 0) _exit(90);
      close(out[0]);
      FdLine line(sv[0], out[1], /*owned=*/false);
      line.Send("to nobody");
      if (line.Flush() || line.CarrierKnown()) _exit(91);
      if (write(ready[1], "r", 1) != 1) _exit(92);
      TerminalKeyboard keyboard(-1);
      PollWaiter waiter(keyboard);
      try {
        waiter.Wait(nullptr, from_another ? 5000 : 300);
      } catch (const Terminated& t) {
        _exit(t.signal);
      }
      _exit(0);
    }
    char c;
    ASSERT_EQ(read(ready[0], &c, 1), 1);
    close(ready[0]);
    close(ready[1]);
    if (from_another) kill(pid, SIGPIPE);
    int status = 0;
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    ASSERT_TRUE(WIFEXITED(status)) << "ended by signal " << WTERMSIG(status);
    EXPECT_EQ(WEXITSTATUS(status), from_another ? SIGPIPE : 0);
  }
}

}  // namespace
}  // namespace tapdek
