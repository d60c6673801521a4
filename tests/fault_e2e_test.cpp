// The faults a door meets on a live node, run on the real binaries: the
// caller hanging up after any byte of the call on each kind of line, and the
// BBS or the system signalling the door at each kind of moment. Every way out
// must end with the right code, tell the sysop and the call log how the call
// ended, put the sysop's terminal back and leave nothing holding the node.

#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/socket.h>
#include <termios.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <fstream>
#include <iterator>
#include <memory>
#include <optional>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

#include "door/keyboard_scene.h"
#include "platform/posix/terminal_modes.h"
#include "testing/expected_stream.h"
#include "testing/harness.h"

namespace tapdek::e2e {
namespace {

constexpr int kExitMs = 15000;
constexpr int kSeenMs = 8000;
constexpr char kLostNotice[] = "Shutting door down after lost carrier...";
// What the telnet line offers before the door's first byte of data.
constexpr char kTelnetOpening[] = "\xff\xfb\x00\xff\xfd\x00\xff\xfb\x01\xff\xfb\x03\xff\xfd\x03";
constexpr size_t kTelnetOpeningSize = sizeof kTelnetOpening - 1;

std::vector<std::string> LogLines(const SetupDir& dir) {
  std::ifstream in(dir.Path("TAPDEK.LOG"), std::ios::binary);
  std::vector<std::string> lines;
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

// Waits (polling, with a timeout) until `done` holds.
template <typename Pred>
bool PollUntil(Pred done, int timeout_ms) {
  const int64_t deadline = MonotonicNs() + static_cast<int64_t>(timeout_ms) * 1'000'000;
  while (!done()) {
    if (MonotonicNs() >= deadline) return false;
    poll(nullptr, 0, 5);
  }
  return true;
}

// The scheduler's state of a process ('R', 'S', ...), from /proc.
char ProcessState(pid_t pid) {
  const std::string stat = ReadFileBytes("/proc/" + std::to_string(pid) + "/stat");
  const size_t close = stat.rfind(')');
  return close == std::string::npos || close + 2 >= stat.size() ? '?' : stat[close + 2];
}

// How a call is expected to have ended.
struct Ending {
  int code;
  std::string log;  // the end line's "ended" text
  bool lost_notice;
  std::string failure;  // a start-up failure's report: on standard error, and no start line
  std::string kind = "";  // its kind, as the end line names it
};

// What every fault must leave, checked once the door has ended: its code,
// nothing on standard error unless the start-up had failed, the notice on
// the sysop's screen, the call log's lines, the sysop's terminal as it was,
// and no process left in the door's session.
void ExpectCleanEnd(const DoorProcess& door, const SysopScreen& sysop, const termios& before, const SetupDir& dir,
                    const Ending& want) {
  EXPECT_EQ(door.exit_code(), want.code) << door.stderr_text();
  EXPECT_FALSE(door.signaled());
  EXPECT_EQ(door.stderr_text(), want.failure.empty() ? "" : "tapdek: " + want.failure + "\n");
  EXPECT_TRUE(SameModes(sysop.Modes(), before));
  // Bytes of our own after the door's: once the screen has them it has
  // taken in everything the door wrote, and its pen is the door's last.
  const std::string mark = "\x1b]2;fault-test-end\x07";
  ASSERT_EQ(write(sysop.slave_fd(), mark.data(), mark.size()), static_cast<ssize_t>(mark.size()));
  ASSERT_TRUE(sysop.WaitForRaw(mark, 2000));
  EXPECT_TRUE(sysop.PenIsPlain()) << testing::PrintToString(sysop.Raw().substr(sysop.Raw().size() - 60));
  if (want.lost_notice) {
    EXPECT_EQ(sysop.Row(13).substr(0, 40), kLostNotice) << sysop.Text();
  } else {
    EXPECT_EQ(sysop.Text().find(kLostNotice), std::string::npos) << sysop.Text();
  }
  const std::vector<std::string> log = LogLines(dir);
  const size_t lines = want.failure.empty() ? 2 : 1;
  ASSERT_EQ(log.size(), lines) << testing::PrintToString(log);
  if (lines == 2) {
    EXPECT_NE(log[0].find(" node 1 start caller "), std::string::npos) << log[0];
  }
  EXPECT_NE(log.back().find(" node 1 end caller "), std::string::npos) << log.back();
  const std::string tail = " ended \"" + want.log + "\"" + (want.kind.empty() ? "" : " error " + want.kind) +
                           " exit " + std::to_string(want.code);
  EXPECT_TRUE(log.back().ends_with(tail)) << log.back() << "\nwanted the end" << tail;
  EXPECT_EQ(ProcessesInSession(door.pid()), std::vector<pid_t>{});
}

// ------------------------------------------------------------ hang-ups

enum class LineKind { kSocket, kTelnet, kPty };

// Where in the stream the caller hangs up, as a count of bytes received.
enum class Cut {
  kNothing,          // before the first byte
  kFirstByte,        // on telnet: inside the option offers
  kInTheReset,       // inside the first clear's RIPscrip reset
  kBeforeTheQuery,   // everything before it
  kInTheQuery,       // half of it
  kAfterTheQuery,    // the reply goes out, then the caller hangs up
  kInTheScene,       // inside a button line
  kBeforeTheLastByte,
  kNever,            // the whole call: the normal end
};

struct HangUpCase {
  std::string name;
  LineKind kind;
  Cut cut;
};

void PrintTo(const HangUpCase& c, std::ostream* os) { *os << c.name; }

// The byte count of a cut in `stream`, which is `opening` (the telnet
// line's offers) and then the door's data; SIZE_MAX for none.
size_t CutAt(Cut cut, const std::string& opening, const std::string& stream) {
  const size_t query = stream.find(kRipQuery, opening.size());
  switch (cut) {
    case Cut::kNothing: return 0;
    case Cut::kFirstByte: return 1;
    case Cut::kInTheReset: return stream.find("!|1K", opening.size()) + 2;
    case Cut::kBeforeTheQuery: return query;
    case Cut::kInTheQuery: return query + 2;
    case Cut::kAfterTheQuery: return query + 4;
    case Cut::kInTheScene: return stream.find(KeyboardScene()[20]) + 10;
    case Cut::kBeforeTheLastByte: return stream.size() - 1;
    case Cut::kNever: break;
  }
  return SIZE_MAX;
}

class HangUpTest : public ::testing::TestWithParam<HangUpCase> {};

TEST_P(HangUpTest, EndsCleanlyAfterAnyByte) {
  const HangUpCase& c = GetParam();
  const std::string opening = c.kind == LineKind::kTelnet ? std::string(kTelnetOpening, kTelnetOpeningSize) : "";
  const std::string stream = opening + ExpectedCallerStream(true, KeyboardScene());
  const size_t cut = CutAt(c.cut, opening, stream);
  ASSERT_TRUE(cut == SIZE_MAX || cut < stream.size()) << cut;

  SetupDir dir;
  SysopScreen sysop;
  ASSERT_TRUE(sysop.ok());
  DoorOptions opt;
  opt.args = {"1"};
  opt.cwd = dir.path();
  opt.env = {{"TAPDEK_CONSOLE", sysop.slave_path()}};
  std::unique_ptr<ScriptedCaller> caller;
  int pty_slave = -1;
  if (c.kind == LineKind::kPty) {
    // A stdio door: the caller's pseudo-terminal is standard input and
    // output and the controlling terminal; its master closing is the hang-up.
    dir.WriteStandard("door32.sys", Door32File(0, -1, "\n"));
    int master = -1;
    ASSERT_EQ(openpty(&master, &pty_slave, nullptr, nullptr, nullptr), 0);
    caller = std::make_unique<ScriptedCaller>(ScriptedCaller::kRipReply, master);
    opt.env.push_back({"TAPDEK_LINE", "stdio"});
    opt.fds = {{pty_slave, 0}, {pty_slave, 1}};
    opt.controlling_tty = pty_slave;
  } else {
    dir.WriteStandard("DOOR.SYS");
    caller = std::make_unique<ScriptedCaller>(ScriptedCaller::kRipReply);
    opt.env.push_back({"TAPDEK_COM1", c.kind == LineKind::kTelnet ? "telnet-fd:3" : "fd:3"});
    opt.fds = {{caller->door_fd(), 3}};
  }
  if (cut != SIZE_MAX) caller->HangUpAfter(cut);
  const termios before = sysop.Modes();
  DoorProcess door;
  ASSERT_TRUE(door.Start(opt)) << door.error();
  if (pty_slave >= 0) close(pty_slave);  // only the door holds the caller's terminal now
  caller->Start();

  ASSERT_TRUE(door.WaitExit(kExitMs)) << door.stderr_text() << sysop.Text();
  if (cut == SIZE_MAX) {
    // The door let go of the line: the caller reads to its end.
    EXPECT_TRUE(caller->WaitClosed(2000));
    EXPECT_TRUE(caller->closed());
    EXPECT_EQ(caller->received(), stream);
    EXPECT_TRUE(sysop.WaitForText("Activating Tapdek...", 2000)) << sysop.Text();
    ExpectCleanEnd(door, sysop, before, dir, {0, "scene sent", false, ""});
  } else {
    EXPECT_EQ(caller->received(), stream.substr(0, cut));
    ExpectCleanEnd(door, sysop, before, dir, {0, "lost carrier", true, ""});
  }
}

std::vector<HangUpCase> HangUpCases() {
  const std::pair<const char*, LineKind> kinds[] = {
      {"Socket", LineKind::kSocket}, {"Telnet", LineKind::kTelnet}, {"StdioPty", LineKind::kPty}};
  const std::pair<const char*, Cut> cuts[] = {
      {"Nothing", Cut::kNothing},
      {"FirstByte", Cut::kFirstByte},
      {"InTheReset", Cut::kInTheReset},
      {"BeforeTheQuery", Cut::kBeforeTheQuery},
      {"InTheQuery", Cut::kInTheQuery},
      {"AfterTheQuery", Cut::kAfterTheQuery},
      {"InTheScene", Cut::kInTheScene},
      {"BeforeTheLastByte", Cut::kBeforeTheLastByte},
      {"Never", Cut::kNever},
  };
  std::vector<HangUpCase> cases;
  for (const auto& [kind_name, kind] : kinds)
    for (const auto& [cut_name, cut] : cuts) cases.push_back({std::string(kind_name) + "_" + cut_name, kind, cut});
  return cases;
}

INSTANTIATE_TEST_SUITE_P(Lines, HangUpTest, ::testing::ValuesIn(HangUpCases()),
                         [](const auto& info) { return info.param.name; });

// ------------------------------------------------------------- signals

enum class Moment {
  kStalledBeforeTheQuery,  // the caller reads nothing: the door's first send waits
  kWaitingForTheReply,     // the query is out, no answer comes
  kInTheExitDelay,         // the whole scene is out
  kAtAnAskdoorPrompt,      // the example door waits in its prompt field
  kInAFailurePause,        // no node file: the sysop has a few seconds to read why
};

struct SignalCase {
  std::string name;
  Moment moment;
  int signal;
};

void PrintTo(const SignalCase& c, std::ostream* os) { *os << c.name; }

class SignalTest : public ::testing::TestWithParam<SignalCase> {};

TEST_P(SignalTest, EndsAsTheSignalAsks) {
  const SignalCase& c = GetParam();
  SetupDir dir;
  dir.WriteStandard("DOOR.SYS");
  SysopScreen sysop;
  ASSERT_TRUE(sysop.ok());
  std::optional<std::string> reply;
  if (c.moment == Moment::kInTheExitDelay) reply = ScriptedCaller::kRipReply;
  ScriptedCaller caller(reply);
  DoorOptions opt;
  opt.args = {"1"};
  opt.cwd = dir.path();
  opt.env = {{"TAPDEK_COM1", "fd:3"}, {"TAPDEK_CONSOLE", sysop.slave_path()}};
  opt.fds = {{caller.door_fd(), 3}};
  if (c.moment == Moment::kAtAnAskdoorPrompt) {
    opt.binary = std::string(TAPDEK_BINARY_DIR) + "/askdoor";
    dir.Write("ASKDOOR.CFG", Lines({"Test BBS", "Sam Sysop", dir.Path("NODES.CNF")}));
  }
  if (c.moment == Moment::kInAFailurePause) dir.WriteConfig("Test BBS", "Sam Sysop", dir.Path("MISSING.CNF"));
  const bool stalled = c.moment == Moment::kStalledBeforeTheQuery;
  if (stalled) {
    // The line full before the door starts: its first send finds no room.
    caller.SetDoorSendBuffer(1);
    const std::string junk(4096, 'x');
    while (send(caller.door_fd(), junk.data(), junk.size(), MSG_DONTWAIT | MSG_NOSIGNAL) > 0) {
    }
  }
  const termios before = sysop.Modes();
  DoorProcess door;
  ASSERT_TRUE(door.Start(opt)) << door.error();
  if (!stalled) caller.Start();

  switch (c.moment) {
    case Moment::kStalledBeforeTheQuery:
      // The start line is logged just before the first send; then the door
      // sleeps in it.
      ASSERT_TRUE(PollUntil([&] { return LogLines(dir).size() == 1 && ProcessState(door.pid()) == 'S'; }, kSeenMs))
          << door.stderr_text();
      break;
    case Moment::kWaitingForTheReply:
      ASSERT_TRUE(caller.WaitFor(kRipQuery, kSeenMs)) << door.stderr_text();
      break;
    case Moment::kInTheExitDelay:
      ASSERT_TRUE(caller.WaitFor(ExpectedCallerStream(true, KeyboardScene()), kSeenMs)) << door.stderr_text();
      break;
    case Moment::kAtAnAskdoorPrompt:
      ASSERT_TRUE(caller.WaitFor("\x1b[8;26H" + std::string(20, ' ') + "\x1b[8;26H", kSeenMs))
          << caller.received() << door.stderr_text();
      break;
    case Moment::kInAFailurePause:
      ASSERT_TRUE(sysop.WaitForText("Could not find your .CNF file.", kSeenMs)) << sysop.Text();
      break;
  }
  const int64_t sent_at = MonotonicNs();
  door.Signal(c.signal);
  ASSERT_TRUE(door.WaitExit(kExitMs)) << door.stderr_text() << sysop.Text();
  // Well short of the exit delay and of a stalled send's patience.
  EXPECT_LT((door.end_ns() - sent_at) / 1'000'000, 1500);
  if (stalled) caller.Start();
  // Nothing of the door holds the line: the caller reads to its end.
  EXPECT_TRUE(caller.WaitClosed(2000));
  EXPECT_TRUE(caller.closed());

  if (c.moment == Moment::kInAFailurePause) {
    // Ended by the signal, and still saying why the call could not start.
    const std::string failure = dir.Path("MISSING.CNF") + ": File not found";
    ExpectCleanEnd(door, sysop, before, dir,
                   {128 + c.signal, "start-up failure: " + failure, false, failure, "not-found"});
  } else if (c.signal == SIGHUP) {
    // The BBS's word that the caller hung up.
    EXPECT_TRUE(sysop.WaitForText("Loss of Carrier has been detected.", 2000)) << sysop.Text();
    ExpectCleanEnd(door, sysop, before, dir, {0, "lost carrier", true, ""});
  } else {
    ExpectCleanEnd(door, sysop, before, dir, {128 + c.signal, "signal " + std::to_string(c.signal), false, ""});
  }
}

std::vector<SignalCase> SignalCases() {
  const std::pair<const char*, Moment> moments[] = {
      {"StalledBeforeTheQuery", Moment::kStalledBeforeTheQuery},
      {"WaitingForTheReply", Moment::kWaitingForTheReply},
      {"InTheExitDelay", Moment::kInTheExitDelay},
      {"AtAnAskdoorPrompt", Moment::kAtAnAskdoorPrompt},
  };
  const std::pair<const char*, int> signals[] = {
      {"Sighup", SIGHUP}, {"Sigterm", SIGTERM}, {"Sigint", SIGINT}, {"Sigquit", SIGQUIT}};
  std::vector<SignalCase> cases;
  for (const auto& [moment_name, moment] : moments)
    for (const auto& [signal_name, signal] : signals)
      cases.push_back({std::string(signal_name) + "_" + moment_name, moment, signal});
  // A hang-up there changes nothing: no line is open yet, and the pause and
  // the end's delay run out as after any failed start.
  for (const auto& [signal_name, signal] : signals)
    if (signal != SIGHUP) cases.push_back({std::string(signal_name) + "_InAFailurePause", Moment::kInAFailurePause, signal});
  return cases;
}

INSTANTIATE_TEST_SUITE_P(Moments, SignalTest, ::testing::ValuesIn(SignalCases()),
                         [](const auto& info) { return info.param.name; });

// Every signal whose default action ends a process, sent by another process
// while the door waits for the caller's answer: each is an end the door
// asked for, with the terminal put back (modes and colours), the end logged
// and exit 128 + N. Taken from the kernel's list, not the door's: SIGHUP is
// the caller's hang-up (above); SIGKILL cannot be caught; 32 and 33 belong
// to the C library, which takes them from no other process.
TEST(EverySignalTest, EachDeadlySignalEndsTheDoorCleanly) {
  const int stop_or_ignore[] = {SIGHUP,  SIGKILL, SIGSTOP, SIGTSTP, SIGTTIN,
                                SIGTTOU, SIGCONT, SIGCHLD, SIGURG,  SIGWINCH};
  std::vector<int> deadly;
  for (int sig = 1; sig <= SIGRTMAX; ++sig) {
    if (std::find(std::begin(stop_or_ignore), std::end(stop_or_ignore), sig) != std::end(stop_or_ignore)) continue;
    if (sig > 31 && sig < SIGRTMIN) continue;
    deadly.push_back(sig);
  }
  ASSERT_GE(deadly.size(), 50u);
  struct Run {
    int signal;
    std::unique_ptr<SetupDir> dir = std::make_unique<SetupDir>();
    std::unique_ptr<SysopScreen> sysop = std::make_unique<SysopScreen>();
    std::unique_ptr<ScriptedCaller> caller = std::make_unique<ScriptedCaller>();
    DoorProcess door;
    termios before{};
  };
  std::vector<Run> runs(deadly.size());
  for (size_t i = 0; i < deadly.size(); ++i) {
    Run& run = runs[i];
    run.signal = deadly[i];
    run.dir->WriteStandard("DOOR.SYS");
    ASSERT_TRUE(run.sysop->ok());
    DoorOptions opt;
    opt.args = {"1"};
    opt.cwd = run.dir->path();
    opt.env = {{"TAPDEK_COM1", "fd:3"}, {"TAPDEK_CONSOLE", run.sysop->slave_path()}};
    opt.fds = {{run.caller->door_fd(), 3}};
    run.before = run.sysop->Modes();
    ASSERT_TRUE(run.door.Start(opt)) << run.door.error();
    run.caller->Start();
  }
  for (Run& run : runs) {
    SCOPED_TRACE("signal " + std::to_string(run.signal));
    ASSERT_TRUE(run.caller->WaitFor(kRipQuery, kSeenMs)) << run.door.stderr_text();
    run.door.Signal(run.signal);
  }
  for (Run& run : runs) {
    SCOPED_TRACE("signal " + std::to_string(run.signal));
    ASSERT_TRUE(run.door.WaitExit(kExitMs)) << run.door.stderr_text() << run.sysop->Text();
    ExpectCleanEnd(run.door, *run.sysop, run.before, *run.dir,
                   {128 + run.signal, "signal " + std::to_string(run.signal), false, ""});
  }
}

// Without a sysop's screen nothing is made raw, and the signals a fault
// raises have no handler: sent by another process, each is still an end the
// door was asked for, taken at its wait like the others.
TEST(EverySignalTest, HeadlessDoorEndsCleanlyOnFaultSignalsFromAnotherProcess) {
  const int signals[] = {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGTRAP, SIGSYS, SIGABRT, SIGPIPE, SIGTERM};
  struct Run {
    int signal;
    std::unique_ptr<SetupDir> dir = std::make_unique<SetupDir>();
    std::unique_ptr<ScriptedCaller> caller = std::make_unique<ScriptedCaller>();
    DoorProcess door;
  };
  std::vector<Run> runs(std::size(signals));
  for (size_t i = 0; i < runs.size(); ++i) {
    Run& run = runs[i];
    run.signal = signals[i];
    run.dir->WriteStandard("DOOR.SYS");
    DoorOptions opt;
    opt.args = {"1"};
    opt.cwd = run.dir->path();
    opt.env = {{"TAPDEK_COM1", "fd:3"}, {"TAPDEK_CONSOLE", "none"}};
    opt.fds = {{run.caller->door_fd(), 3}};
    ASSERT_TRUE(run.door.Start(opt)) << run.door.error();
    run.caller->Start();
  }
  for (Run& run : runs) {
    SCOPED_TRACE("signal " + std::to_string(run.signal));
    ASSERT_TRUE(run.caller->WaitFor(kRipQuery, kSeenMs)) << run.door.stderr_text();
    run.door.Signal(run.signal);
  }
  for (Run& run : runs) {
    SCOPED_TRACE("signal " + std::to_string(run.signal));
    ASSERT_TRUE(run.door.WaitExit(kExitMs)) << run.door.stderr_text();
    EXPECT_FALSE(run.door.signaled());
    EXPECT_EQ(run.door.exit_code(), 128 + run.signal) << run.door.stderr_text();
    EXPECT_EQ(run.door.stderr_text(), "");
    const std::vector<std::string> log = LogLines(*run.dir);
    ASSERT_EQ(log.size(), 2u) << testing::PrintToString(log);
    const std::string tail =
        " ended \"signal " + std::to_string(run.signal) + "\" exit " + std::to_string(128 + run.signal);
    EXPECT_TRUE(log.back().ends_with(tail)) << log.back();
    EXPECT_TRUE(run.caller->WaitClosed(2000));
  }
}

}  // namespace
}  // namespace tapdek::e2e
