// The door binary run as a BBS runs it: a folder with its files, the caller
// on a socket, the sysop's screen on a pseudo-terminal.

#include <signal.h>
#include <termios.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "door/keyboard_scene.h"
#include "platform/posix/terminal_modes.h"
#include "testing/expected_stream.h"
#include "testing/harness.h"

namespace tapdek::e2e {
namespace {

// Detection (up to 2 s), the exit's 2 s and a start-up pause fit well inside.
constexpr int kExitMs = 15000;
constexpr int kSeenMs = 8000;

const char kFirstSceneLine[] = "!|1K|*|w0000270O00|1B0K0F0201EA0300000F08070000000000000K|c0F|W00|Y00000100";

// Offsets of every "!|" a RIPscrip client reads as a command start, not as
// text: "\!" is an escaped "!" (the "!" key's label), an odd run of
// backslashes before it escapes it.
std::vector<size_t> RipCommandStarts(const std::string& stream) {
  std::vector<size_t> starts;
  for (size_t at = stream.find("!|"); at != std::string::npos; at = stream.find("!|", at + 1)) {
    size_t slashes = 0;
    while (slashes < at && stream[at - 1 - slashes] == '\\') ++slashes;
    if (slashes % 2 == 0) starts.push_back(at);
  }
  return starts;
}

// Those a strict client shows as text: a command counts only at the start of
// the stream or right after a line feed.
std::vector<size_t> RipCommandsInsideALine(const std::string& stream) {
  std::vector<size_t> stray;
  for (size_t at : RipCommandStarts(stream))
    if (at != 0 && stream[at - 1] != '\n') stray.push_back(at);
  return stray;
}

// One call: its folder, the caller (when there is a line), the sysop's
// screen (when there is one) and the door.
struct Call {
  explicit Call(std::optional<std::string> reply = std::nullopt, bool with_caller = true, bool with_screen = true) {
    if (with_caller) caller = std::make_unique<ScriptedCaller>(std::move(reply));
    if (with_screen) sysop = std::make_unique<SysopScreen>();
  }

  /// Starts the door on `args`; extra settings replace the defaults
  /// (TAPDEK_COM1=fd:3 for the caller, TAPDEK_CONSOLE the sysop's pty).
  void Start(std::vector<std::string> args, std::vector<std::pair<std::string, std::string>> env = {},
             const std::string& cwd = "") {
    DoorOptions o;
    o.args = std::move(args);
    o.cwd = cwd.empty() ? dir.path() : cwd;
    o.env.push_back({"TAPDEK_CONSOLE", sysop ? sysop->slave_path() : "none"});
    if (caller) {
      o.env.push_back({"TAPDEK_COM1", "fd:3"});
      o.fds.push_back({caller->door_fd(), 3});
    }
    for (auto& kv : env) {
      auto same = [&](const auto& e) { return e.first == kv.first; };
      o.env.erase(std::remove_if(o.env.begin(), o.env.end(), same), o.env.end());
      o.env.push_back(kv);
    }
    if (sysop) modes_before = sysop->Modes();
    ASSERT_TRUE(door.Start(o)) << door.error();
    if (caller) caller->Start();
  }

  /// Waits for the end; the exit code, or -1 on a timeout.
  int Finish() {
    if (!door.WaitExit(kExitMs)) return -1;
    return door.exit_code();
  }

  std::string Screen() const { return sysop ? sysop->Text() : ""; }

