// The drop file the BBS names on the command line (--dropfile), with the
// files real BBS installs wrote (tests/fixtures/real/) and no node file; and
// Synchronet's socket passthru, on which the BBS speaks telnet itself.

#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <atomic>
#include <fstream>
#include <string>
#include <thread>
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
using e2e::TelnetCaller;

constexpr char kReply[] = "RIPSCRIP015400";
constexpr int kRunMs = 20'000;

std::string RealFixture(const std::string& name) {
  return e2e::ReadFileBytes(e2e::SourceDir() + "/tests/fixtures/real/" + name);
}

std::vector<std::string> LogLines(const std::string& path) {
  std::ifstream in(path);
  std::vector<std::string> lines;
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

void PlayCall(TelnetCaller& caller, DoorProcess& door) {
  ASSERT_TRUE(caller.WaitFor(kRipQuery, 10'000)) << caller.data() << door.stderr_text();
  ASSERT_TRUE(caller.Send(kReply));
  EXPECT_TRUE(caller.WaitFor(e2e::Lines(KeyboardScene()), 10'000)) << caller.data() << door.stderr_text();
  ASSERT_TRUE(door.WaitExit(kRunMs)) << door.stderr_text();
  EXPECT_EQ(door.exit_code(), 0) << door.stderr_text();
  EXPECT_EQ(door.stderr_text(), "");
}

// Each real file, as the BBS names it (%F, %R, {dropFilePath}), with the
// caller's socket named as the BBS gives it (%H); no NODES.CNF. Files that
// carry the BBS's and the sysop's names need no TAPDEK.CFG either; the others
// take a TAPDEK.CFG of those two lines.
TEST(DropFileNamedTest, RealDropFilesMakeACallWithoutANodeFile) {
  struct Way {
    const char* fixture;
    const char* written_as;  // in the BBS's node folder
    bool needs_config;
    const char* caller;
  };
  for (const Way way : {Way{"synchronet-socket-DOOR32.SYS", "DOOR32.SYS", true, "Test Caller"},
                        Way{"synchronet-DOOR.SYS", "DOOR.SYS", true, "Caller"},
                        Way{"wwiv-door.sys", "door.sys", true, "Rip Caller"},
                        Way{"synchronet-DORINFO1.DEF", "DORINFO1.DEF", false, "CALLER"},
                        Way{"wwiv-dorinfo1.def", "dorinfo1.def", false, "RIP CALLER"},
                        Way{"synchronet-TRIBBS.SYS", "TRIBBS.SYS", false, "Caller"},
                        Way{"synchronet-CHAIN.TXT", "CHAIN.TXT", false, "TEST CALLER"}}) {
    SCOPED_TRACE(way.fixture);
    SetupDir dir;
    dir.MakeDir("door");
    if (way.needs_config) dir.Write("door/TAPDEK.CFG", "Test BBS\r\nSam Sysop\r\n");
    const std::string drop = dir.Path(std::string("bbs/node1/") + way.written_as);
    dir.Write(std::string("bbs/node1/") + way.written_as, RealFixture(way.fixture));
    auto [door_end, caller_end] = LoopbackPair();
    TelnetCaller caller(caller_end, /*telnet=*/false);
    DoorProcess door;
    DoorOptions opt;
    opt.args = {"1", "--dropfile=" + drop, "--line=fd:5"};
    opt.cwd = dir.Path("door");
    opt.env = {{"TAPDEK_CONSOLE", "none"}};
    opt.fds = {{door_end, 5}};
    ASSERT_TRUE(door.Start(opt)) << door.error();
    close(door_end);
    PlayCall(caller, door);
    const std::vector<std::string> log = LogLines(dir.Path("door/TAPDEK.LOG"));
    ASSERT_EQ(log.size(), 2u);
    EXPECT_NE(log[0].find(" node 1 start caller \"" + std::string(way.caller)), std::string::npos) << log[0];
    EXPECT_NE(log[0].find(" drop file \"" + drop + " (--dropfile)\""), std::string::npos) << log[0];
  }
}

// The setting does what the option does; a drop file that does not carry
// the names, with no TAPDEK.CFG, ends the start naming the file to write.
TEST(DropFileNamedTest, SettingNamesItTooAndMissingNamesAreSaid) {
  SetupDir dir;
  dir.Write("node1/DOOR32.SYS", RealFixture("synchronet-socket-DOOR32.SYS"));
  auto [door_end, caller_end] = LoopbackPair();
  TelnetCaller caller(caller_end, /*telnet=*/false);
  DoorProcess door;
  DoorOptions opt;
  opt.args = {"1", "--line=fd:5"};
  opt.cwd = dir.path();
  opt.env = {{"TAPDEK_CONSOLE", "none"}, {"TAPDEK_DROPFILE", dir.Path("node1/DOOR32.SYS")}, {"TAPDEK_LOG", "none"}};
  opt.fds = {{door_end, 5}};
  ASSERT_TRUE(door.Start(opt)) << door.error();
  close(door_end);
  ASSERT_TRUE(door.WaitExit(kRunMs));
  EXPECT_EQ(door.exit_code(), 2);
  EXPECT_EQ(door.stderr_text(), "tapdek: TAPDEK.CFG: File not found, and " + dir.Path("node1") +
                                    "/DOOR32.SYS does not carry the BBS's and the sysop's names; write it with the "
                                    "BBS's name on line 1 and the sysop's on line 2\n");
}

// Synchronet's socket I/O: the door gets one end of a loopback pair, and
// Synchronet speaks telnet with the caller on the other side of it: it takes
// the caller's telnet out and doubles each 0xFF the door sends. DOOR32.SYS
// says comm type 2 with the pair's handle (17). The caller must see nothing
// before the door's first output.
TEST(DropFileNamedTest, SynchronetPassthruShowsTheCallerNoStrayByte) {
  SetupDir dir;
  dir.Write("door/TAPDEK.CFG", "Test BBS\r\nSam Sysop\r\n");
  dir.Write("node1/DOOR32.SYS", RealFixture("synchronet-socket-DOOR32.SYS"));
  // Not a structured binding: the stand-in BBS's lambda captures it, which
  // clang (and so clang-tidy) takes only from release 16.
  const std::pair<int, int> door_pair = LoopbackPair();
  const int door_end = door_pair.first, bbs_door_side = door_pair.second;
  int caller_pair[2];
  ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, caller_pair), 0);
  TelnetCaller caller(caller_pair[0]);  // a telnet client, which tells data from protocol
  const int bbs_caller_side = caller_pair[1];

  // The stand-in BBS: caller's telnet decoded toward the door, the door's
  // bytes passed on with 0xFF doubled.
  std::atomic<bool> stop{false};
  std::thread bbs([&] {
    int state = 0;  // 0 data, 1 after IAC, 2 after a verb
    for (;;) {
      pollfd p[2] = {{bbs_caller_side, POLLIN, 0}, {bbs_door_side, POLLIN, 0}};
      if (poll(p, 2, 50) < 0 || stop) break;
      char buf[4096];
      if (p[0].revents & (POLLIN | POLLHUP)) {
        const ssize_t n = read(bbs_caller_side, buf, sizeof buf);
        if (n <= 0) break;
        std::string out;
        for (ssize_t i = 0; i < n; ++i) {
          const unsigned char c = static_cast<unsigned char>(buf[i]);
          if (state == 0) {
            if (c == 0xFF) state = 1;
            else out.push_back(static_cast<char>(c));
          } else if (state == 1) {
            if (c == 0xFF) out.push_back('\xff');
            state = c >= 0xFB && c <= 0xFE ? 2 : 0;
          } else {
            state = 0;
          }
        }
        if (!out.empty() && write(bbs_door_side, out.data(), out.size()) < 0) break;
      }
      if (p[1].revents & (POLLIN | POLLHUP)) {
        const ssize_t n = read(bbs_door_side, buf, sizeof buf);
        if (n <= 0) break;
        std::string out;
        for (ssize_t i = 0; i < n; ++i) {
          out.push_back(buf[i]);
          if (buf[i] == '\xff') out.push_back('\xff');
        }
        if (write(bbs_caller_side, out.data(), out.size()) < 0) break;
      }
    }
    close(bbs_caller_side);
  });

  DoorProcess door;
  DoorOptions opt;
  opt.args = {"1", "--dropfile=" + dir.Path("node1/DOOR32.SYS")};  // Synchronet's `%# --dropfile=%F`
  opt.cwd = dir.Path("door");
  opt.env = {{"TAPDEK_CONSOLE", "none"}};
  opt.fds = {{door_end, 17}};
  ASSERT_TRUE(door.Start(opt)) << door.error();
  close(door_end);
  PlayCall(caller, door);
  stop = true;
  bbs.join();
  close(bbs_door_side);
  EXPECT_EQ(caller.negotiation(), "");
  EXPECT_EQ(caller.data().find('\xff'), std::string::npos);
  // The door's first output is its screen reset: nothing stands before it.
  EXPECT_EQ(caller.data().rfind("\x1b[", 0), 0u) << caller.data().substr(0, 40);
  EXPECT_NE(LogLines(dir.Path("door/TAPDEK.LOG"))[0].find("line \"telnet-answer-fd:17 (DOOR32.SYS handle in "),
            std::string::npos);
}

}  // namespace
}  // namespace tapdek
