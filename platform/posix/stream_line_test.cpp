#include "platform/posix/stream_line.h"

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "platform/fakes/read_available.h"
#include "platform/posix/fd_line.h"
#include "platform/posix/poll_waiter.h"
#include "platform/posix/process.h"
#include "platform/posix/signals.h"
#include "platform/posix/terminal_keyboard.h"

namespace tapdek {
namespace {

// Runs `body` in a child so that signal flags and dispositions it changes do
// not reach the other tests; the child's exit code is the result.
int InChild(const std::function<int()>& body) {
  const pid_t pid = fork();
  if (pid == 0) _exit(body());
  int status = 0;
  waitpid(pid, &status, 0);
  if (WIFSIGNALED(status)) return 128 + WTERMSIG(status);
  return WEXITSTATUS(status);
}

class SocketLineTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM, 0, sv_), 0);
    Error error;
    line_ = OpenFdLine(sv_[0], error);
    ASSERT_NE(line_, nullptr) << error.Message();
  }
  void TearDown() override {
    if (line_) line_->Close();
    if (sv_[1] >= 0) close(sv_[1]);
  }
  void ClosePeer() {
    close(sv_[1]);
    sv_[1] = -1;
  }

  int sv_[2] = {-1, -1};
  std::unique_ptr<Line> line_;
};

TEST_F(SocketLineTest, SendsAndReceivesBytes) {
  EXPECT_EQ(line_->PollFd(), sv_[0]);
  EXPECT_TRUE(line_->CarrierDetect());
  EXPECT_FALSE(line_->ByteWaiting());
  EXPECT_EQ(line_->ReadByte(), -1);
  EXPECT_TRUE(line_->Send(std::string("hi\0\xff", 4)));
  EXPECT_TRUE(line_->Flush());
  EXPECT_EQ(ReadAvailable(sv_[1]), std::string("hi\0\xff", 4));
  ASSERT_EQ(write(sv_[1], "a\xff", 2), 2);
  EXPECT_TRUE(line_->ByteWaiting());
  EXPECT_EQ(line_->ReadByte(), 'a');
  EXPECT_EQ(line_->ReadByte(), 0xff);
  EXPECT_EQ(line_->ReadByte(), -1);
  ASSERT_EQ(write(sv_[1], "xyz", 3), 3);
  line_->PurgeInput();
  EXPECT_FALSE(line_->ByteWaiting());
}

TEST_F(SocketLineTest, PeerCloseLosesCarrierButKeepsWhatArrived) {
  ASSERT_EQ(write(sv_[1], "q", 1), 1);
  ClosePeer();
  EXPECT_FALSE(line_->CarrierDetect());
  EXPECT_EQ(line_->PollFd(), -1);  // the waiter must not spin on it
  EXPECT_EQ(line_->ReadByte(), 'q');
  EXPECT_FALSE(line_->Send("lost"));
  EXPECT_TRUE(line_->OutputEmpty());
}

