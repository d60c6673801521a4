// The door started each way a Linux BBS starts a door, with the drop file
// that BBS writes: the RIPscrip caller gets the whole keyboard and the door
// ends cleanly.

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <pty.h>
#include <sys/socket.h>
#include <termios.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "door/keyboard_scene.h"
#include "platform/fakes/loopback.h"
#include "testing/harness.h"
#include "testing/telnet_caller.h"

namespace tapdek {
namespace {

using e2e::DoorOptions;
using e2e::DoorProcess;
using e2e::SetupDir;
using e2e::SysopScreen;
using e2e::TelnetCaller;

constexpr char kReply[] = "RIPSCRIP015410";
constexpr int kRunMs = 20'000;

// Answers the query as a RIPscrip terminal and reads until the door hangs up.
void PlayRipCaller(TelnetCaller& caller, DoorProcess& door) {
  ASSERT_TRUE(caller.WaitFor(kRipQuery, 10'000)) << caller.data() << door.stderr_text();
  ASSERT_TRUE(caller.Send(kReply));
  EXPECT_TRUE(caller.WaitFor(e2e::Lines(KeyboardScene()), 10'000)) << caller.data();
}

void ExpectCleanEnd(DoorProcess& door) {
  ASSERT_TRUE(door.WaitExit(kRunMs)) << door.stderr_text();
  EXPECT_EQ(door.exit_code(), 0) << door.stderr_text();
  EXPECT_EQ(door.stderr_text(), "");
}

class StartWaysTest : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(sysop_.ok()); }

  SetupDir dir_;
  SysopScreen sysop_;
  DoorProcess door_;
};

// Synchronet, Mystic and ENiGMA's stdio doors: the caller is the door's
// standard input and output, a pseudo-terminal in its normal mode that is
// also the door's controlling terminal. Synchronet's DOOR32.SYS says local.
class StdioOnPtyTest : public StartWaysTest {
 protected:
  // Runs the door as such a BBS does; what the caller received.
  std::string RunOnPty(const std::vector<std::pair<std::string, std::string>>& env = {}) {
    dir_.WriteStandard("door32.sys", e2e::Door32File(0, -1, "\n"));
    int master = -1, slave = -1;
    EXPECT_EQ(openpty(&master, &slave, nullptr, nullptr, nullptr), 0);
    termios before{};
    EXPECT_EQ(tcgetattr(slave, &before), 0);
    EXPECT_TRUE(before.c_lflag & ECHO);
    const int flags_before = fcntl(slave, F_GETFL);
    TelnetCaller caller(master, /*telnet=*/false);

    DoorOptions opt;
    opt.args = {"1"};
    opt.cwd = dir_.path();
    opt.env = {{"TAPDEK_LINE", "stdio"}};
    opt.env.insert(opt.env.end(), env.begin(), env.end());
    opt.fds = {{slave, 0}, {slave, 1}};
    opt.controlling_tty = slave;
    EXPECT_TRUE(door_.Start(opt)) << door_.error();

    EXPECT_TRUE(caller.WaitFor(kRipQuery, 10'000)) << caller.data() << door_.stderr_text();
    termios during{};
    EXPECT_EQ(tcgetattr(slave, &during), 0);
    EXPECT_FALSE(during.c_lflag & (ECHO | ICANON | ISIG));
    EXPECT_FALSE(during.c_oflag & OPOST);
    EXPECT_TRUE(caller.Send(kReply));
    // No output translation: the scene's CR LF arrive as sent.
    EXPECT_TRUE(caller.WaitFor(e2e::Lines(KeyboardScene()), 10'000)) << caller.data();
    ExpectCleanEnd(door_);

    termios after{};
    EXPECT_EQ(tcgetattr(slave, &after), 0);
    EXPECT_EQ(after.c_lflag, before.c_lflag);
    EXPECT_EQ(after.c_iflag, before.c_iflag);
    EXPECT_EQ(after.c_oflag, before.c_oflag);
    EXPECT_EQ(fcntl(slave, F_GETFL), flags_before);  // the BBS's description, blocking again
    close(slave);
    return caller.data();
  }
};

TEST_F(StdioOnPtyTest, RawDuringTheCallAndPutBackAfter) { RunOnPty(); }

// The caller's pseudo-terminal is also the door's /dev/tty, so the console
// must not open it as the sysop's screen. fstat() of an opened /dev/tty names
// /dev/tty itself (5,0), never the terminal behind it; the console therefore
// asks the line for its session instead.
TEST_F(StdioOnPtyTest, CallerDoesNotGetTheSysopScreen) {
  const std::string received = RunOnPty();
  EXPECT_EQ(received.find("TAPDEK v3.02"), std::string::npos) << received;
}

// A blank TAPDEK_CONSOLE (an empty line of a BBS's environment template) is
// no setting, and the caller's terminal still gets only the call.
TEST_F(StdioOnPtyTest, BlankConsoleSettingKeepsTheSysopScreenFromTheCaller) {
  const std::string received = RunOnPty({{"TAPDEK_CONSOLE", ""}});
  EXPECT_EQ(received.find("TAPDEK v3.02"), std::string::npos) << received;
}

// Synchronet's socket doors: DOOR32.SYS comm type 2 names the telnet socket.
TEST_F(StartWaysTest, TelnetSocketNamedInDoor32) {
  dir_.WriteStandard("DOOR32.SYS", e2e::Door32File(2, 5));
  auto [door_end, caller_end] = LoopbackPair();
  TelnetCaller caller(caller_end);

  DoorOptions opt;
  opt.args = {"1"};
  opt.cwd = dir_.path();
  opt.env = {{"TAPDEK_CONSOLE", sysop_.slave_path()}};
  opt.fds = {{door_end, 5}};
  ASSERT_TRUE(door_.Start(opt)) << door_.error();
  close(door_end);

  PlayRipCaller(caller, door_);
  EXPECT_TRUE(caller.WaitClosed(kRunMs));
  ExpectCleanEnd(door_);
  // Comm type 2: the BBS speaks telnet with the caller; the door asks nothing.
  EXPECT_EQ(caller.negotiation(), "");
  EXPECT_TRUE(sysop_.WaitForText("Activating Tapdek...", 2000)) << sysop_.Text();
}

// WWIV and Maximus: a raw socket named on the command line, DOOR.SYS.
TEST_F(StartWaysTest, SocketNamedOnTheCommandLine) {
  dir_.WriteStandard("DOOR.SYS");
  int sv[2];
  ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, sv), 0);
  TelnetCaller caller(sv[1], /*telnet=*/false);

  DoorOptions opt;
  opt.args = {"1", "--line=fd:7"};
  opt.cwd = dir_.path();
  opt.env = {{"TAPDEK_CONSOLE", sysop_.slave_path()}};
  opt.fds = {{sv[0], 7}};
  ASSERT_TRUE(door_.Start(opt)) << door_.error();
  close(sv[0]);

  PlayRipCaller(caller, door_);
  EXPECT_TRUE(caller.WaitClosed(kRunMs));
  ExpectCleanEnd(door_);
}

// ENiGMA's socket doors: the BBS listens on a loopback port and the door
// connects back, named by a COM setting or on the command line.
TEST_F(StartWaysTest, LoopbackConnectionBackToTheBbs) {
  int port = 0;
  const int listener = ListenOnLoopback(port);
  ASSERT_GE(listener, 0);
  const std::string line = "tcp:127.0.0.1:" + std::to_string(port);

  struct Way {
    const char* name;
    std::string drop_name, drop;
    std::vector<std::string> args;
    std::vector<std::pair<std::string, std::string>> env;
  };
  const Way ways[] = {
      {"TAPDEK_COM1", "DOOR.SYS", e2e::DoorSysFile("COM1:", "JOE USER", "\n"), {"1"}, {{"TAPDEK_COM1", line}}},
      {"--line", "DOOR32.SYS", e2e::Door32File(0, -1, "\n"), {"1", "--line=" + line}, {}},
  };
  for (const Way& way : ways) {
    SCOPED_TRACE(way.name);
    SetupDir dir;
    dir.WriteStandard(way.drop_name, way.drop);
    DoorProcess door;
    DoorOptions opt;
    opt.args = way.args;
    opt.cwd = dir.path();
    opt.env = way.env;
    opt.env.push_back({"TAPDEK_CONSOLE", sysop_.slave_path()});
    ASSERT_TRUE(door.Start(opt)) << door.error();

    pollfd p{listener, POLLIN, 0};
    ASSERT_EQ(poll(&p, 1, 10'000), 1) << door.stderr_text();
    TelnetCaller bbs(accept4(listener, nullptr, nullptr, SOCK_CLOEXEC), /*telnet=*/false);
    ASSERT_GE(bbs.fd(), 0);
    PlayRipCaller(bbs, door);
    EXPECT_TRUE(bbs.WaitClosed(kRunMs));
    ExpectCleanEnd(door);
  }
  close(listener);
}

// A headless BBS: no controlling terminal, no console setting, the caller
// on standard input and output.
TEST_F(StartWaysTest, HeadlessWithStdioTakenByTheCaller) {
  dir_.WriteStandard("DOOR32.SYS", e2e::Door32File(0, -1));
  int sv[2];
  ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, sv), 0);
  TelnetCaller caller(sv[1], /*telnet=*/false);

  DoorOptions opt;
  opt.args = {"1"};
  opt.cwd = dir_.path();
  opt.env = {{"TAPDEK_LINE", "stdio"}};
  opt.fds = {{sv[0], 0}, {sv[0], 1}};
  ASSERT_TRUE(opt.new_session);
  ASSERT_TRUE(door_.Start(opt)) << door_.error();
  close(sv[0]);

  PlayRipCaller(caller, door_);
  EXPECT_TRUE(caller.WaitClosed(kRunMs));
  ExpectCleanEnd(door_);
  EXPECT_EQ(caller.data().find("TAPDEK v3.02"), std::string::npos);
}

}  // namespace
}  // namespace tapdek