  SetupDir dir;
  std::unique_ptr<ScriptedCaller> caller;
  std::unique_ptr<SysopScreen> sysop;
  DoorProcess door;
  termios modes_before{};
};

TEST(DoorE2eTest, RipCallerReceivesTheWholeSceneExactly) {
  Call call(ScriptedCaller::kRipReply);
  call.dir.WriteStandard("DOOR.SYS");
  call.Start({"1"});
  ASSERT_EQ(call.Finish(), 0) << call.door.stderr_text();
  ASSERT_TRUE(call.caller->WaitClosed(2000));
  EXPECT_EQ(call.caller->received(), ExpectedCallerStream(true, KeyboardScene()));
  EXPECT_NE(call.caller->received().find(std::string(kFirstSceneLine) + "\r\n"), std::string::npos);
  EXPECT_EQ(call.door.stderr_text(), "");
  EXPECT_EQ(call.sysop->Row(3).substr(0, 20), "Activating Tapdek...");
  EXPECT_TRUE(SameModes(call.sysop->Modes(), call.modes_before));
}

TEST(DoorE2eTest, StrictRipClientReadsEveryCommandAtTheStartOfALine) {
  Call call(ScriptedCaller::kRipReply);
  call.dir.WriteStandard("DOOR.SYS");
  call.Start({"1"});
  ASSERT_EQ(call.Finish(), 0) << call.door.stderr_text();
  ASSERT_TRUE(call.caller->WaitClosed(2000));
  const std::string got = call.caller->received();
  // Both clears' resets and every line of the scene.
  EXPECT_EQ(RipCommandStarts(got).size(), 2 + KeyboardScene().size());
  EXPECT_EQ(RipCommandsInsideALine(got), std::vector<size_t>{});
  // The first line, which sets the button style for 55 of the keys.
  EXPECT_NE(got.find(std::string("\n") + kFirstSceneLine + "\r\n"), std::string::npos);
}

TEST(DoorE2eTest, OtherTerminalsGetThePlainPathOnly) {
  // No answer, and an answer that is not RIPscrip's; the second on a line
  // named on the command line, as BBS packages that hand over a socket do.
  Call silent;
  silent.dir.WriteStandard("DOOR.SYS");
  silent.Start({"1"});
  Call ansi("ANSI");
  ansi.dir.WriteStandard("DORINFO1.DEF");
  ansi.Start({"1", "--line=fd:3"}, {{"TAPDEK_COM1", "/dev/null/none"}});
  for (Call* call : {&silent, &ansi}) {
    ASSERT_EQ(call->Finish(), 0) << call->door.stderr_text();
    ASSERT_TRUE(call->caller->WaitClosed(2000));
    EXPECT_EQ(call->caller->received(), ExpectedCallerStream(false, KeyboardScene()));
    EXPECT_EQ(call->Screen().find("Activating"), std::string::npos);
  }
}

TEST(DoorE2eTest, CallerHangingUpInTheSceneLeavesTheLostCarrierNotice) {
  const std::string full = ExpectedCallerStream(true, KeyboardScene());
  const size_t cut = full.find(KeyboardScene()[10]) + 7;
  Call call(ScriptedCaller::kRipReply);
  call.caller->HangUpAfter(cut);
  call.caller->SetDoorSendBuffer(1);  // the door cannot run ahead of the caller
  call.dir.WriteStandard("TRIBBS.SYS");
  call.Start({"1"});
  ASSERT_EQ(call.Finish(), 0) << call.door.stderr_text();
  EXPECT_EQ(call.caller->received(), full.substr(0, cut));
  // The scene goes out in one send, which the kernel may take whole before
  // the caller hangs up: the end's look or its delay notices it then, and
  // either way the notice stands on row 13.
  EXPECT_TRUE(call.sysop->WaitForText("Shutting door down after lost carrier...", kSeenMs)) << call.Screen();
  EXPECT_EQ(call.sysop->Row(13).substr(0, 40), "Shutting door down after lost carrier...");
}

TEST(DoorE2eTest, LocalModeRunsOnTheExampleSetup) {
  Call call(std::nullopt, /*with_caller=*/false);
  call.Start({"0"}, {{"TAPDEK_LOG", "none"}}, SourceDir() + "/examples/setup");
  EXPECT_TRUE(call.sysop->WaitForText("TAPDEK v3.02", kSeenMs)) << call.Screen();
  ASSERT_EQ(call.Finish(), 0) << call.door.stderr_text();
  const std::string bar = call.sysop->Row(24);
  EXPECT_NE(bar.find("User: Sam Sysop"), std::string::npos) << bar;
  EXPECT_NE(bar.find("TAPDEK v3.02"), std::string::npos) << bar;
  EXPECT_NE(call.sysop->Row(25).find("Node: 0"), std::string::npos) << call.sysop->Row(25);
  EXPECT_TRUE(SameModes(call.sysop->Modes(), call.modes_before));
}

TEST(DoorE2eTest, FileFailuresAreReportedOnStandardErrorWithTheTerminalPutBack) {
  struct Case {
    const char* what;
    std::string config;  // empty: no TAPDEK.CFG
    bool drop_file;
    std::string drop_bytes;
    std::string stderr_text;  // with "@" standing for the drop file's path
  };
  const std::vector<Case> cases = {
      {"no configuration", "", true, "", "tapdek: TAPDEK.CFG: File not found\n"},
      {"short configuration", "Test BBS\r\nSam Sysop\r\n", true, "", "tapdek: TAPDEK.CFG: Input past end of file\n"},
      {"no drop file", "standard", false, "", "tapdek: @: File not found\n"},
      {"short drop file", "standard", true, "COM1:\r\n38400\r\n", "tapdek: @: Input past end of file\n"},
  };
  std::vector<std::unique_ptr<Call>> calls;
  for (const Case& c : cases) {
    calls.push_back(std::make_unique<Call>());
    Call& call = *calls.back();
    if (!c.config.empty()) {
      call.dir.WriteStandard("DOOR.SYS", c.drop_bytes);
      if (c.config != "standard") call.dir.Write("TAPDEK.CFG", c.config);
    }
    if (!c.drop_file) std::remove(call.dir.Path("DOOR.SYS").c_str());
    call.Start({"1"});
  }
  for (size_t i = 0; i < cases.size(); ++i) {
    Call& call = *calls[i];
    EXPECT_EQ(call.Finish(), 2) << cases[i].what;
    std::string want = cases[i].stderr_text;
    // Named as the node record wrote it.
    const std::string drop = call.dir.path() + "/DOOR.SYS";
    if (const size_t at = want.find('@'); at != std::string::npos) want.replace(at, 1, drop);
    EXPECT_EQ(call.door.stderr_text(), want) << cases[i].what;
    EXPECT_TRUE(SameModes(call.sysop->Modes(), call.modes_before)) << cases[i].what;
    EXPECT_TRUE(call.caller->WaitClosed(2000)) << cases[i].what;
  }
  // Before the kit starts nothing reaches the caller.
  EXPECT_EQ(calls[0]->caller->received(), "");
  EXPECT_EQ(calls[1]->caller->received(), "");
}

TEST(DoorE2eTest, StartUpFailuresAreShownToTheSysopAndEndTheDoor) {
  struct Case {
    const char* what;
    std::string node;
    std::string message;
    std::string failure;  // after "tapdek: " on standard error; @ is the door folder
  };
  const std::vector<Case> cases = {
      {"no node file", "1", "Could not find your .CNF file.", "@/MISSING.CNF: File not found"},
      {"node beyond the last record", "5", "Node 5 has no record in your .CNF file.",
       "@/NODES.CNF: no record for node 5 (the file holds 1 whole record of 104 bytes)"},
      {"unreadable kind", "1", "Could not find your USERINFO.DAT file.",
       "@/NODES.CNF: the drop-file name of node 1, \"USERINFO.DAT\", is not one the door reads (DOOR32.SYS, "
       "DOOR.SYS, DORINFO*.DEF, TRIBBS.SYS, CHAIN.TXT, CALLINFO.BBS, SFDOORS.DAT, PCBOARD.SYS or "
               "EXITINFO.BBS)"},
      {"FOSSIL on a missing device", "1", "Fossil is not installed properly...",
       "COM line @/no-such-tty: No such file or directory (COM1 in @/DOOR.SYS, by TAPDEK_COM1)"},
  };
  std::vector<std::unique_ptr<Call>> calls;
  for (size_t i = 0; i < cases.size(); ++i) {
    calls.push_back(std::make_unique<Call>(std::nullopt, /*with_caller=*/i != 3));
    Call& call = *calls.back();
    switch (i) {
      case 0:
        call.dir.WriteConfig("Test BBS", "Sam Sysop", call.dir.Path("MISSING.CNF"));
        break;
      case 1:
        call.dir.WriteStandard("DOOR.SYS");
        break;
      case 2:
        call.dir.WriteStandard("USERINFO.DAT");
        call.dir.Write("USERINFO.DAT", "whatever\r\n");
        break;
      case 3:
        call.dir.WriteStandard("DOOR.SYS", "", "Y");
        break;
    }
    call.Start({cases[i].node}, i == 3 ? std::vector<std::pair<std::string, std::string>>{
                                             {"TAPDEK_COM1", call.dir.Path("no-such-tty")}}
                                       : std::vector<std::pair<std::string, std::string>>{});
  }
  for (size_t i = 0; i < cases.size(); ++i) {
    Call& call = *calls[i];
    EXPECT_TRUE(call.sysop->WaitForText(cases[i].message, kSeenMs)) << cases[i].what << "\n" << call.Screen();
    call.sysop->SendKeys(" ");  // the sysop need not sit out the pause
  }
  for (size_t i = 0; i < cases.size(); ++i) {
    Call& call = *calls[i];
    // The sysop's screen as before, and one line on standard error: a BBS that
    // runs the door headless shows the sysop only that and the exit code.
    EXPECT_EQ(call.Finish(), 2) << cases[i].what << "\n" << call.door.stderr_text();
    std::string want = "tapdek: " + cases[i].failure + "\n";
    for (size_t at; (at = want.find('@')) != std::string::npos;) want.replace(at, 1, call.dir.path());
    EXPECT_EQ(call.door.stderr_text(), want) << cases[i].what;
    if (call.caller) {
      EXPECT_EQ(call.caller->received(), "") << cases[i].what;
    }
  }
  EXPECT_NE(calls[0]->sysop->Raw().find('\a'), std::string::npos);  // the bell
}

TEST(DoorE2eTest, LfOnlyDropFileInALowerCaseFolderIsFound) {
  Call call;
  call.dir.WriteConfig("Test BBS", "Sam Sysop", call.dir.Path("NODES.CNF"));
  // The record names the folder in upper case, as DOS-era setups do.
  std::string upper = call.dir.Path("NODE1");
  call.dir.WriteNodes("NODES.CNF", {NodeRecord(upper, "DOOR.SYS")});
  call.dir.Write("node1/door.sys", DoorSysFile("COM1:", "Lin Ux", "\n"));
  call.Start({"1"});
  EXPECT_TRUE(call.sysop->WaitForText("User: Lin Ux", kSeenMs)) << call.Screen();
  EXPECT_EQ(call.Finish(), 0) << call.door.stderr_text();
  EXPECT_EQ(call.caller->received(), ExpectedCallerStream(false, KeyboardScene()));
}

TEST(DoorE2eTest, HangupSignalDuringDetectionTakesTheLostCarrierPath) {
  Call call;
  call.dir.WriteStandard("DOOR.SYS");
  call.Start({"1"});
  ASSERT_TRUE(call.caller->WaitFor(kRipQuery, kSeenMs));
  call.door.Signal(SIGHUP);
  EXPECT_EQ(call.Finish(), 0) << call.door.stderr_text();
  EXPECT_TRUE(call.sysop->WaitForText("Loss of Carrier has been detected.", 2000)) << call.Screen();
  // The sysop's pty may still hold the line below when the first is seen.
  EXPECT_TRUE(call.sysop->WaitForText("Shutting door down after lost carrier...", 2000)) << call.Screen();
  EXPECT_EQ(call.sysop->Row(13).substr(0, 40), "Shutting door down after lost carrier...");
  // Nothing more went to the caller after the query: no colour, no clear.
  const std::string got = call.caller->received();
  EXPECT_EQ(got.substr(got.size() - 4), kRipQuery);
  EXPECT_TRUE(SameModes(call.sysop->Modes(), call.modes_before));
}

TEST(DoorE2eTest, TerminationSignalPutsTheSysopTerminalBack) {
  Call call;
  call.dir.WriteStandard("DOOR.SYS");
  call.Start({"1"});
  ASSERT_TRUE(call.caller->WaitFor(kRipQuery, kSeenMs));
  EXPECT_FALSE(SameModes(call.sysop->Modes(), call.modes_before));  // raw while it runs
  call.door.Signal(SIGTERM);
  EXPECT_EQ(call.Finish(), 128 + SIGTERM) << call.door.stderr_text();
  EXPECT_FALSE(call.door.signaled());
  EXPECT_TRUE(SameModes(call.sysop->Modes(), call.modes_before));
  EXPECT_TRUE(call.caller->WaitClosed(2000));
}

}  // namespace
}  // namespace tapdek::e2e