// Sends are queued, as in a FOSSIL's transmit buffer, and reach the kernel
// only when the door is about to wait or read, asks whether its output is
// out, closes the line, or has queued more than a screenful.
TEST_F(SocketLineTest, SendsGoOutTogetherBeforeTheDoorWaitsOrReads) {
  const auto arrived = [this] {
    std::string out;
    char buf[8192];
    for (ssize_t n; (n = recv(sv_[1], buf, sizeof buf, MSG_DONTWAIT)) > 0;) out.append(buf, static_cast<size_t>(n));
    return out;
  };
  const std::string big(FdLine::kSendQueue, 'x');
  const struct {
    const char* what;
    std::function<void(Line&)> then;
  } cases[] = {
      {"a wait", [](Line& l) {
         TerminalKeyboard keyboard(-1);
         PollWaiter(keyboard).Wait(&l, 0);
       }},
      {"a look for input", [](Line& l) { l.ByteWaiting(); }},
      {"a read", [](Line& l) { l.ReadByte(); }},
      {"a question on the output", [](Line& l) { l.OutputEmpty(); }},
      {"a flush", [](Line& l) { EXPECT_TRUE(l.Flush()); }},
      {"a queue past its cap", [&big](Line& l) { EXPECT_TRUE(l.Send(big)); }},
  };
  for (const auto& c : cases) {
    EXPECT_TRUE(line_->Send("ab"));
    EXPECT_TRUE(line_->CarrierDetect());  // a look sends nothing
    EXPECT_TRUE(line_->Send("c"));
    EXPECT_EQ(arrived(), "") << c.what;
    c.then(*line_);
    const std::string want = std::string("abc") + (c.what == cases[5].what ? big : "");
    EXPECT_EQ(arrived(), want) << c.what;
  }
  // A purge of the input leaves the output queued: the query after it goes
  // out with what came before.
  EXPECT_TRUE(line_->Send("q"));
  line_->PurgeInput();
  EXPECT_EQ(arrived(), "");
  EXPECT_TRUE(line_->Flush());
  EXPECT_EQ(arrived(), "q");
  EXPECT_TRUE(line_->Send("end"));
  line_->Close();
  EXPECT_EQ(arrived(), "end");
}

TEST_F(SocketLineTest, WriteRefusedByPeerIsALostCarrierNotASignal) {
  // No handlers are installed here: SIGPIPE would end the test program.
  ASSERT_EQ(shutdown(sv_[1], SHUT_RD), 0);
  EXPECT_TRUE(line_->CarrierDetect());
  line_->Send("refused");
  EXPECT_FALSE(line_->Flush());
  EXPECT_FALSE(line_->CarrierDetect());
}

TEST_F(SocketLineTest, OutputEmptyFollowsWhatThePeerHasNotRead) {
  EXPECT_TRUE(line_->OutputEmpty());
  ASSERT_TRUE(line_->Send("hello"));
  EXPECT_FALSE(line_->OutputEmpty());
  EXPECT_EQ(ReadAvailable(sv_[1]), "hello");
  EXPECT_TRUE(line_->OutputEmpty());
}

