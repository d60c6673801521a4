// The door started as each real BBS started it, with the drop file that BBS
// wrote (tests/fixtures/), and the start-up failures a sysop can cause: each
// ends with exit 2 and one line on standard error naming what is wrong.

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <pty.h>
#include <sys/socket.h>
#include <sys/stat.h>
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
  const std::string not_open = " is not open (Bad file descriptor)";
  const std::string console_line =
      "the same terminal as TAPDEK_CONSOLE=@sysop: the caller would get the sysop's screen";
  struct Case {
    const char* what;
    std::vector<std::string> args;
    std::string record;     // "": a record for node 1; "-": no node file; "empty", "fifo", "folder"
    std::string drop_name;  // of DOOR.SYS written in the folder
    std::string failure;    // after "tapdek: ", @ the door folder, @sysop the console
    bool console_is_a_file = false;
    std::vector<std::pair<std::string, std::string>> env = {};
    std::string config = "";  // "": TAPDEK.CFG naming NODES.CNF; "folder", or the node file to name
    std::string door32 = "";  // node1/door32.sys when not ENiGMA's own
    bool stdio_on_console = false;  // standard input and output are the sysop's terminal
    bool usage = false;             // the usage follows the failure
  };
  const std::vector<Case> cases = {
      {"fd:abc", {"1", "--line=fd:abc"}, "", "DOOR.SYS", "COM line fd:abc: not a descriptor number (--line)"},
      {"fd not open", {"1", "--line=fd:9"}, "", "DOOR.SYS", "COM line fd:9: descriptor 9" + not_open + " (--line)"},
      // The numbers the door's own log and console took when they came
      // first: never the caller's line.
      {"fd 3 closed", {"1", "--line=fd:3"}, "", "DOOR.SYS", "COM line fd:3: descriptor 3" + not_open + " (--line)"},
      {"fd 4 closed", {"1", "--line=fd:4"}, "", "DOOR.SYS", "COM line fd:4: descriptor 4" + not_open + " (--line)"},
      {"DOOR32 handle 3 closed", {"1"}, "", "door32.sys",
       "COM line telnet-answer-fd:3: descriptor 3" + not_open + " (DOOR32.SYS handle in @/node1/door32.sys)", false, {}, "",
       e2e::Door32File(2, 3)},
      {"console is the caller's line", {"1", "--line=stdio"}, "", "DOOR.SYS",
       "COM line stdio: standard input is " + console_line + " (--line)", false, {}, "", "", true},
      {"nothing listens", {"1", "--line=" + closed_port}, "", "DOOR.SYS",
       closed_port + ": Connection refused (--line)"},
      {"no such device", {"1", "--line=@/ttyNONE"}, "", "DOOR.SYS",
       "COM line @/ttyNONE: No such file or directory (--line)"},
      {"missing node file", {"1"}, "-", "DOOR.SYS", "@/NODES.CNF: File not found"},
      {"node file is a FIFO", {"1"}, "fifo", "DOOR.SYS", "@/NODES.CNF: a FIFO, not a file"},
      {"node file is a folder", {"1"}, "folder", "DOOR.SYS", "@/NODES.CNF: a folder, not a file"},
      {"node file is a device", {"1"}, "", "DOOR.SYS", "/dev/zero: a device, not a file", false, {}, "/dev/zero"},
      {"node file unnamed", {"1"}, "", "DOOR.SYS", "TAPDEK.CFG: names no node file (its third line is blank)", false,
       {}, "-"},
      {"NUL in the record", {"1"}, "", std::string("DOOR\0.SYS", 9),
       "@/NODES.CNF: the drop-file name of node 1, \"DOOR\\x00.SYS\", holds a control byte"},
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
      {"config is a folder", {"1"}, "", "DOOR.SYS", "TAPDEK.CFG: a folder, not a file", false, {}, "folder"},
      {"TAPDEK_CONFIG names a folder", {"1"}, "", "DOOR.SYS",
       "TAPDEK_CONFIG=@/node1: names a folder, not the configuration file", false, {{"TAPDEK_CONFIG", "@/node1"}}},
      {"option without =", {"1", "--line", "fd:3"}, "", "DOOR.SYS",
       "option --line needs its value after '=' (--line=fd:3)", false, {}, "", "", false, true},
      {"unknown option", {"1", "--lines=fd:3"}, "", "DOOR.SYS", "unknown option --lines", false, {}, "", "", false,
       true},
      {"unknown character set", {"1"}, "", "DOOR.SYS",
       "TAPDEK_CHARSET=bogus: not a character set the door knows (utf8 or cp437)", false,
       {{"TAPDEK_CHARSET", "bogus"}}, "", "", false, true},
  };
  struct Run {
    std::unique_ptr<SetupDir> dir = std::make_unique<SetupDir>();
    std::unique_ptr<SysopScreen> sysop = std::make_unique<SysopScreen>();
    DoorProcess door;
  };
  std::vector<Run> runs(cases.size());
  const auto in = [](std::string text, const Run& run) {
    for (size_t at; (at = text.find("@sysop")) != std::string::npos;) text.replace(at, 6, run.sysop->slave_path());
    for (size_t at; (at = text.find('@')) != std::string::npos;) text.replace(at, 1, run.dir->path());
    return text;
  };
  for (size_t i = 0; i < cases.size(); ++i) {
    const Case& c = cases[i];
    SetupDir& d = *runs[i].dir;
    if (c.config == "folder") {
      d.MakeDir("TAPDEK.CFG");
    } else {
      d.WriteConfig("Test BBS", "Sam Sysop",
                    c.config.empty() ? d.Path("NODES.CNF") : c.config == "-" ? "" : c.config);
    }
    if (c.record == "-") {
    } else if (c.record == "empty") {
      d.Write("NODES.CNF", "");
    } else if (c.record == "fifo") {
      ASSERT_EQ(mkfifo(d.Path("NODES.CNF").c_str(), 0644), 0);
    } else if (c.record == "folder") {
      d.MakeDir("NODES.CNF");
    } else {
      d.WriteNodes("NODES.CNF", {e2e::NodeRecord(d.Path("node1"), c.drop_name)});
    }
    d.Write("node1/DOOR.SYS", e2e::DoorSysFile());
    d.Write("node1/door32.sys", c.door32.empty() ? Fixture("enigma-door32.sys") : c.door32);
    DoorOptions opt;
    for (const std::string& arg : c.args) opt.args.push_back(in(arg, runs[i]));
    opt.cwd = d.path();
    opt.env = {{"TAPDEK_CONSOLE", runs[i].sysop->slave_path()}};
    if (c.console_is_a_file) {
      d.Write("screen.log", "");
      opt.env = {{"TAPDEK_CONSOLE", d.Path("screen.log")}};
    }
    for (const auto& [name, value] : c.env) opt.env.emplace_back(name, in(value, runs[i]));
    if (c.stdio_on_console) opt.fds = {{runs[i].sysop->slave_fd(), 0}, {runs[i].sysop->slave_fd(), 1}};
    ASSERT_TRUE(runs[i].door.Start(opt)) << runs[i].door.error();
  }
  for (Run& run : runs) run.sysop->SendKeys(" ");  // no need to sit out the pauses
  for (size_t i = 0; i < cases.size(); ++i) {
    SCOPED_TRACE(cases[i].what);
    Run& run = runs[i];
    EXPECT_TRUE(run.door.WaitExit(kRunMs));
    EXPECT_EQ(run.door.exit_code(), 2);
    const std::string want = "tapdek: " + in(cases[i].failure, run) + "\n";
    const std::string& said = run.door.stderr_text();
    if (cases[i].usage) {
      EXPECT_TRUE(said.starts_with(want + "usage: tapdek ")) << said;
    } else {
      EXPECT_EQ(said, want);
    }
    // A failed start's one line in the call log, with the failure, and the
    // node the command line gave even where no file was read.
    const std::vector<std::string> log = LogLines(run.dir->Path("TAPDEK.LOG"));
    EXPECT_EQ(log.size(), 1u);
    if (log.size() != 1) continue;  // the other cases still say what they found
    EXPECT_NE(log[0].find(" end caller "), std::string::npos) << log[0];
    EXPECT_NE(log[0].find("ended \"start-up failure: "), std::string::npos) << log[0];
    // Each with its kind before the exit code.
    EXPECT_NE(log[0].find("\" error "), std::string::npos) << log[0];
    EXPECT_NE(log[0].find(" exit 2"), std::string::npos) << log[0];
    EXPECT_NE(log[0].find(" node " + cases[i].args[0] + " "), std::string::npos) << log[0];
  }
}

// A start that fails before the line is chosen logs the line named for the
// call, so that the sysop of several nodes sharing a log can tell which
// failed and how.
TEST_F(BbsStartTest, AFailedStartLogsTheLineItWasGiven) {
  DoorOptions opt;
  opt.args = {"2", "--line=fd:5", "--config=" + dir_.Path("TAPDEK.CFG")};  // no TAPDEK.CFG there
  opt.cwd = dir_.path();
  opt.env = {{"TAPDEK_CONSOLE", "none"}};
  ASSERT_TRUE(door_.Start(opt)) << door_.error();
  ASSERT_TRUE(door_.WaitExit(kRunMs));
  EXPECT_EQ(door_.exit_code(), 2);
  const std::vector<std::string> log = LogLines(dir_.Path("TAPDEK.LOG"));
  ASSERT_EQ(log.size(), 1u);
  EXPECT_NE(log[0].find(" node 2 end caller \"\" line \"fd:5 (--line), not opened\" ended \"start-up failure: " +
                        dir_.Path("TAPDEK.CFG") + ": File not found\" error not-found exit 2"),
            std::string::npos)
      << log[0];
}

}  // namespace
}  // namespace tapdek
