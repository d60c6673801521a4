#include "kit/connection/startup.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "kit/connection/line_choice.h"
#include "kit/connection/node_config.h"
#include "kit/door_end.h"
#include "kit/termio/output.h"
#include "kit/testing/fake_door.h"
#include "kit/testing/real_drop_files.h"
#include "kit/testing/sample_drop_files.h"
#include "kit/termio/output_internal.h"

namespace tapdek {
namespace {

const char kNodeFile[] = "/bbs/NODES.CNF";
const char kDir[] = "/BBS/NODE";

const std::string kDoorSys = samples::DoorSysFile();
const std::string kDorinfo = samples::DorinfoFile("COM1");
const std::string kDoor32 = samples::Door32File();

using samples::NodeRecord;
using samples::RealDropFile;

// A door on the given command tail whose node file holds `records` records
// for DOOR.SYS in kDir (no node file for 0), and a caller's line on COM1.
struct Node {
  explicit Node(const std::string& tail, int records = 12) : door(tail) {
    std::string file;
    for (int i = 0; i < records; ++i) file += NodeRecord(kDir, "DOOR.SYS");
    if (records > 0) door.files.Put(kNodeFile, file);
    door.files.Put(std::string(kDir) + "/DOOR.SYS", kDoorSys);
    door.AddLine("COM1", door.line);
    door.ctx.s.SysopName = "Sam Sysop";
    door.ctx.s.DoorName = "TAPDEK v3.02";
  }
  int Init() {
    return door.Run([&] { DoorInit(door.ctx, kNodeFile); });
  }
  DoorState& s() { return door.ctx.s; }
  const std::string& local() { return door.screen.output(); }