TEST_F(SocketLineTest, FloodIsCappedAndAbsorbedSoWaitsDoNotSpin) {
  const std::string flood(FdLine::kInputCap + 20'000, 'f');
  size_t written = 0;
  fcntl(sv_[1], F_SETFL, O_NONBLOCK);
  while (written < flood.size()) {
    const ssize_t n = write(sv_[1], flood.data() + written, flood.size() - written);
    ASSERT_GT(n, 0) << "socket buffer too small for the test";
    written += static_cast<size_t>(n);
  }
  line_->Absorb();
  pollfd p{line_->PollFd(), POLLIN, 0};
  EXPECT_EQ(poll(&p, 1, 0), 0);
  size_t got = 0;
  while (line_->ReadByte() >= 0) ++got;
  EXPECT_EQ(got, FdLine::kInputCap);
  EXPECT_TRUE(line_->CarrierDetect());
}

TEST_F(SocketLineTest, TheDescriptorIsNotPassedToProgramsTheDoorStarts) {
  EXPECT_EQ(fcntl(sv_[0], F_GETFD) & FD_CLOEXEC, FD_CLOEXEC);
}

TEST_F(SocketLineTest, CloseReleasesTheDescriptorOnce) {
  const int fd = sv_[0];
  line_->Close();
  EXPECT_EQ(fcntl(fd, F_GETFD), -1);
  EXPECT_EQ(line_->PollFd(), -1);
  EXPECT_FALSE(line_->CarrierDetect());
  EXPECT_FALSE(line_->Send("x"));
  line_->Close();
}

TEST(StreamLineSignals, HangupSignalLosesCarrierWithoutKillingTheDoor) {
  EXPECT_EQ(InChild([] {
              int sv[2];
              if (socketpair(AF_UNIX, SOCK_STREAM, 0, sv) != 0) return 10;
              Error error;
              auto line = OpenFdLine(sv[0], error);
              if (!line || !line->CarrierDetect()) return 11;
              InstallSignalHandlers();
              raise(SIGHUP);
              if (line->CarrierDetect()) return 12;
              if (line->Send("x")) return 13;
              return 0;
            }),
            0);
}

TEST(StreamLineSignals, StdioWriteToClosedPipeIsALostCarrier) {
  EXPECT_EQ(InChild([] {
              // The SIGPIPE the write raises does not end the door: the
              // write fails, and that is the lost carrier.
              InstallSignalHandlers();
              int sv[2], pipe_fds[2];
              if (socketpair(AF_UNIX, SOCK_STREAM, 0, sv) != 0 || pipe(pipe_fds) != 0) return 21;
              close(pipe_fds[0]);
              dup2(sv[0], 0);
              dup2(pipe_fds[1], 1);
              Error error;
              auto line = OpenStdioLine(error);
              if (!line || !line->CarrierDetect()) return 22;
              line->Send("bytes for nobody");
              if (line->Flush()) return 23;
              if (line->CarrierDetect()) return 24;
              line->Close();
              if (fcntl(0, F_GETFD) == -1 || fcntl(1, F_GETFD) == -1) return 25;  // stdio stays open
              return 0;
            }),
            0);
}

TEST(StreamLineSignals, StdioOnOneTerminalIsRawAndPutBack) {
  EXPECT_EQ(InChild([] {
              int master, slave;
              if (openpty(&master, &slave, nullptr, nullptr, nullptr) != 0) return 30;
              termios cooked{};
              tcgetattr(slave, &cooked);
              dup2(slave, 0);
              dup2(slave, 1);
              Error error;
              auto line = OpenStdioLine(error);
              if (!line) return 31;
              termios t{};
              tcgetattr(0, &t);
              if (t.c_lflag & (ECHO | ICANON | ISIG)) return 32;
              if (t.c_oflag & OPOST) return 33;
              if (!line->Send("a\n")) return 34;
              line->Close();
              tcgetattr(0, &t);
              if (t.c_lflag != cooked.c_lflag || t.c_oflag != cooked.c_oflag || t.c_iflag != cooked.c_iflag)
                return 35;
              if (ReadAvailable(master) != "a\n") return 36;
              return 0;
            }),
            0);
}

// SIGTERM while the caller has stopped reading: the send gives up at once
// instead of sitting out the stall time, so the door ends promptly.
TEST(StreamLineSignals, TerminationEndsASendToAStalledCaller) {
  int ready[2];
  ASSERT_EQ(pipe(ready), 0);
  const pid_t pid = fork();
  if (pid == 0) {
    int sv[2];
    if (socketpair(AF_UNIX, SOCK_STREAM, 0, sv) != 0) _exit(40);
    Error error;
    auto line = OpenFdLine(sv[0], error);
    if (!line) _exit(41);
    InstallSignalHandlers();
    if (write(ready[1], "r", 1) != 1) _exit(42);
    const std::string lots(8 << 20, 'x');  // far more than the socket holds
    if (line->Send(lots)) _exit(43);
    // Cut short, the stream stops whole: nothing after the cut goes out.
    if (line->Send("more") || line->Flush()) _exit(44);
    _exit(0);
  }
  char c;
  ASSERT_EQ(read(ready[0], &c, 1), 1);
  close(ready[0]);
  close(ready[1]);
  usleep(200'000);  // into the stalled send
  kill(pid, SIGTERM);
  int status = 0;
  if (!ReapWithin(pid, 5000, &status)) {
    ADD_FAILURE() << "the send still waited 5 s after SIGTERM";
    return;
  }
  EXPECT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0);
}

// A caller who takes nothing for the stall time is given up as one who
// stopped reading; one who hangs up is not.
TEST(StreamLineStall, AStalledSendGivesTheCallerUpAsStoppedReading) {
  for (const bool hang_up : {false, true}) {
    int sv[2];
    ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM, 0, sv), 0);
    FdLine line(sv[0], sv[0], /*owned=*/true);
    line.SetSendStallMs(200);
    if (hang_up) close(sv[1]);
    EXPECT_FALSE(line.Send(std::string(8 << 20, 'x')) && line.Flush());
    EXPECT_FALSE(line.CarrierDetect());
    EXPECT_EQ(line.StoppedReading(), !hang_up) << (hang_up ? "hung up" : "stalled");
    line.Close();
    if (!hang_up) close(sv[1]);
  }
}

