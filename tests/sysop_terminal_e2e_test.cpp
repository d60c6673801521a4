// The sysop's terminal as the door leaves it, and a console that is no
// terminal: the real door, its screen on a pseudo-terminal.

#include <signal.h>
#include <sys/stat.h>
#include <termios.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "platform/posix/terminal_modes.h"
#include "testing/harness.h"

namespace tapdek::e2e {
namespace {

constexpr int kExitMs = 15000;
constexpr int kSeenMs = 8000;

std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// How a call ends, and what the door returns then.
struct WayOut {
  const char* name;
  int signal;  // 0: the call runs to its end
  int code;
};

TEST(SysopTerminalE2eTest, EveryWayOutPutsBackTheModesAndTheColours) {
  const WayOut ways[] = {
      {"scene sent", 0, 0},
      {"hang-up signal", SIGHUP, 0},
      {"SIGTERM", SIGTERM, 128 + SIGTERM},
      {"SIGINT", SIGINT, 128 + SIGINT},
      {"SIGQUIT", SIGQUIT, 128 + SIGQUIT},
  };
  for (const WayOut& way : ways) {
    SCOPED_TRACE(way.name);
    SetupDir dir;
    dir.WriteStandard("DOOR.SYS");
    ScriptedCaller caller(way.signal == 0 ? std::optional<std::string>(ScriptedCaller::kRipReply) : std::nullopt);
    SysopScreen sysop;
    ASSERT_TRUE(sysop.ok());
    const termios before = sysop.Modes();
    DoorProcess door;
    DoorOptions opt;
    opt.args = {"1"};
    opt.cwd = dir.path();
    opt.env = {{"TAPDEK_COM1", "fd:3"}, {"TAPDEK_CONSOLE", sysop.slave_path()}};
    opt.fds = {{caller.door_fd(), 3}};
    ASSERT_TRUE(door.Start(opt)) << door.error();
    caller.Start();
    if (way.signal != 0) {
      ASSERT_TRUE(caller.WaitFor(kRipQuery, kSeenMs));
      // The status line is drawn in colour before the door asks the caller.
      ASSERT_TRUE(sysop.WaitForText("TAPDEK v3.02", kSeenMs)) << sysop.Text();
      EXPECT_FALSE(sysop.PenIsPlain());
      door.Signal(way.signal);
    }
    ASSERT_TRUE(door.WaitExit(kExitMs)) << door.stderr_text();
    EXPECT_EQ(door.exit_code(), way.code) << door.stderr_text();
    EXPECT_TRUE(SameModes(sysop.Modes(), before));
    EXPECT_TRUE(sysop.WaitForPlainPen(2000)) << testing::PrintToString(sysop.Raw().substr(sysop.Raw().size() - 40));
  }
}

TEST(SysopTerminalE2eTest, AConsoleThatIsNoTerminalIsRefusedAndLeftAlone) {
  SetupDir dir;
  dir.WriteStandard("DOOR.SYS");
  dir.Write("screen.log", "the sysop's notes\n");
  dir.MakeDir("screens");
  const std::pair<std::string, std::string> cases[] = {
      {dir.Path("screen.log"), "a file, not a terminal"},
      {dir.Path("screens"), "a folder, not a terminal"},
      {dir.Path("no-such-tty"), "no such terminal"},
  };
  for (const auto& [path, why] : cases) {
    ScriptedCaller caller(ScriptedCaller::kRipReply);
    DoorProcess door;
    DoorOptions opt;
    opt.args = {"1"};
    opt.cwd = dir.path();
    opt.env = {{"TAPDEK_COM1", "fd:3"}, {"TAPDEK_CONSOLE", path}};
    opt.fds = {{caller.door_fd(), 3}};
    ASSERT_TRUE(door.Start(opt)) << door.error();
    caller.Start();
    ASSERT_TRUE(door.WaitExit(kExitMs));
    EXPECT_EQ(door.exit_code(), 2) << path;
    EXPECT_EQ(door.stderr_text(), "tapdek: TAPDEK_CONSOLE=" + path + ": " + why + "\n");
  }
  EXPECT_EQ(ReadFile(dir.Path("screen.log")), "the sysop's notes\n");
  struct stat st {};
  ASSERT_EQ(stat(dir.Path("no-such-tty").c_str(), &st), -1);  // nothing made either
}

}  // namespace
}  // namespace tapdek::e2e
