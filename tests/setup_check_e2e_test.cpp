// `tapdek --check N` run as a sysop runs it: one line per step, exit 0 when
// a call would start and 1 naming the broken piece when it would not; never
// a byte read from the caller's line, and the report shown on it when the
// line is there (the check run by the BBS as a door).

#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "platform/fakes/loopback.h"
#include "testing/harness.h"

namespace tapdek {
namespace {

using e2e::DoorOptions;
using e2e::DoorProcess;
using e2e::SetupDir;

constexpr int kCheckMs = 10'000;  // a bound only: the check waits for nothing
constexpr int kLineFd = 3;

std::string Real(const std::string& path) { return std::filesystem::canonical(path).string(); }

std::string CrLf(const std::string& text) {
  std::string out;
  for (const char c : text) {
    if (c == '\n') out += '\r';
    out += c;
  }
  return out;
}

// Reads what is waiting on fd without waiting for more.
std::string Waiting(int fd) {
  std::string bytes;
  char buf[4096];
  for (ssize_t n; (n = recv(fd, buf, sizeof buf, MSG_DONTWAIT)) > 0;) bytes.append(buf, static_cast<size_t>(n));
  return bytes;
}

struct CheckRun {
  int code = -1;
  std::string out;
  std::string err;
};

// A caller's line (a socket pair; the door is handed one end as fd 3) and
// the settings a setup would give the door.
class SetupCheckE2eTest : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, pair_), 0); }
  void TearDown() override {
    close(pair_[0]);
    close(pair_[1]);
  }

  int door_end() const { return pair_[0]; }
  int caller_end() const { return pair_[1]; }

  // Runs the door with `args` in `cwd`; `env` is laid over TAPDEK_COM1=fd:3
  // and TAPDEK_CONSOLE=none. `wrapper` goes before the door on the command
  // line (a program that runs it).
  CheckRun Run(const std::vector<std::string>& args, const std::string& cwd,
               const std::map<std::string, std::string>& env = {}, const std::vector<std::string>& wrapper = {}) {
    std::map<std::string, std::string> settings = {{"TAPDEK_COM1", "fd:3"}, {"TAPDEK_CONSOLE", "none"}};
    for (const auto& [key, value] : env) settings[key] = value;
    int out[2];
    EXPECT_EQ(pipe2(out, O_CLOEXEC), 0);
    DoorOptions opt;
    if (!wrapper.empty()) {
      opt.binary = wrapper[0];
      opt.args.assign(wrapper.begin() + 1, wrapper.end());
      opt.args.push_back(e2e::DoorBinary());
    }
    opt.args.insert(opt.args.end(), args.begin(), args.end());
    opt.cwd = cwd;
    opt.env.assign(settings.begin(), settings.end());
    opt.fds = {{door_end(), kLineFd}, {out[1], 1}};
    DoorProcess door;
    CheckRun run;
    EXPECT_TRUE(door.Start(opt)) << door.error();
    close(out[1]);
    EXPECT_TRUE(door.WaitExit(kCheckMs)) << door.stderr_text();
    char buf[4096];
    for (ssize_t n; (n = read(out[0], buf, sizeof buf)) > 0;) run.out.append(buf, static_cast<size_t>(n));
    close(out[0]);
    run.code = door.exit_code();
    run.err = door.stderr_text();
    return run;
  }

  int pair_[2] = {-1, -1};
};