TEST(StreamLineErrors, DescriptorThatIsNotOpen) {
  Error error;
  EXPECT_EQ(OpenFdLine(987, error), nullptr);
  EXPECT_EQ(error.Message(), "COM line fd:987: Bad file descriptor");
  EXPECT_EQ(error.kind, ErrorKind::kNotOpen);
  EXPECT_EQ(OpenFdLine(-1, error), nullptr);
  EXPECT_EQ(error.Message(), "COM line fd:-1: Bad file descriptor");
}

class PtyLineTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(openpty(&master_, &slave_, nullptr, nullptr, nullptr), 0);
    ASSERT_EQ(tcgetattr(slave_, &cooked_), 0);
    ASSERT_TRUE(cooked_.c_lflag & ICANON);
  }
  void TearDown() override {
    if (master_ >= 0) close(master_);
    close(slave_);
  }

  int master_ = -1, slave_ = -1;
  termios cooked_{};
};

TEST_F(PtyLineTest, TerminalIsRawWhileOpenAndPutBackOnClose) {
  Error error;
  auto line = OpenFdLine(dup(slave_), error);
  ASSERT_NE(line, nullptr) << error.Message();
  termios t{};
  ASSERT_EQ(tcgetattr(slave_, &t), 0);
  EXPECT_EQ(t.c_lflag & (ECHO | ICANON | ISIG | IEXTEN), 0u);
  EXPECT_EQ(t.c_oflag & OPOST, 0u);
  EXPECT_EQ(t.c_iflag & (ICRNL | IXON), 0u);
  EXPECT_EQ(t.c_cflag & CSIZE, static_cast<tcflag_t>(CS8));
  EXPECT_EQ(t.c_cc[VMIN], 0);

  ASSERT_EQ(write(master_, "a\r\x03", 3), 3);  // no line editing, CR kept, Ctrl-C a byte
  for (int i = 0; i < 50 && !line->ByteWaiting(); ++i) usleep(2000);
  EXPECT_EQ(line->ReadByte(), 'a');
  EXPECT_EQ(line->ReadByte(), '\r');
  EXPECT_EQ(line->ReadByte(), 3);
  const int found_flags = fcntl(slave_, F_GETFL);
  ASSERT_EQ(found_flags & O_NONBLOCK, 0);
  ASSERT_TRUE(line->Send("x\n"));
  ASSERT_TRUE(line->Send("y"));
  ASSERT_TRUE(line->Flush());
  EXPECT_EQ(ReadAvailable(master_), "x\ny");  // no echo, no CR added
  // Non-blocking from the first write on (the description is shared with
  // slave_), and put back with the modes.
  EXPECT_NE(fcntl(slave_, F_GETFL) & O_NONBLOCK, 0);

  line->Close();
  EXPECT_EQ(fcntl(slave_, F_GETFL), found_flags);
  ASSERT_EQ(tcgetattr(slave_, &t), 0);
  EXPECT_EQ(t.c_lflag, cooked_.c_lflag);
  EXPECT_EQ(t.c_iflag, cooked_.c_iflag);
  EXPECT_EQ(t.c_oflag, cooked_.c_oflag);
  EXPECT_EQ(t.c_cflag, cooked_.c_cflag);
}

TEST_F(PtyLineTest, MasterGoneIsALostCarrier) {
  Error error;
  auto line = OpenFdLine(dup(slave_), error);
  ASSERT_NE(line, nullptr) << error.Message();
  EXPECT_TRUE(line->CarrierDetect());
  close(master_);
  master_ = -1;
  EXPECT_FALSE(line->CarrierDetect());
  EXPECT_FALSE(line->Send("x"));
}

}  // namespace
}  // namespace tapdek
