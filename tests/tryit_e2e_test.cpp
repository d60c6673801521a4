// The try-it command run as a sysop runs it: callers telnet in, each gets a
// door of their own, and the command stops cleanly when told.

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cerrno>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "door/keyboard_scene.h"
#include "platform/fakes/scratch_folder.h"
#include "platform/posix/process.h"
#include "testing/harness.h"
#include "testing/telnet_caller.h"

namespace tapdek {
namespace {

namespace fs = std::filesystem;
using e2e::TelnetCaller;

// tapdek-tryit on a free port, its output read through a pipe.
class TryItTest : public ::testing::Test {
 protected:
  void SetUp() override {
    int out[2];
    ASSERT_EQ(pipe2(out, O_CLOEXEC), 0);
    ProcessOptions tryit;
    tryit.program = TAPDEK_BINARY_DIR "/tapdek-tryit";
    tryit.argv = {"tapdek-tryit", "0"};
    for (const std::string& a : ExtraArgs()) tryit.argv.push_back(a);
    // TAPDEK_LINE must not reach the doors.
    tryit.environment =
        ChangedEnvironment([](std::string_view) { return false; }, {{"TMPDIR", tmp_}, {"TAPDEK_LINE", "stdio"}});
    const int devnull = open("/dev/null", O_RDONLY | O_CLOEXEC);
    tryit.fds = {{devnull, 0}, {out[1], 1}, {2, 2}};
    std::string error;
    pid_ = StartProcess(tryit, error);
    close(devnull);
    ASSERT_GT(pid_, 0) << error;
    close(out[1]);
    out_ = out[0];
    ASSERT_TRUE(WaitForOutput(std::regex("listening on 127\\.0\\.0\\.1:([0-9]+)"), 5000)) << output_;
    std::smatch m;
    std::regex_search(output_, m, std::regex("listening on 127\\.0\\.0\\.1:([0-9]+)"));
    port_ = std::stoi(m[1]);
  }

  // What the command is given after its port.
  virtual std::vector<std::string> ExtraArgs() const { return {}; }

  void TearDown() override {
    if (pid_ > 0) ReapWithin(pid_, 0);
    if (out_ >= 0) close(out_);
  }

  bool WaitForOutput(const std::regex& re, int timeout_ms) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeout_ms);
    while (!std::regex_search(output_, re)) {
      const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                            deadline - std::chrono::steady_clock::now())
                            .count();
      if (left <= 0) return false;
      pollfd p{out_, POLLIN, 0};
      if (poll(&p, 1, static_cast<int>(left)) <= 0) continue;
      char buf[1024];
      const ssize_t n = read(out_, buf, sizeof buf);
      if (n <= 0) return std::regex_search(output_, re);
      output_.append(buf, static_cast<size_t>(n));
    }
    return true;
  }

  // Sends the stop signal; the exit code, or -1 when it did not stop in time.
  int StopTryIt(int timeout_ms) {
    kill(pid_, SIGTERM);
    WaitForOutput(std::regex("stopped\n"), timeout_ms);
    for (int waited = 0; waited < timeout_ms; waited += 50) {
      int status = 0;
      if (ReapProcess(pid_, false, &status)) {
        pid_ = -1;
        return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
      }
      usleep(50'000);
    }
    return -1;
  }

  bool TempIsEmpty() const { return fs::is_empty(tmp_); }

  // Clock ticks of CPU the command has used (user and system).
  long CpuTicks() const {
    std::ifstream stat("/proc/" + std::to_string(pid_) + "/stat");
    std::string text((std::istreambuf_iterator<char>(stat)), std::istreambuf_iterator<char>());
    std::istringstream fields(text.substr(text.rfind(')') + 2));
    std::string skip;
    for (int i = 3; i < 14; ++i) fields >> skip;
    long user = 0, system = 0;
    fields >> user >> system;
    return user + system;
  }

  // Lowers the running command's descriptor limit to its lowest free
  // descriptor, the one a new call would take.
  bool UseUpDescriptors() {
    std::set<int> open;
    for (const auto& entry : fs::directory_iterator("/proc/" + std::to_string(pid_) + "/fd"))
      open.insert(std::stoi(entry.path().filename().string()));
    rlim_t lowest_free = 0;
    while (open.count(static_cast<int>(lowest_free))) ++lowest_free;
    const rlimit limit{lowest_free, lowest_free};
    return prlimit(pid_, RLIMIT_NOFILE, &limit, nullptr) == 0;
  }

  ScratchFolder scratch_{"tapdek-tryit-test"};
  const std::string tmp_ = scratch_.path();
  pid_t pid_ = -1;
  int out_ = -1;
  int port_ = 0;
  std::string output_;
};