TEST_F(SetupCheckE2eTest, GoodSetupPassesEachStepAndLeavesTheLineAlone) {
  SetupDir dir;
  dir.WriteStandard("door32.sys", e2e::Door32File(2, kLineFd));  // a telnet socket: opening it would speak
  e2e::SysopScreen sysop;
  ASSERT_TRUE(sysop.ok());
  ASSERT_EQ(write(caller_end(), "typed", 5), 5);
  const CheckRun run = Run({"--check", "1", "--config=" + dir.Path("TAPDEK.CFG")}, "/",
                           {{"TAPDEK_CONSOLE", sysop.slave_path()}});
  EXPECT_EQ(run.code, 0) << run.out << run.err;
  EXPECT_EQ(run.err, "");
  const std::string cfg = Real(dir.path()) + "/TAPDEK.CFG";
  const std::vector<std::string> expected = {
      "Checking node 1 as a call would start it; nothing is read from the line.",
      "ok    configuration  " + cfg + ": BBS \"Test BBS\", sysop \"Sam Sysop\", node file " + dir.Path("NODES.CNF"),
      "ok    node record    " + dir.Path("NODES.CNF") + ": record 1: drop file \"door32.sys\" in \"" + dir.path() +
          "\", FOSSIL no, speed 38400",
      "ok    drop file      " + dir.Path("door32.sys") +
          ", read as DOOR32.SYS: caller \"Joe User\", security level 50, 60 minutes, ANSI yes",
      "ok    line           telnet-answer-fd:3 (DOOR32.SYS handle in " + dir.Path("door32.sys") +
          "): descriptor 3 is open: a socket",
      "ok    port           driverless (FOSSIL flag not Y), speed 38400",
      "ok    console        TAPDEK_CONSOLE=" + sysop.slave_path() + ": a terminal of 80 x 25",
      "ok    log            " + Real(dir.path()) + "/TAPDEK.LOG: not there yet; the first call makes it",
      "Ready: a call on node 1 would start.",
  };
  EXPECT_EQ(run.out, e2e::Lines(expected, "\n"));

  // Shown to the caller as it stands (no telnet options: comm type 2 only
  // answers), and nothing taken from the caller.
  EXPECT_EQ(Waiting(caller_end()), CrLf(run.out));
  EXPECT_EQ(Waiting(door_end()), "typed");
  EXPECT_EQ(sysop.Raw(), "");                   // nor anything on the sysop's screen
  EXPECT_FALSE(std::filesystem::exists(dir.Path("TAPDEK.LOG")));
}

TEST_F(SetupCheckE2eTest, LocalModeChecksWhatLocalModeReads) {
  SetupDir dir;
  dir.WriteConfig("Test BBS", "Sam Sysop", dir.Path("NODES.CNF"));  // no node file: local mode reads none
  const CheckRun run = Run({"--check", "0"}, dir.path(), {{"TAPDEK_LOG", "none"}});
  EXPECT_EQ(run.code, 0) << run.out;
  EXPECT_NE(run.out.find("\nok    local mode     node 0: no node record, drop file or line is read"),
            std::string::npos)
      << run.out;
  EXPECT_NE(run.out.find("\nok    log            TAPDEK_LOG=none: no call log\n"), std::string::npos) << run.out;
}

