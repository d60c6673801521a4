// `tapdek --check N` run as a sysop runs it: one line per step, exit 0 when
// a call would start and 1 naming the broken piece when it would not, and
// never a byte to or from the caller's line.

#include <fcntl.h>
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

#include "testing/harness.h"

namespace tapdek {
namespace {

using e2e::DoorOptions;
using e2e::DoorProcess;
using e2e::SetupDir;

constexpr int kCheckMs = 10'000;  // a bound only: the check waits for nothing
constexpr int kLineFd = 3;

std::string Real(const std::string& path) { return std::filesystem::canonical(path).string(); }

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
      "Checking node 1 as a call would start it; nothing is sent or read on the line.",
      "ok    configuration  " + cfg + ": BBS \"Test BBS\", sysop \"Sam Sysop\", node file " + dir.Path("NODES.CNF"),
      "ok    node record    " + dir.Path("NODES.CNF") + ": record 1: drop file \"door32.sys\" in \"" + dir.path() +
          "\", FOSSIL no, speed 38400",
      "ok    drop file      " + dir.Path("door32.sys") +
          ", read as DOOR32.SYS: caller \"Joe User\", security level 50, 60 minutes, ANSI yes",
      "ok    line           telnet-fd:3 (DOOR32.SYS handle in " + dir.Path("door32.sys") +
          "): descriptor 3 is open: a socket",
      "ok    port           driverless (FOSSIL flag not Y), speed 38400",
      "ok    console        TAPDEK_CONSOLE=" + sysop.slave_path() + ": a terminal of 80 x 25",
      "ok    log            " + Real(dir.path()) + "/TAPDEK.LOG: not there yet; the first call makes it",
      "Ready: a call on node 1 would start.",
  };
  EXPECT_EQ(run.out, e2e::Lines(expected, "\n"));

  EXPECT_EQ(Waiting(caller_end()), "");         // no telnet options, no byte at all
  EXPECT_EQ(Waiting(door_end()), "typed");      // and nothing taken from the caller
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
      {"missing drop file",
       [](const SetupDir& d, Args&, Env&) {
         d.WriteConfig("Test BBS", "Sam Sysop", d.Path("NODES.CNF"));
         d.WriteNodes("NODES.CNF", {e2e::NodeRecord(d.path(), "DOOR.SYS")});
       },
       [](const SetupDir& d) {
         return "FAIL  drop file      " + d.Path("DOOR.SYS") + " (read as DOOR.SYS): File not found;";
       }},
      {"short drop file", [](const SetupDir& d, Args&, Env&) { d.WriteStandard("DOOR.SYS", "COM1:\r\n38400\r\n"); },
       [](const SetupDir& d) {
         return "FAIL  drop file      " + d.Path("DOOR.SYS") + " (read as DOOR.SYS): Input past end of file;";
       }},
      {"DOOR32 handle not open, no line named",
       [](const SetupDir& d, Args&, Env&) { d.WriteStandard("DOOR32.SYS", e2e::Door32File(1, 7)); },
       [](const SetupDir& d) {
         return "FAIL  line           fd:7 (DOOR32.SYS handle in " + d.Path("DOOR32.SYS") +
                "): descriptor 7 is not open (Bad file descriptor);";
       }},
      {"named descriptor not open",
       [&](const SetupDir& d, Args& a, Env& e) {
         standard(d, a, e);
         a.push_back("--line=fd:9");
       },
       [](const SetupDir&) {
         return std::string("FAIL  line           fd:9 (--line): descriptor 9 is not open (Bad file descriptor);");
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
    EXPECT_EQ(Waiting(caller_end()), "");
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

}  // namespace
}  // namespace tapdek