  FakeDoor door;
};

TEST(StartupTest, LocalModeSetsTheFixedValuesAndReadsNoFile) {
  for (const char* tail : {"", "x", "0", "  ab"}) {
    Node node(tail);
    node.door.ctx.call.named_line = {"stdio", "--line"};  // local stays local
    EXPECT_EQ(node.Init(), -1) << tail;
    const DoorState& s = node.s();
    EXPECT_EQ(s.NodeNumber, 0);
    EXPECT_EQ(s.ComPort, 0);
    EXPECT_EQ(s.UserName, "Sam Sysop");
    EXPECT_EQ(s.AnsiOn, 1);
    EXPECT_EQ(s.SecurityLevel, 1000);
    EXPECT_EQ(s.TimeAllowed, 90);
    EXPECT_EQ(s.DataBits, 8);
    EXPECT_EQ(s.StopBits, 1);
    EXPECT_EQ(s.BaudRate, 0);
    EXPECT_EQ(s.FlowControl, 0);
    EXPECT_EQ(s.DropFileName, "");
    EXPECT_EQ(s.CrLf, "\r\n");
    EXPECT_EQ(node.door.files.reads, 0);
    EXPECT_TRUE(node.door.lines.opened.empty());
    const Caller& c = node.door.ctx.caller;
    EXPECT_EQ(c.name.value, "Sam Sysop");
    EXPECT_EQ(c.name.from, kLocalMode);
    EXPECT_EQ(c.emulation.value, Emulation::kAnsi);
    EXPECT_EQ(c.minutes_left.value, 90);
    EXPECT_EQ(c.line.value.kind, LineKind::kLocal);
    EXPECT_EQ(c.line.from, kLocalMode);
  }
}

TEST(StartupTest, LocalRunStartsWithTheModeAndResetSequencesAndDrawsTheBar) {
  Node node("");
  node.door.clock.SetTimeOfDay(43200.6);
  EXPECT_EQ(node.Init(), -1);
  EXPECT_EQ(node.local().rfind("\x1b[1;1H\x1b[=3h\x1b[0m", 0), 0u);
  EXPECT_EQ(node.s().StartSeconds, 43201);
  EXPECT_EQ(node.door.screen.At(24, 37, 12), "TAPDEK v3.02");
  EXPECT_EQ(node.door.screen.At(24, 8, 9), "Sam Sysop");
  EXPECT_EQ(node.door.screen.At(25, 18, 7), "Baud: 0");
  EXPECT_EQ(node.door.screen.Row(1), std::string(80, ' '));
}

TEST(StartupTest, NodeNumberComesFromTheFirstTwoCharactersOfTheTail) {
  struct Case {
    const char* tail;
    int node;
  };
  for (const Case c : {Case{"7", 7}, Case{" 7", 7}, Case{"7 x", 7}, Case{"12", 12}, Case{"123", 12},
                       Case{"3x", 3}}) {
    Node node(c.tail);
    EXPECT_EQ(node.Init(), -1) << c.tail;
    EXPECT_EQ(node.s().NodeNumber, c.node) << c.tail;
    EXPECT_EQ(node.s().UserName, "JOE USER");
    EXPECT_EQ(node.s().ComPort, 1);
  }
}

TEST(StartupTest, RemoteCallerReceivesTheResetSequencesFirst) {
  Node node("7");
  EXPECT_EQ(node.Init(), -1);
  EXPECT_EQ(node.door.line.sent().rfind("\x1b[=3h\x1b[0m\x1b[1;1H\r\n!|1K|", 0), 0u);
}

TEST(StartupTest, NodeRecordGivesSpeedFlowAndDriver) {
  struct Case {
    const char* fossil;
    const char* speed;
    int use_fossil, flow;
    int32_t port_speed;
  };
  const Case cases[] = {
      {"Y", "2400", 1, 2, 2400}, {"y", "1200", 1, 1, 1200},  {"", "9600", 0, 3, 9600},
      {"N", "38400", 0, 3, 38400}, {"", "", 0, 1, 0},
  };
  for (const Case& c : cases) {
    Node node("1", 0);
    node.door.files.Put(kNodeFile, NodeRecord(kDir, "DOOR.SYS", c.fossil, c.speed));
    EXPECT_EQ(node.Init(), -1) << c.speed;
    EXPECT_EQ(node.s().UseFossil, c.use_fossil) << c.fossil;
    EXPECT_EQ(node.s().FlowControl, c.flow) << c.speed;
    EXPECT_EQ(node.s().PortSpeed, c.port_speed);
    EXPECT_EQ(node.door.line.settings().speed, c.port_speed);
  }
}

TEST(StartupTest, DropFileNameChoosesTheReader) {
  struct Case {
    const char* name;
    std::string bytes;
    const char* user;
  };
  const Case cases[] = {
      {"door.sys", kDoorSys, "JOE USER"},
      {"DOORX", kDoorSys, "JOE USER"},
      {"dorinfo1.def", kDorinfo, "JOE USER"},
      {"DOOR32.SYS", kDoor32, "Joe User"},  // not read as DOOR.SYS
      {"chain.txt", RealDropFile("wwiv/ALL/002101-none/chain.txt"), "Rip Caller"},
      {"PCBOARD.SYS", RealDropFile("synchronet/PCBOARD.SYS/002224-socket/PCBOARD.SYS"), "Caller2"},
  };
  for (const Case& c : cases) {
    Node node("1", 0);
    node.door.files.Put(kNodeFile, NodeRecord("  /bbs/node ", c.name));
    // Opened as the record wrote it (the fake finds exact paths only).
    node.door.files.Put(std::string("/bbs/node/") + c.name, c.bytes);
    EXPECT_EQ(node.Init(), -1) << c.name;
    EXPECT_EQ(node.s().DropFileName, TrimUpper(c.name));
    EXPECT_EQ(node.s().UserName, c.user) << c.name;
    EXPECT_EQ(node.door.ctx.caller.name.value, c.user) << c.name;
    EXPECT_EQ(node.door.ctx.caller.name.from, std::string("/bbs/node/") + c.name);
  }
}

TEST(StartupTest, FailuresShowTheirMessageLocallyPauseAndEnd) {
  struct Case {
    const char* tail;
    std::string node_file;  // empty: none
    std::string message;
    int bells;
    std::string failure;  // for standard error
    ErrorKind kind;
  };
  const std::string nodes = kNodeFile;
  const Case cases[] = {
      {"7", "", "\aCould not find your .CNF file.", 1, nodes + ": File not found", ErrorKind::kNotFound},
      {"9", NodeRecord(kDir, "DOOR.SYS") + NodeRecord(kDir, "DOOR.SYS"), "\aNode 9 has no record in your .CNF file.", 1,
       nodes + ": no record for node 9 (the file holds 2 whole records of 104 bytes)", ErrorKind::kTooShort},
      {"3", NodeRecord(kDir, "DOOR.SYS") + NodeRecord(kDir, "DOOR.SYS") + std::string(50, ' '),
       "\aNode 3 has no record in your .CNF file.", 1,
       nodes + ": no record for node 3 (the file holds 2 whole records of 104 bytes)", ErrorKind::kTooShort},
      {"1", " ", "\aNode 1 has no record in your .CNF file.", 1,
       nodes + ": no record for node 1 (the file holds 0 whole records of 104 bytes)", ErrorKind::kTooShort},
      {"-3", NodeRecord(kDir, "DOOR.SYS"), "\aNode -3 is not a valid node number.", 1,
       "node -3 on the command line is not a valid node number", ErrorKind::kBadValue},
      {"1", NodeRecord(kDir, "userinfo.dat"), "Could not find your USERINFO.DAT file.", 0,
       nodes + ": the drop-file name of node 1, \"userinfo.dat\", is not one the door reads (DOOR32.SYS, "
               "DOOR.SYS, DORINFO*.DEF, TRIBBS.SYS, CHAIN.TXT, CALLINFO.BBS, SFDOORS.DAT, PCBOARD.SYS or "
               "EXITINFO.BBS)",
       ErrorKind::kBadValue},
      {"1", NodeRecord(kDir, ""), "Could not find your  file.", 0, nodes + ": the drop-file name of node 1 is blank",
       ErrorKind::kBadValue},
      {"1", NodeRecord(kDir, "DOO"), "Could not find your DOO file.", 0,
       nodes + ": the drop-file name of node 1, \"DOO\", is not one the door reads (DOOR32.SYS, DOOR.SYS, "
               "DORINFO*.DEF, TRIBBS.SYS, CHAIN.TXT, CALLINFO.BBS, SFDOORS.DAT, PCBOARD.SYS or EXITINFO.BBS)",
       ErrorKind::kBadValue},
      // A byte that would cut the message short, or move the sysop's cursor,
      // is shown as what it is.
      {"1", NodeRecord(kDir, std::string("DOOR\0.SYS", 9)), "Could not find your DOOR?.SYS file.", 0,
       nodes + ": the drop-file name of node 1, \"DOOR\\x00.SYS\", holds a control byte", ErrorKind::kBadValue},
      {"1", NodeRecord(kDir, "CALL\x1b[2J"), "Could not find your CALL?[2J file.", 0,
       nodes + ": the drop-file name of node 1, \"CALL\\x1B[2J\", holds a control byte", ErrorKind::kBadValue},
  };
  for (const Case& c : cases) {
    Node node(c.tail, 0);
    if (!c.node_file.empty()) node.door.files.Put(kNodeFile, c.node_file);
    node.door.clock.SetTimeOfDay(43200.5);
    EXPECT_EQ(node.Init(), 2) << c.message;
    ASSERT_TRUE(node.door.ctx.call.failure) << c.message;
    EXPECT_EQ(node.door.ctx.call.failure->Message(), c.failure);
    EXPECT_EQ(node.door.ctx.call.failure->kind, c.kind) << c.failure;
    // The message right after the home of the local cursor; then DoorExit.
    EXPECT_EQ(node.local().rfind("\x1b[1;1H" + c.message + "\x1b[13;1H", 0), 0u) << node.local();
    EXPECT_EQ(node.door.screen.bells(), c.bells);
    // 55 ticks (3021 ms), then DoorExit's delay up to 12:00:05.5 by the clock.
    EXPECT_EQ(node.door.clock.MonotonicMs(), 5000) << c.message;
    EXPECT_TRUE(node.door.lines.opened.empty());
    EXPECT_EQ(node.door.line.sent(), "");
  }
}

// A configuration file whose node-file line is blank is named, not a file
// of no name.
TEST(StartupTest, ABlankNodeFileNameNamesTheConfigurationFile) {
  Node node("1");
  node.door.ctx.call.config_shown = "/bbs/TAPDEK.CFG";
  EXPECT_EQ(node.door.Run([&] { DoorInit(node.door.ctx, ""); }), 2);
  EXPECT_EQ(node.door.ctx.call.failure.value_or(Error{}).Message(),
            "/bbs/TAPDEK.CFG: names no node file (its third line is blank)");
  Node nul("1");
  nul.door.ctx.call.config_shown = "/bbs/TAPDEK.CFG";
  EXPECT_EQ(nul.door.Run([&] { DoorInit(nul.door.ctx, std::string("NODES\0.CNF", 10)); }), 2);
  EXPECT_EQ(nul.door.ctx.call.failure.value_or(Error{}).Message(),
            "/bbs/TAPDEK.CFG: the node file's name, \"NODES\\x00.CNF\", holds a control byte");
}

TEST(StartupTest, AKeyShortensTheFailurePause) {
  Node node("7", 0);
  node.door.keyboard.PressAt(250, "x");
  node.door.clock.SetTimeOfDay(43200.5);
  EXPECT_EQ(node.Init(), 2);
  EXPECT_EQ(node.door.clock.MonotonicMs(), 250 + 1750);  // the key, then DoorExit's delay to 12:00:02.5
}

TEST(StartupTest, NamedLineMakesTheCallerRemoteOnIt) {
  // ENiGMA's DOOR32.SYS: a telnet socket (comm type 2) with handle -1, in both
  // of its ways of starting a door; and Synchronet's stdio one, type 0.
  for (const char* type : {"2", "0"}) {
    SCOPED_TRACE(type);
    Node node("1", 0);
    node.door.files.Put(kNodeFile, NodeRecord("/bbs/drop/node1", "door32.sys"));
    std::string door32 = kDoor32;
    door32.replace(0, 5, std::string(type) + "\r\n-1\r\n");
    node.door.files.Put("/bbs/drop/node1/door32.sys", door32);
    FakeLine stdio(node.door.clock);
    node.door.AddLine("stdio", stdio);
    node.door.ctx.call.named_line = {"stdio", "--line"};
    EXPECT_EQ(node.Init(), -1);
    EXPECT_EQ(node.s().ComPort, 1);
    EXPECT_EQ(node.door.lines.opened, std::vector<std::string>{"stdio"});
    EXPECT_EQ(stdio.sent().rfind("\x1b[=3h\x1b[0m", 0), 0u);
    EXPECT_EQ(DescribeLine(node.door.ctx.call.line), "stdio (--line)");
  }
}

TEST(StartupTest, BadDoor32HandleWithoutANamedLineStopsNamingTheFile) {
  Node node("1", 0);
  node.door.files.Put(kNodeFile, NodeRecord("/bbs/drop/node1", "door32.sys"));
  std::string door32 = kDoor32;
  door32.replace(0, 5, "2\r\n-1\r\n");
  node.door.files.Put("/bbs/drop/node1/door32.sys", door32);
  try {
    node.Init();
    ADD_FAILURE() << "no failure";
  } catch (const FatalError& e) {
    EXPECT_STREQ(e.what(), "/bbs/drop/node1/door32.sys: comm handle -1 is not an open descriptor");
  }
  EXPECT_TRUE(node.door.lines.opened.empty());
}

TEST(StartupTest, UnopenableLineIsAFailureThatEndsAsALostCarrier) {
  Node node("1", 0);
  node.door.files.Put(kNodeFile, NodeRecord(kDir, "DOOR.SYS"));
  node.door.ctx.call.named_line = {"fd:abc", "--line"};  // the fake opens no such line
  EXPECT_EQ(node.Init(), 2);
  ASSERT_TRUE(node.door.ctx.call.failure);
  EXPECT_EQ(node.door.ctx.call.failure->Message(), "cannot open line fd:abc (--line)");
  EXPECT_EQ(node.door.ctx.call.ending, "lost carrier");
  EXPECT_NE(node.local().find("Loss of Carrier has been detected."), std::string::npos);
}

TEST(StartupTest, FileExistsAnswersWhetherARegularFileIsThere) {
  FakeDoor door;
  door.files.Put("/x/FILE", "");
  EXPECT_TRUE(FileExists(door.ctx, "/x/FILE"));
  EXPECT_FALSE(FileExists(door.ctx, "/x/NONE"));
}

}  // namespace
}  // namespace tapdek