TEST_F(TryItTest, TwoCallersAtOnceEachGetADoorOnTheirOwnNode) {
  TelnetCaller rip = TelnetCaller::Connect(port_);
  ASSERT_GE(rip.fd(), 0);
  ASSERT_TRUE(WaitForOutput(std::regex("call 1 from 127\\.0\\.0\\.1:[0-9]+ on node 1: door started"), 5000))
      << output_;
  TelnetCaller plain = TelnetCaller::Connect(port_);
  ASSERT_GE(plain.fd(), 0);
  ASSERT_TRUE(WaitForOutput(std::regex("call 2 from 127\\.0\\.0\\.1:[0-9]+ on node 2: door started"), 5000))
      << output_;

  ASSERT_TRUE(rip.WaitFor(kRipQuery, 10'000)) << rip.data();
  ASSERT_TRUE(plain.WaitFor(kRipQuery, 10'000)) << plain.data();
  EXPECT_FALSE(TempIsEmpty());  // each call's folder exists while it runs
  ASSERT_TRUE(rip.Send("RIPSCRIP015410"));
  // The plain caller does not answer and is handed back after the query.
  EXPECT_TRUE(rip.WaitClosed(20'000));
  EXPECT_TRUE(plain.WaitClosed(20'000));

  // The door asked the client for binary mode and to leave echo to it.
  EXPECT_NE(rip.negotiation().find("WILL 0, DO 0, WILL 1, WILL 3, DO 3"), std::string::npos)
      << rip.negotiation();
  EXPECT_NE(rip.data().find(e2e::Lines(KeyboardScene())), std::string::npos) << rip.data();
  EXPECT_EQ(plain.data().find(KeyboardScene()[0]), std::string::npos) << plain.data();

  EXPECT_TRUE(WaitForOutput(std::regex("call 1 on node 1 ended: exit code 0"), 5000)) << output_;
  EXPECT_TRUE(WaitForOutput(std::regex("call 2 on node 2 ended: exit code 0"), 5000)) << output_;
  EXPECT_TRUE(TempIsEmpty());

  // A freed node is given to the next caller.
  TelnetCaller next = TelnetCaller::Connect(port_);
  EXPECT_TRUE(WaitForOutput(std::regex("call 3 from 127\\.0\\.0\\.1:[0-9]+ on node 1: door started"), 5000))
      << output_;
  EXPECT_TRUE(next.WaitClosed(20'000));
  EXPECT_TRUE(WaitForOutput(std::regex("call 3 on node 1 ended"), 5000)) << output_;

  EXPECT_EQ(StopTryIt(5000), 0);
  EXPECT_TRUE(TempIsEmpty());
}

TEST_F(TryItTest, StopEndsRunningDoorsAndLeavesNoFolder) {
  TelnetCaller caller = TelnetCaller::Connect(port_);
  ASSERT_TRUE(caller.WaitFor(kRipQuery, 10'000)) << caller.data();
  EXPECT_EQ(StopTryIt(8000), 0) << output_;
  EXPECT_TRUE(caller.WaitClosed(2000));
  EXPECT_NE(output_.find("stopping: ending 1 running door(s)"), std::string::npos) << output_;
  EXPECT_TRUE(TempIsEmpty());
  // The port is closed.
  EXPECT_LT(TelnetCaller::Connect(port_).fd(), 0);
}

// A door that holds its node for a while: it greets the caller on the
// socket DOOR32.SYS names, then sleeps.
class TryItBurstTest : public TryItTest {
 protected:
  void SetUp() override {
    char tmpl[] = "/tmp/tapdek-burst-door-XXXXXX";
    ASSERT_NE(mkdtemp(tmpl), nullptr);
    stub_dir_ = tmpl;
    const fs::path door = stub_dir_ / "door";
    std::ofstream(door) << "#!/bin/bash\n"
                           "h=$(sed -n 2p DOOR32.SYS | tr -d '\\r')\n"
                           "printf 'served on node %s\\r\\n' \"$1\" >&\"$h\"\n"
                           "sleep 5\n";
    fs::permissions(door, fs::perms::owner_all);
    TryItTest::SetUp();
  }
  void TearDown() override {
    TryItTest::TearDown();
    fs::remove_all(stub_dir_);
  }
  std::vector<std::string> ExtraArgs() const override { return {"--door", (stub_dir_ / "door").string()}; }
  fs::path stub_dir_;
};

// A burst of a hundred callers while every door holds its node: the 99
// nodes fill and the hundredth caller waits in the queue for the first node
// to come free; none is turned away or left unanswered.
TEST_F(TryItBurstTest, EveryCallerOfABurstOfAHundredIsServed) {
  constexpr int kCallers = 100;
  // All at once, as a burst comes. A caller the listen queue has no room
  // for loses the first try to connect, and the client's next comes a
  // second or three later, when its patience may be gone: every one must be
  // let in at once, served or not yet.
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  addr.sin_port = htons(static_cast<uint16_t>(port_));
  std::vector<pollfd> connecting;
  for (int i = 0; i < kCallers; ++i) {
    const int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    ASSERT_GE(fd, 0);
    const int r = connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr);
    ASSERT_TRUE(r == 0 || errno == EINPROGRESS);
    connecting.push_back({fd, POLLOUT, 0});
  }
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(900);
  size_t in = 0;
  while (in < connecting.size() && std::chrono::steady_clock::now() < deadline) {
    poll(connecting.data(), connecting.size(), 50);
    in = 0;
    for (pollfd& p : connecting) in += (p.revents & POLLOUT) != 0;
  }
  EXPECT_EQ(in, connecting.size()) << "callers kept out of a full listen queue";
  std::vector<TelnetCaller> callers;
  callers.reserve(kCallers);
  for (const pollfd& p : connecting) {
    fcntl(p.fd, F_SETFL, fcntl(p.fd, F_GETFL) & ~O_NONBLOCK);
    callers.emplace_back(p.fd);
  }
  int served = 0;
  for (TelnetCaller& caller : callers) {
    ASSERT_GE(caller.fd(), 0);
    if (caller.WaitFor("served on node ", 30'000)) ++served;
  }
  EXPECT_EQ(served, kCallers) << output_;
  EXPECT_EQ(output_.find("turned away"), std::string::npos) << output_;
  for (TelnetCaller& caller : callers) EXPECT_TRUE(caller.WaitClosed(30'000));
  EXPECT_EQ(StopTryIt(10'000), 0) << output_;
}

// No descriptor free for a call: the queued call keeps the port readable,
// and the command must pause instead of running hot, and still stop when told.
TEST_F(TryItTest, ACallThatCannotBeTakenForWantOfDescriptorsDoesNotSpin) {
  ASSERT_TRUE(UseUpDescriptors());
  TelnetCaller caller = TelnetCaller::Connect(port_);
  ASSERT_GE(caller.fd(), 0);
  usleep(100'000);
  const long before = CpuTicks();
  usleep(1'000'000);
  EXPECT_LT(CpuTicks() - before, sysconf(_SC_CLK_TCK) / 5) << "a second of waiting burnt the CPU";
  EXPECT_EQ(StopTryIt(5000), 0) << output_;
}

// The example menu door behind the try-it command, for the three kinds of
// caller: each gets the menu's screen for its terminal and goes through the
// menu with its keys over telnet.
class MenuDoorTryItTest : public TryItTest {
 protected:
  std::vector<std::string> ExtraArgs() const override { return {"--door", TAPDEK_BINARY_DIR "/menudoor"}; }

  static std::string Screen(const std::string& name) {
    std::ifstream in(TAPDEK_BINARY_DIR "/menudoor-screens/" + name, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }
  // Waits for `text`, then a moment, as a person reads before typing: each
  // of the door's inputs begins by discarding what was typed ahead.
  static void Shown(TelnetCaller& caller, const std::string& text) {
    ASSERT_TRUE(caller.WaitFor(text, 10'000)) << "waiting for " << testing::PrintToString(text) << " in\n"
                                               << testing::PrintToString(caller.data());
    usleep(150'000);
  }
  // As Shown, for `text` arriving after the first `from` bytes.
  static void ShownAfter(TelnetCaller& caller, size_t from, const std::string& text) {
    for (int waited = 0; caller.data().find(text, from) == std::string::npos; waited += 100) {
      ASSERT_LT(waited, 10'000) << "waiting for " << testing::PrintToString(text);
      caller.WaitFor("\x01not sent", 100);
    }
    usleep(150'000);
  }
};

TEST_F(MenuDoorTryItTest, ARipCallerGetsTheRipMenu) {
  TelnetCaller rip = TelnetCaller::Connect(port_);
  Shown(rip, kRipQuery);
  ASSERT_TRUE(rip.Send("RIPSCRIP015410"));
  Shown(rip, Screen("MENU.RIP"));
  Shown(rip, " [N] News");
  // Down and Enter: the bulletins, which exist only as text (and are paged).
  ASSERT_TRUE(rip.Send("\x1b[B"));
  Shown(rip, " [B] Bulletins ");
  ASSERT_TRUE(rip.Send("\r"));
  Shown(rip, "MORE - ");
  ASSERT_TRUE(rip.Send("n"));
  Shown(rip, "Any Key");
  const size_t mark = rip.data().size();
  ASSERT_TRUE(rip.Send("k"));
  ShownAfter(rip, mark, " Goodbye   ");
  ASSERT_TRUE(rip.Send("G"));
  EXPECT_TRUE(rip.WaitClosed(10'000));
  EXPECT_EQ(rip.data().find("\x1b[6n"), std::string::npos) << "a RIPscrip terminal is not asked";
  EXPECT_NE(rip.data().find("Bulletin 20:"), std::string::npos);
  EXPECT_TRUE(WaitForOutput(std::regex("call 1 on node 1 ended: exit code 0"), 5000)) << output_;
}

TEST_F(MenuDoorTryItTest, AnAnsiCallerMovesTheBarWithTheArrowKeys) {
  TelnetCaller ansi = TelnetCaller::Connect(port_);
  Shown(ansi, kRipQuery);
  Shown(ansi, "\x1b[6n");
  ASSERT_TRUE(ansi.Send("\x1b[24;80R"));
  const std::string art = Screen("MENU.ANS");
  Shown(ansi, art.substr(0, art.find('\x1a')));
  Shown(ansi, " [N] News");
  // Down in two reads, then Up with a telnet command inside it, which the
  // telnet layer takes out before the keys are read.
  ASSERT_TRUE(ansi.Send("\x1b"));
  ASSERT_TRUE(ansi.Send("[B"));
  Shown(ansi, " [B] Bulletins ");
  const size_t moved = ansi.data().size();
  ASSERT_TRUE(ansi.SendRaw("\x1b[\xff\xf1" "A"));
  ShownAfter(ansi, moved, "\x1b[8;30H [N] News ");
  ASSERT_TRUE(ansi.Send("\r"));
  const std::string news = Screen("NEWS.ANS");
  Shown(ansi, news.substr(0, news.find('\x1a')));
  EXPECT_EQ(ansi.data().find("SAUCE00"), std::string::npos);
  Shown(ansi, "Any Key");
  const size_t paused = ansi.data().size();
  ASSERT_TRUE(ansi.Send("k"));
  ShownAfter(ansi, paused, " Goodbye   ");
  ASSERT_TRUE(ansi.Send("\x1b[F\r"));  // End, Enter
  EXPECT_TRUE(ansi.WaitClosed(10'000));
  EXPECT_TRUE(WaitForOutput(std::regex("call 1 on node 1 ended: exit code 0"), 5000)) << output_;
}

TEST_F(MenuDoorTryItTest, APlainCallerGetsTextAndTheHotKeys) {
  TelnetCaller plain = TelnetCaller::Connect(port_);
  Shown(plain, kRipQuery);
  Shown(plain, "\x1b[6n");  // no answer
  Shown(plain, Screen("MENU.ASC") + "[N] News\r\n[B] Bulletins\r\n[G] Goodbye\r\nYour choice: ");
  ASSERT_TRUE(plain.Send("x"));  // no choice's key
  ASSERT_TRUE(plain.Send("n"));
  Shown(plain, Screen("NEWS.ASC"));
  Shown(plain, "Any Key");
  const size_t mark = plain.data().size();
  ASSERT_TRUE(plain.Send("k"));
  ShownAfter(plain, mark, "Your choice: ");
  ASSERT_TRUE(plain.Send("g"));
  EXPECT_TRUE(plain.WaitClosed(10'000));
  EXPECT_EQ(plain.data().find("\x1b[0;"), std::string::npos) << "no colours for a plain caller";
  EXPECT_TRUE(WaitForOutput(std::regex("call 1 on node 1 ended: exit code 0"), 5000)) << output_;
}

}  // namespace
}  // namespace tapdek
