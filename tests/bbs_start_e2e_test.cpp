// The door started as each real BBS started it, with the drop file that BBS
// wrote (tests/fixtures/), and the start-up failures a sysop can cause: each
// ends with exit 2 and one line on standard error naming what is wrong.

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <pty.h>
#include <sys/socket.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <fstream>
#include <memory>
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

constexpr char kReply[] = "RIPSCRIP015400";
constexpr int kRunMs = 20'000;

std::string Fixture(const std::string& name) {
  return e2e::ReadFileBytes(e2e::SourceDir() + "/tests/fixtures/" + name);
}

std::vector<std::string> LogLines(const std::string& path) {
  std::ifstream in(path);
  std::vector<std::string> lines;
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

// A port on 127.0.0.1 that the test listens on, as ENiGMA does for a door.
struct Listener {
  Listener() : fd(ListenOnLoopback(port)) {}
  ~Listener() { close(fd); }
  // The door's connection, or -1 when none came.
  int Accept(int timeout_ms) const {
    pollfd p{fd, POLLIN, 0};
    if (poll(&p, 1, timeout_ms) != 1) return -1;
    return accept4(fd, nullptr, nullptr, SOCK_CLOEXEC);
  }
  int port = 0;
  int fd = -1;
};

// The whole scene and a clean end.
void ExpectWholeCall(TelnetCaller& caller, DoorProcess& door) {
  EXPECT_TRUE(caller.WaitFor(e2e::Lines(KeyboardScene()), 10'000)) << caller.data() << door.stderr_text();
  ASSERT_TRUE(door.WaitExit(kRunMs)) << door.stderr_text();
  EXPECT_EQ(door.exit_code(), 0) << door.stderr_text();
  EXPECT_EQ(door.stderr_text(), "");
}

class BbsStartTest : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(sysop_.ok()); }

  // ENiGMA's setup: its door32.sys in <enigma>/drop/node1/, the record
  // naming that folder and the file as ENiGMA writes them.
  void WriteEnigmaSetup() {
    dir_.WriteConfig("Tapdek Test BBS", "Sam Sysop", dir_.Path("NODES.CNF"));
    dir_.WriteNodes("NODES.CNF", {e2e::NodeRecord(dir_.Path("drop/node1"), "door32.sys")});
    dir_.Write("drop/node1/door32.sys", Fixture("enigma-door32.sys"));
  }

  SetupDir dir_;
  SysopScreen sysop_;
  DoorProcess door_;
};

// ENiGMA with io: socket: comm type 2, handle -1, and the door connects to
// the port ENiGMA listens on.
TEST_F(BbsStartTest, EnigmaSocketDoorConnectsToTheNamedPort) {
  WriteEnigmaSetup();
  Listener bbs;
  const std::string line = "tcp:127.0.0.1:" + std::to_string(bbs.port);
  DoorOptions opt;
  opt.args = {"1", "--line=" + line};
  opt.cwd = dir_.path();
  opt.env = {{"TAPDEK_CONSOLE", sysop_.slave_path()}};
  ASSERT_TRUE(door_.Start(opt)) << door_.error();
  TelnetCaller caller(bbs.Accept(10'000), /*telnet=*/false);
  ASSERT_GE(caller.fd(), 0) << door_.stderr_text();
  ASSERT_TRUE(caller.WaitFor(kRipQuery, 10'000)) << door_.stderr_text();
  ASSERT_TRUE(caller.Send(kReply));
  ExpectWholeCall(caller, door_);

  // The call log: one line at the start, one at the end.
  const std::vector<std::string> log = LogLines(dir_.Path("TAPDEK.LOG"));
  ASSERT_EQ(log.size(), 2u);
  EXPECT_NE(log[0].find(" node 1 start caller \"Rip Caller\" line \"" + line + " (--line)\""), std::string::npos)
      << log[0];
  EXPECT_NE(log[1].find(" node 1 end caller \"Rip Caller\" line \"" + line +
                        " (--line)\" rip yes ended \"scene sent\" exit 0"),
            std::string::npos)
      << log[1];
}

// ENiGMA with io: stdio and Synchronet's stdio doors: the caller on a
// pseudo-terminal as standard input and output, the drop file each wrote.
TEST_F(BbsStartTest, StdioDoorsOnAPseudoTerminal) {
  struct Way {
    const char* bbs;
    const char* fixture;
    const char* folder;
    const char* log;  // TAPDEK_LOG, in the door folder
  };
  for (const Way way : {Way{"ENiGMA", "enigma-door32.sys", "drop/node1", "calls.log"},
                        Way{"Synchronet", "synchronet-door32.sys", "node1", "none"}}) {
    SCOPED_TRACE(way.bbs);
    SetupDir dir;
    dir.WriteConfig("Test BBS", "Sam Sysop", dir.Path("NODES.CNF"));
    dir.WriteNodes("NODES.CNF", {e2e::NodeRecord(dir.Path(way.folder), "door32.sys")});
    dir.Write(std::string(way.folder) + "/door32.sys", Fixture(way.fixture));
    int master = -1, slave = -1;
    ASSERT_EQ(openpty(&master, &slave, nullptr, nullptr, nullptr), 0);
    TelnetCaller caller(master, /*telnet=*/false);
    DoorProcess door;
    DoorOptions opt;
    opt.args = {"1", "--line=stdio"};
    opt.cwd = dir.path();
    opt.env = {{"TAPDEK_LOG", way.log}};
    opt.fds = {{slave, 0}, {slave, 1}};
    opt.controlling_tty = slave;
    ASSERT_TRUE(door.Start(opt)) << door.error();
    ASSERT_TRUE(caller.WaitFor(kRipQuery, 10'000)) << caller.data() << door.stderr_text();
    ASSERT_TRUE(caller.Send(kReply));
    ExpectWholeCall(caller, door);
    close(slave);
    EXPECT_EQ(access(dir.Path("TAPDEK.LOG").c_str(), F_OK), -1);
    EXPECT_EQ(LogLines(dir.Path("calls.log")).size(), way.log == std::string("none") ? 0u : 2u);
  }
}

// WWIV's chain: started in the BBS's own folder, the settings named by
// --config, the raw telnet connection inherited, DOOR.SYS in the node's temp
// folder; the caller's telnet client says WONT ECHO just before its reply.
TEST_F(BbsStartTest, WwivChainFindsItsSettingsAndReadsTelnet) {
  dir_.MakeDir("wwiv");  // where WWIV starts the chain: no TAPDEK.CFG there
  dir_.WriteConfig("Test BBS", "Sam Sysop", "NODES.CNF");  // relative: in the door's folder
  dir_.WriteNodes("NODES.CNF", {e2e::NodeRecord(dir_.Path("wwiv/e/1/temp"), "door.sys")});
  dir_.Write("wwiv/e/1/temp/door.sys", Fixture("wwiv-door.sys"));
  int sv[2];
  ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, sv), 0);
  TelnetCaller caller(sv[1]);

  DoorOptions opt;
  opt.args = {"1", "--line=telnet-fd:6", "--config=" + dir_.Path("TAPDEK.CFG")};
  opt.cwd = dir_.Path("wwiv");
  opt.env = {{"TAPDEK_CONSOLE", sysop_.slave_path()}};
  opt.fds = {{sv[0], 6}};
  ASSERT_TRUE(door_.Start(opt)) << door_.error();
  close(sv[0]);
  ASSERT_TRUE(caller.WaitFor(kRipQuery, 10'000)) << caller.data() << door_.stderr_text();
  ASSERT_TRUE(caller.SendRaw("\xff\xfc\x01"));  // IAC WONT ECHO
  ASSERT_TRUE(caller.Send(kReply));
  ExpectWholeCall(caller, door_);
  EXPECT_TRUE(sysop_.WaitForText("Activating Tapdek...", 2000)) << sysop_.Text();
  // The log is the door folder's, not the folder the BBS started it in.
  EXPECT_EQ(LogLines(dir_.Path("TAPDEK.LOG")).size(), 2u);
  EXPECT_EQ(access(dir_.Path("wwiv/TAPDEK.LOG").c_str(), F_OK), -1);
}

// The other drop files WWIV and Synchronet write, byte for byte as they
// wrote them, each in the folder its BBS writes it: the call runs whole and
// the log names the caller the file gives.
TEST_F(BbsStartTest, RealDropFilesOfTheOtherFormatsStartTheCall) {
  struct Way {
    const char* file;    // under kit/connection/testdata/real/
    const char* folder;  // where the BBS writes it
    const char* line;    // what the BBS hands the door, on descriptor 6
    const char* user;
  };
  const Way ways[] = {
      {"wwiv/ALL/002101-none/chain.txt", "wwiv/e/1/temp", "telnet-fd:6", "Rip Caller"},
      {"synchronet/PCBOARD.SYS/002224-socket/PCBOARD.SYS", "sbbs/node1", "fd:6", "Caller2"},
      {"synchronet/DORINFO1.DEF/002250-socket/EXITINFO.BBS", "sbbs/node1", "fd:6", "Caller2"},
  };
  for (const Way& way : ways) {
    SCOPED_TRACE(way.file);
    const std::string file = way.file;
    const std::string name = file.substr(file.rfind('/') + 1);
    SetupDir dir;
    dir.WriteConfig("Test BBS", "Sam Sysop", dir.Path("NODES.CNF"));
    dir.WriteNodes("NODES.CNF", {e2e::NodeRecord(dir.Path(way.folder), name)});
    dir.Write(std::string(way.folder) + "/" + name,
              e2e::ReadFileBytes(e2e::SourceDir() + "/kit/connection/testdata/real/" + file));
    int sv[2];
    ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, sv), 0);
    TelnetCaller caller(sv[1], /*telnet=*/std::string(way.line).starts_with("telnet"));
    DoorProcess door;
    DoorOptions opt;
    opt.args = {"1", std::string("--line=") + way.line};
    opt.cwd = dir.path();
    opt.env = {{"TAPDEK_CONSOLE", sysop_.slave_path()}};
    opt.fds = {{sv[0], 6}};
    ASSERT_TRUE(door.Start(opt)) << door.error();
    close(sv[0]);
    ASSERT_TRUE(caller.WaitFor(kRipQuery, 10'000)) << caller.data() << door.stderr_text();
    ASSERT_TRUE(caller.Send(kReply));
    ExpectWholeCall(caller, door);
    const std::vector<std::string> log = LogLines(dir.Path("TAPDEK.LOG"));
    ASSERT_EQ(log.size(), 2u);
    EXPECT_NE(log[0].find(std::string(" node 1 start caller \"") + way.user + "\""), std::string::npos) << log[0];
  }
}

TEST_F(BbsStartTest, StartUpFailuresEndWithExitTwoAndOneLineNamingTheCause) {
  Listener nobody;
  const std::string closed_port = "tcp:127.0.0.1:" + std::to_string(nobody.port);
  close(nobody.fd);
  nobody.fd = -1;
  struct Case {
    const char* what;
    std::vector<std::string> args;
    std::string record;     // "": a record for node 1; "-": no node file; "empty"
    std::string drop_name;  // of DOOR.SYS written in the folder
    std::string failure;    // after "tapdek: ", @ the door folder
    bool console_is_a_file = false;
  };
  const std::vector<Case> cases = {
      {"fd:abc", {"1", "--line=fd:abc"}, "", "DOOR.SYS", "COM line fd:abc: not a descriptor number (--line)"},
      {"fd not open", {"1", "--line=fd:9"}, "", "DOOR.SYS", "COM line fd:9: Bad file descriptor (--line)"},
      {"nothing listens", {"1", "--line=" + closed_port}, "", "DOOR.SYS",
       closed_port + ": Connection refused (--line)"},
      {"no such device", {"1", "--line=@/ttyNONE"}, "", "DOOR.SYS",
       "COM line @/ttyNONE: No such file or directory (--line)"},
      {"missing node file", {"1"}, "-", "DOOR.SYS", "@/NODES.CNF: File not found"},
      {"empty node file", {"1"}, "empty", "DOOR.SYS",
       "@/NODES.CNF: no record for node 1 (the file holds 0 whole records of 104 bytes)"},
      {"negative node", {"-2"}, "", "DOOR.SYS", "node -2 on the command line is not a valid node number"},
      {"blank drop-file name", {"1"}, "", "", "@/NODES.CNF: the drop-file name of node 1 is blank"},
      {"bad DOOR32 handle, no line named", {"1"}, "", "door32.sys",
       "@/node1/door32.sys: comm handle -1 is not an open descriptor"},
      // Refused before the call's own start: the log still has the line.
      {"console is a file", {"1"}, "", "DOOR.SYS", "TAPDEK_CONSOLE=@/screen.log: a file, not a terminal", true},
      {"config folder missing", {"1", "--config=@/nowhere/TAPDEK.CFG"}, "", "DOOR.SYS",
       "--config=@/nowhere/TAPDEK.CFG: folder @/nowhere: No such file or directory"},
  };
  struct Run {
    std::unique_ptr<SetupDir> dir = std::make_unique<SetupDir>();
    std::unique_ptr<SysopScreen> sysop = std::make_unique<SysopScreen>();
    DoorProcess door;
  };
  std::vector<Run> runs(cases.size());
  for (size_t i = 0; i < cases.size(); ++i) {
    const Case& c = cases[i];
    SetupDir& d = *runs[i].dir;
    d.WriteConfig("Test BBS", "Sam Sysop", d.Path("NODES.CNF"));
    if (c.record == "-") {
    } else if (c.record == "empty") {
      d.Write("NODES.CNF", "");
    } else {
      d.WriteNodes("NODES.CNF", {e2e::NodeRecord(d.Path("node1"), c.drop_name)});
    }
    d.Write("node1/DOOR.SYS", e2e::DoorSysFile());
    d.Write("node1/door32.sys", Fixture("enigma-door32.sys"));
    DoorOptions opt;
    for (std::string arg : c.args) {
      if (const size_t at = arg.find('@'); at != std::string::npos) arg.replace(at, 1, d.path());
      opt.args.push_back(arg);
    }
    opt.cwd = d.path();
    opt.env = {{"TAPDEK_CONSOLE", runs[i].sysop->slave_path()}};
    if (c.console_is_a_file) {
      d.Write("screen.log", "");
      opt.env = {{"TAPDEK_CONSOLE", d.Path("screen.log")}};
    }
    ASSERT_TRUE(runs[i].door.Start(opt)) << runs[i].door.error();
  }
  for (Run& run : runs) run.sysop->SendKeys(" ");  // no need to sit out the pauses
  for (size_t i = 0; i < cases.size(); ++i) {
    SCOPED_TRACE(cases[i].what);
    Run& run = runs[i];
    ASSERT_TRUE(run.door.WaitExit(kRunMs));
    EXPECT_EQ(run.door.exit_code(), 2);
    std::string want = "tapdek: " + cases[i].failure + "\n";
    for (size_t at; (at = want.find('@')) != std::string::npos;) want.replace(at, 1, run.dir->path());
    EXPECT_EQ(run.door.stderr_text(), want);
    // A failed start's one line in the call log, with the failure.
    const std::vector<std::string> log = LogLines(run.dir->Path("TAPDEK.LOG"));
    ASSERT_EQ(log.size(), 1u);
    EXPECT_NE(log[0].find(" end caller "), std::string::npos) << log[0];
    EXPECT_NE(log[0].find("ended \"start-up failure: "), std::string::npos) << log[0];
    EXPECT_NE(log[0].find(" exit 2"), std::string::npos) << log[0];
    EXPECT_NE(log[0].find(" node " + cases[i].args[0] + " "), std::string::npos) << log[0];
  }
}

}  // namespace
}  // namespace tapdek