TEST_F(SetupCheckE2eTest, EachBrokenPieceIsNamed) {
  struct Case {
    const char* what;
    // Writes the setup into the folder; may change the arguments and settings.
    std::function<void(const SetupDir&, std::vector<std::string>&, std::map<std::string, std::string>&)> setup;
    // The FAIL line's beginning, given the folder.
    std::function<std::string(const SetupDir&)> fail;
  };
  using Args = std::vector<std::string>;
  using Env = std::map<std::string, std::string>;
  auto standard = [](const SetupDir& d, Args&, Env&) { d.WriteStandard("DOOR.SYS"); };
  const std::vector<Case> cases = {
      {"missing TAPDEK.CFG",
       [](const SetupDir& d, Args&, Env&) {
         d.WriteNodes("NODES.CNF", {e2e::NodeRecord(d.path(), "DOOR.SYS")});
         d.Write("DOOR.SYS", e2e::DoorSysFile());
       },
       [](const SetupDir& d) { return "FAIL  configuration  " + Real(d.path()) + "/TAPDEK.CFG: File not found;"; }},
      {"--config folder missing",
       [](const SetupDir& d, Args& a, Env&) { a.push_back("--config=" + d.Path("nope/TAPDEK.CFG")); },
       [](const SetupDir& d) {
         return "FAIL  configuration  --config=" + d.Path("nope/TAPDEK.CFG") + ": folder " + d.Path("nope") +
                ": No such file or directory;";
       }},
      {"missing node file",
       [](const SetupDir& d, Args&, Env&) { d.WriteConfig("Test BBS", "Sam Sysop", d.Path("NODES.CNF")); },
       [](const SetupDir& d) { return "FAIL  node record    " + d.Path("NODES.CNF") + ": File not found;"; }},
      {"no record for the node",
       [](const SetupDir& d, Args& a, Env&) {
         d.WriteStandard("DOOR.SYS");
         a[1] = "2";
       },
       [](const SetupDir& d) {
         return "FAIL  node record    " + d.Path("NODES.CNF") +
                ": no record for node 2 (the file holds 1 whole record of 104 bytes);";
       }},
      {"unknown drop-file name",
       [](const SetupDir& d, Args&, Env&) {
         d.WriteConfig("Test BBS", "Sam Sysop", d.Path("NODES.CNF"));
         d.WriteNodes("NODES.CNF", {e2e::NodeRecord(d.path(), "USERINFO.DAT")});
       },
       [](const SetupDir& d) {
         return "FAIL  drop file      " + d.Path("NODES.CNF") +
                ": the drop-file name of node 1, \"USERINFO.DAT\", is not one the door reads;";
       }},
      {"drop file's folder and its parent missing",
       [](const SetupDir& d, Args&, Env&) {
         d.WriteConfig("Test BBS", "Sam Sysop", d.Path("NODES.CNF"));
         d.WriteNodes("NODES.CNF", {e2e::NodeRecord(d.Path("sbbs/node1"), "DOOR.SYS")});
       },
       [](const SetupDir& d) {
         return "FAIL  drop file      " + d.Path("sbbs/node1/DOOR.SYS") + " (read as DOOR.SYS): Path not found; the folder " +
                d.Path("sbbs/node1") + " and its parent are not there";
       }},
      {"named drop file present but short",
       [](const SetupDir& d, Args& a, Env&) {
         d.Write("TAPDEK.CFG", "Test BBS\r\nSam Sysop\r\n");
         d.Write("node1/DOOR32.SYS", "2\n17\n");
         a.push_back("--dropfile=" + d.Path("node1/DOOR32.SYS"));
       },
       [](const SetupDir& d) {
         return "FAIL  drop file      " + d.Path("node1/DOOR32.SYS") +
                " (read as DOOR32.SYS): Input past end of file; it is shorter than a DOOR32.SYS file";
       }},
      {"short drop file", [](const SetupDir& d, Args&, Env&) { d.WriteStandard("DOOR.SYS", "COM1:\r\n38400\r\n"); },
       [](const SetupDir& d) {
         return "FAIL  drop file      " + d.Path("DOOR.SYS") + " (read as DOOR.SYS): Input past end of file;";
       }},

      {"device that does not exist",
       [&](const SetupDir& d, Args& a, Env& e) {
         standard(d, a, e);
         e["TAPDEK_COM1"] = "/dev/tapdek-no-such-tty";
       },
       [](const SetupDir& d) {
         return "FAIL  line           /dev/tapdek-no-such-tty (COM1 in " + d.Path("DOOR.SYS") +
                ", by TAPDEK_COM1): No such file or directory;";
       }},
      {"console that is a regular file",
       [&](const SetupDir& d, Args& a, Env& e) {
         standard(d, a, e);
         d.Write("screen.txt", "");
         e["TAPDEK_CONSOLE"] = d.Path("screen.txt");
       },
       [](const SetupDir& d) {
         return "FAIL  console        TAPDEK_CONSOLE=" + d.Path("screen.txt") + ": a file, not a terminal;";
       }},
      {"log folder missing",
       [&](const SetupDir& d, Args& a, Env& e) {
         standard(d, a, e);
         e["TAPDEK_LOG"] = d.Path("logs/TAPDEK.LOG");
       },
       [](const SetupDir& d) {
         return "FAIL  log            " + d.Path("logs/TAPDEK.LOG") + " (TAPDEK_LOG): folder " + d.Path("logs") +
                ": No such file or directory;";
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    SetupDir dir;
    Args args = {"--check", "1"};
    Env env;
    c.setup(dir, args, env);
    const CheckRun run = Run(args, dir.path(), env);
    EXPECT_EQ(run.code, 1) << run.out << run.err;
    EXPECT_NE(run.out.find("\n" + c.fail(dir)), std::string::npos) << run.out << "lacks: " << c.fail(dir);
    EXPECT_NE(run.out.find("\nNot ready: 1 step marked FAIL.\n"), std::string::npos) << run.out;
    const std::string shown = Waiting(caller_end());  // where the line is there
    if (!shown.empty()) {
      EXPECT_EQ(shown, CrLf(run.out));
    }
  }
}

// From a shell, outside a call: the drop file the BBS writes at the call and
// the descriptor it passes are not there, and that is no failure.
TEST_F(SetupCheckE2eTest, OutsideACallWhatTheBbsBringsIsNoFailure) {
  SetupDir dir;
  dir.Write("TAPDEK.CFG", "Test BBS\r\nSam Sysop\r\n");
  dir.MakeDir("enigma/drop");  // ENiGMA makes node1/ at the node's first door call
  dir.MakeDir("wwiv/e/1/temp");
  struct Case {
    std::vector<std::string> args;
    std::string call_step;
  };
  for (const Case& c :
       {Case{{"--check", "1", "--dropfile=" + dir.Path("enigma/drop/node1/door32.sys")}, "drop file"},
        Case{{"--check", "1", "--dropfile=" + dir.Path("wwiv/e/1/temp/door.sys"), "--line=telnet-fd:9"}, "line"}}) {
    SCOPED_TRACE(c.args[2]);
    const CheckRun run = Run(c.args, dir.path(), {{"TAPDEK_LOG", "none"}});
    EXPECT_EQ(run.code, 0) << run.out << run.err;
    EXPECT_NE(run.out.find("\ncall  drop file      "), std::string::npos) << run.out;
    EXPECT_NE(run.out.find("\ncall  " + c.call_step), std::string::npos) << run.out;
    EXPECT_NE(run.out.find("\nskip  node record    not read: --dropfile="), std::string::npos) << run.out;
    EXPECT_NE(run.out.find("\nReady as far as can be told outside a call: a call on node 1 would start"),
              std::string::npos)
        << run.out;
  }
}

// Root writes anywhere, so as root the door runs without the capabilities
// that let it: then the folder's permissions count as for any BBS user.
TEST_F(SetupCheckE2eTest, UnwritableLogFolderIsNamed) {
  SetupDir dir;
  dir.WriteStandard("DOOR.SYS");
  dir.MakeDir("logs");
  ASSERT_EQ(chmod(dir.Path("logs").c_str(), 0555), 0);
  std::vector<std::string> wrapper;
  if (geteuid() == 0) {
    wrapper = {"/usr/bin/setpriv", "--bounding-set=-dac_override,-dac_read_search", "--inh-caps=-all", "--"};
    if (access(wrapper[0].c_str(), X_OK) != 0) GTEST_SKIP() << "setpriv is needed to drop root's capabilities";
  }
  const CheckRun run = Run({"--check", "1"}, dir.path(), {{"TAPDEK_LOG", dir.Path("logs/TAPDEK.LOG")}}, wrapper);
  if (run.out.empty() && !wrapper.empty()) GTEST_SKIP() << "cannot drop capabilities here: " << run.err;
  EXPECT_EQ(run.code, 1) << run.out << run.err;
  EXPECT_NE(run.out.find("\nFAIL  log            " + dir.Path("logs/TAPDEK.LOG") +
                         " (TAPDEK_LOG): the file cannot be made in folder " + dir.Path("logs") +
                         ": Permission denied;"),
            std::string::npos)
      << run.out;
  EXPECT_FALSE(std::filesystem::exists(dir.Path("logs/TAPDEK.LOG")));
}

// Run by ENiGMA as a socket door, the check connects to the port ENiGMA
// listens on and shows the caller its report there.
TEST_F(SetupCheckE2eTest, RunAsASocketDoorShowsTheReportOnTheConnection) {
  SetupDir dir;
  dir.Write("TAPDEK.CFG", "Test BBS\r\nSam Sysop\r\n");
  dir.Write("drop/node1/door32.sys", e2e::ReadFileBytes(e2e::SourceDir() + "/tests/fixtures/real/enigma-socket-door32.sys"));
  int port = 0;
  const int listener = ListenOnLoopback(port);
  ASSERT_GE(listener, 0);
  const CheckRun run = Run({"--check", "1", "--dropfile=" + dir.Path("drop/node1/door32.sys"),
                            "--line=tcp:127.0.0.1:" + std::to_string(port)},
                           dir.path(), {{"TAPDEK_LOG", "none"}});
  EXPECT_EQ(run.code, 0) << run.out << run.err;
  EXPECT_NE(run.out.find("\nReady: a call on node 1 would start.\n"), std::string::npos) << run.out;
  pollfd p{listener, POLLIN, 0};
  ASSERT_EQ(poll(&p, 1, 1000), 1);
  const int caller = accept4(listener, nullptr, nullptr, SOCK_CLOEXEC);
  ASSERT_GE(caller, 0);
  std::string shown;
  char buf[4096];
  for (ssize_t n; (n = read(caller, buf, sizeof buf)) > 0;) shown.append(buf, static_cast<size_t>(n));
  EXPECT_EQ(shown, CrLf(run.out));
  close(caller);
  close(listener);
}

}  // namespace
}  // namespace tapdek
