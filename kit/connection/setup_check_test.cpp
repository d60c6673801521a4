#include "kit/connection/setup_check.h"

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "kit/connection/node_config.h"
#include "kit/testing/sample_drop_files.h"
#include "platform/fakes/fake_services.h"

namespace tapdek {
namespace {

using samples::Lines;
const std::string kDoorSys = samples::DoorSysFile();
const std::string kDorinfo = samples::DorinfoFile("COM2");
const std::string kTribbs = samples::TribbsFile();
using samples::Door32File;

using samples::NodeRecord;

// Every look succeeds unless the test says otherwise; relative paths are
// taken in /door.
class FakeSetupProbe : public SetupProbe {
 public:
  bool ProbeLine(const std::string& line_name, std::string& found, std::string& error, ErrorKind& kind) override {
    probed_lines.push_back(line_name);
    auto it = line_errors.find(line_name);
    if (it != line_errors.end()) {
      error = it->second;
      kind = not_open.count(line_name) != 0 ? ErrorKind::kNotOpen : ErrorKind::kSystem;
      return false;
    }
    found = "looks fine";
    return true;
  }
  bool ProbeConsole(const std::string& setting, bool, std::string& found, std::string& error) override {
    if (!console_error.empty()) {
      error = setting + ": " + console_error;
      return false;
    }
    found = setting + ": a terminal";
    return true;
  }
  bool ProbeAppend(const std::string& path, std::string& found, std::string& error) override {
    appended = path;
    if (!log_error.empty()) {
      error = log_error;
      return false;
    }
    found = "can be appended to";
    return true;
  }
  bool FolderExists(const std::string& path) override { return folders.count(path) != 0; }
  std::string UserName() override { return "bbs"; }
  std::string AbsolutePath(const std::string& path) override { return path[0] == '/' ? path : "/door/" + path; }
  std::string FoundPath(const std::string& path) override { return AbsolutePath(path); }

  std::map<std::string, std::string> line_errors;
  std::set<std::string> not_open;  ///< lines of line_errors whose descriptor was not handed over
  std::set<std::string> folders;
  std::string console_error, log_error;
  std::vector<std::string> probed_lines;
  std::string appended;
};

// Members are public so that a table's cases can break one piece each.
class SetupCheckTest : public ::testing::Test {
 public:
  SetupCheckTest() {
    input_.command_tail = "1";
    input_.config_names = {"TAPDEK.CFG"};
    input_.default_log = "TAPDEK.LOG";
    input_.console = "/dev/pts/3";
    files_.Put("TAPDEK.CFG", Lines({"My BBS", "Sam Sysop", "/bbs/NODES.CNF"}));
    files_.Put("/bbs/NODES.CNF", NodeRecord("/bbs/node1", "DOOR.SYS"));
    files_.Put("/bbs/node1/DOOR.SYS", kDoorSys);
  }

  SetupReport Check() { return CheckSetup(input_, files_, lines_, probe_); }

  // The step of that name; fails the test when there is none.
  static CheckStep Step(const SetupReport& report, const std::string& name) {
    for (const CheckStep& step : report.steps)
      if (step.name == name) return step;
    ADD_FAILURE() << "no step " << name;
    return {};
  }

  static std::vector<std::string> Names(const SetupReport& report) {
    std::vector<std::string> names;
    for (const CheckStep& step : report.steps) names.push_back(step.name);
    return names;
  }

  SetupCheckInput input_;
  FakeFileSystem files_;
  FakeLineOpener lines_;
  FakeSetupProbe probe_;
};

TEST_F(SetupCheckTest, GoodSetupPassesEveryStepAndLooksAtTheLineOnly) {
  const SetupReport report = Check();
  EXPECT_TRUE(report.ready());
  EXPECT_EQ(report.node, 1);
  EXPECT_EQ(Names(report),
            (std::vector<std::string>{"configuration", "node record", "drop file", "line", "port", "console", "log"}));
  for (const CheckStep& step : report.steps) EXPECT_EQ(step.result, CheckResult::kOk) << step.name << step.text;
  EXPECT_EQ(Step(report, "configuration").text,
            "/door/TAPDEK.CFG: BBS \"My BBS\", sysop \"Sam Sysop\", node file /bbs/NODES.CNF");
  EXPECT_EQ(Step(report, "node record").text,
            "/bbs/NODES.CNF: record 1: drop file \"DOOR.SYS\" in \"/bbs/node1\", FOSSIL no, speed 0");
  EXPECT_EQ(Step(report, "drop file").text,
            "/bbs/node1/DOOR.SYS, read as DOOR.SYS: caller \"JOE USER\", security level 50, 60 minutes, ANSI yes");
  EXPECT_EQ(Step(report, "line").text, "COM1 (COM1 in /bbs/node1/DOOR.SYS, by TAPDEK_COM1): looks fine");
  EXPECT_EQ(Step(report, "log").text, "/door/TAPDEK.LOG: can be appended to");
  EXPECT_EQ(probe_.probed_lines, std::vector<std::string>{"COM1"});
  EXPECT_TRUE(lines_.opened.empty());  // looked at, never opened
}

TEST_F(SetupCheckTest, SaysWhichReaderTheDropFileNameChooses) {
  struct Case {
    const char* name;
    std::string bytes;
    const char* reader;
    const char* line;
  };
  const Case cases[] = {
      {"door32.sys", Door32File(1, 5), "DOOR32.SYS", "fd:5"},
      {"DOOR.SYS", kDoorSys, "DOOR.SYS", "COM1"},
      {"DORINFO1.DEF", kDorinfo, "DORINFO", "COM2"},
      {"TRIBBS.SYS", kTribbs, "TRIBBS.SYS", "COM1"},
  };
  for (const Case& c : cases) {
    files_.Put("/bbs/NODES.CNF", NodeRecord("/bbs/node1", c.name));
    files_.Put(std::string("/bbs/node1/") + c.name, c.bytes);
    probe_.probed_lines.clear();
    const SetupReport report = Check();
    EXPECT_TRUE(report.ready()) << c.name;
    EXPECT_NE(Step(report, "drop file").text.find(std::string(", read as ") + c.reader + ":"), std::string::npos)
        << Step(report, "drop file").text;
    EXPECT_EQ(probe_.probed_lines, std::vector<std::string>{c.line}) << c.name;
  }
}

TEST_F(SetupCheckTest, EachBrokenPieceIsNamedWithItsFix) {
  struct Case {
    const char* what;
    std::function<void(SetupCheckTest&)> breaks;
    const char* step;
    std::vector<std::string> says;
  };
  const std::vector<Case> cases = {
      {"no configuration file", [](SetupCheckTest& t) { t.files_ = FakeFileSystem(); }, "configuration",
       {"/door/TAPDEK.CFG: File not found;", "three lines", "--config=PATH or TAPDEK_CONFIG"}},
      {"configuration named but missing",
       [](SetupCheckTest& t) {
         t.input_.config_named = "/etc/tapdek/door.cfg";
         t.input_.config_setting = "--config";
         t.input_.config_file = "door.cfg";
       },
       "configuration", {"/door/door.cfg: File not found;", "correct --config=/etc/tapdek/door.cfg"}},
      {"short configuration", [](SetupCheckTest& t) { t.files_.Put("TAPDEK.CFG", Lines({"My BBS"})); },
       "configuration", {"/door/TAPDEK.CFG: Input past end of file;"}},
      {"blank node file line",
       [](SetupCheckTest& t) { t.files_.Put("TAPDEK.CFG", Lines({"My BBS", "Sam", ""})); }, "configuration",
       {"/door/TAPDEK.CFG: line 3 is blank"}},
      {"folder not there",
       [](SetupCheckTest& t) { t.input_.folder_failure = "--config=/x/T.CFG: folder /x: No such file or directory"; },
       "configuration", {"--config=/x/T.CFG: folder /x: No such file or directory;"}},
      {"no node file", [](SetupCheckTest& t) { t.files_.Put("TAPDEK.CFG", Lines({"B", "S", "NODES.CNF"})); },
       "node record",
       {"/door/NODES.CNF: File not found;", "tapdek-node /door/NODES.CNF set 1", "line 3 of /door/TAPDEK.CFG"}},
      {"no record for the node", [](SetupCheckTest& t) { t.input_.command_tail = "3"; }, "node record",
       {"/bbs/NODES.CNF: no record for node 3 (the file holds 1 whole record of 104 bytes)",
        "tapdek-node /bbs/NODES.CNF set 3"}},
      {"unknown drop-file name",
       [](SetupCheckTest& t) { t.files_.Put("/bbs/NODES.CNF", NodeRecord("/bbs/node1", "USERINFO.DAT")); },
       "drop file", {"/bbs/NODES.CNF: the drop-file name of node 1, \"USERINFO.DAT\", is not one the door reads",
                     "bytes 81-92 of record 1"}},
      {"blank drop-file name", [](SetupCheckTest& t) { t.files_.Put("/bbs/NODES.CNF", NodeRecord("/bbs/node1", "")); },
       "drop file", {"the drop-file name of node 1 is blank;"}},
      {"no drop file", [](SetupCheckTest& t) { t.files_.Put("/bbs/NODES.CNF", NodeRecord("/bbs/node2", "DOOR.SYS")); },
       "drop file",
       {"/bbs/node2/DOOR.SYS (read as DOOR.SYS): File not found;", "the folder /bbs/node2 and its parent are not there",
        "correct the folder (bytes 1-80 of record 1 in /bbs/NODES.CNF)"}},
      {"unreadable drop file",
       [](SetupCheckTest& t) {
         t.files_.PutUnreadable("/bbs/node1/DOOR.SYS", ErrorKind::kPermission, "Permission denied");
       },
       "drop file", {"Permission denied;", "the user the door runs as (bbs for this check"}},
      {"unreadable configuration",
       [](SetupCheckTest& t) { t.files_.PutUnreadable("TAPDEK.CFG", ErrorKind::kPermission, "Permission denied"); },
       "configuration", {"/door/TAPDEK.CFG: Permission denied;", "the user the door runs as (bbs"}},
      {"drop file named is short",
       [](SetupCheckTest& t) {
         t.input_.drop_file_named = "/sbbs/node1/DOOR32.SYS";
         t.input_.drop_file_setting = "--dropfile";
         t.files_.Put("/sbbs/node1/DOOR32.SYS", Lines({"2", "17"}));
       },
       "drop file",
       {"/sbbs/node1/DOOR32.SYS (read as DOOR32.SYS): Input past end of file;", "(the name in --dropfile="}},
      {"short drop file", [](SetupCheckTest& t) { t.files_.Put("/bbs/node1/DOOR.SYS", Lines({"COM1:", "38400"})); },
       "drop file", {"/bbs/node1/DOOR.SYS (read as DOOR.SYS): Input past end of file;", "shorter than a DOOR.SYS"}},
      {"DOOR32 handle no descriptor",
       [](SetupCheckTest& t) {
         t.files_.Put("/bbs/NODES.CNF", NodeRecord("/bbs/node1", "DOOR32.SYS"));
         t.files_.Put("/bbs/node1/DOOR32.SYS", Door32File(2, -1));
       },
       "line", {"/bbs/node1/DOOR32.SYS: comm handle -1 is not an open descriptor;", "--line=LINE or TAPDEK_LINE"}},
      {"DOOR32 comm type unknown",
       [](SetupCheckTest& t) {
         t.files_.Put("/bbs/NODES.CNF", NodeRecord("/bbs/node1", "DOOR32.SYS"));
         t.files_.Put("/bbs/node1/DOOR32.SYS", Door32File(7, 5));
       },
       "line", {"unknown comm type 7;", "must be 0, 1 or 2"}},
      {"DOOR32 handle not open",
       [](SetupCheckTest& t) {
         t.files_.Put("/bbs/NODES.CNF", NodeRecord("/bbs/node1", "DOOR32.SYS"));
         t.files_.Put("/bbs/node1/DOOR32.SYS", Door32File(2, 5));
         t.probe_.line_errors["telnet-answer-fd:5"] = "descriptor 5 is a folder";
       },
       "line",
       {"telnet-answer-fd:5 (DOOR32.SYS handle in /bbs/node1/DOOR32.SYS): descriptor 5 is a folder",
        "connection on descriptor 5", "--line=LINE or TAPDEK_LINE"}},
      {"named line does not open",
       [](SetupCheckTest& t) {
         t.input_.named_line = {"fd:9", "TAPDEK_LINE"};
         t.probe_.line_errors["fd:9"] = "descriptor 9 is a folder";
       },
       "line", {"fd:9 (TAPDEK_LINE): descriptor 9 is a folder", "correct TAPDEK_LINE"}},
      {"COM line does not open",
       [](SetupCheckTest& t) { t.probe_.line_errors["COM1"] = "No such file or directory"; }, "line",
       {"COM1 (COM1 in /bbs/node1/DOOR.SYS, by TAPDEK_COM1): No such file or directory;",
        "set TAPDEK_COM1 to the caller's line (unset, COM1 is /dev/ttyS0)"}},
      {"FOSSIL speed",
       [](SetupCheckTest& t) { t.files_.Put("/bbs/NODES.CNF", NodeRecord("/bbs/node1", "DOOR.SYS", "Y", "57600")); },
       "port", {"/bbs/NODES.CNF: port speed 57600 of record 1 is not one a FOSSIL driver takes", "bytes 99-104"}},
      {"console not a terminal", [](SetupCheckTest& t) { t.probe_.console_error = "not a terminal"; }, "console",
       {"TAPDEK_CONSOLE=/dev/pts/3: not a terminal;", "or none"}},
      {"log not writable",
       [](SetupCheckTest& t) {
         t.input_.log = "/var/log/tapdek.log";
         t.probe_.log_error = "Permission denied";
       },
       "log", {"/var/log/tapdek.log (TAPDEK_LOG): Permission denied;", "TAPDEK_LOG"}},
      {"negative node", [](SetupCheckTest& t) { t.input_.command_tail = "-1"; }, "node",
       {"node -1 on the command line is not a valid node number"}},
  };
  for (const Case& c : cases) {
    const SetupCheckInput saved_input = input_;
    const FakeFileSystem saved_files = files_;
    c.breaks(*this);
    const SetupReport report = Check();
    EXPECT_FALSE(report.ready()) << c.what;
    size_t failed = 0;
    for (const CheckStep& step : report.steps) failed += step.result == CheckResult::kFail;
    EXPECT_EQ(failed, 1u) << c.what << "\n" << FormatSetupReport(report);
    const CheckStep step = Step(report, c.step);
    EXPECT_EQ(step.result, CheckResult::kFail) << c.what << ": " << step.text;
    for (const std::string& said : c.says)
      EXPECT_NE(step.text.find(said), std::string::npos) << c.what << ": " << step.text << "\nlacks: " << said;
    input_ = saved_input;
    files_ = saved_files;
    probe_ = FakeSetupProbe();
  }
}

TEST_F(SetupCheckTest, StepsThatNeedAFailedOneAreSkippedAndTheRestStillChecked) {
  files_.Put("TAPDEK.CFG", Lines({"B", "S", "/nowhere/NODES.CNF"}));
  const SetupReport report = Check();
  EXPECT_EQ(Names(report), (std::vector<std::string>{"configuration", "node record", "drop file", "line", "port",
                                                      "console", "log"}));
  EXPECT_EQ(Step(report, "node record").result, CheckResult::kFail);
  EXPECT_EQ(Step(report, "drop file").result, CheckResult::kSkipped);
  EXPECT_EQ(Step(report, "line").result, CheckResult::kSkipped);
  EXPECT_EQ(Step(report, "port").result, CheckResult::kSkipped);
  EXPECT_EQ(Step(report, "console").result, CheckResult::kOk);
  EXPECT_EQ(Step(report, "log").result, CheckResult::kOk);
  EXPECT_TRUE(probe_.probed_lines.empty());
}

TEST_F(SetupCheckTest, LocalModeReadsOnlyTheConfigurationAndUsesNoLine) {
  input_.named_line = {"fd:3", "--line"};  // local mode ignores it, as a call does
  for (const char* tail : {"0", "", "x"}) {
    input_.command_tail = tail;
    files_.reads = 0;
    const SetupReport report = Check();
    EXPECT_TRUE(report.ready()) << tail;
    EXPECT_EQ(report.node, 0);
    EXPECT_EQ(Names(report), (std::vector<std::string>{"configuration", "local mode", "node record", "drop file",
                                                        "line", "port", "console", "log"}));
    EXPECT_EQ(Step(report, "port").text, "not read in local mode");
    EXPECT_EQ(files_.reads, 1) << tail;
    EXPECT_TRUE(probe_.probed_lines.empty());
  }
}

TEST_F(SetupCheckTest, NamedLineWinsAndTheDoor32HandleIsNotChecked) {
  files_.Put("/bbs/NODES.CNF", NodeRecord("/bbs/node1", "DOOR32.SYS"));
  files_.Put("/bbs/node1/DOOR32.SYS", Door32File(2, -1));
  input_.named_line = {"tcp:127.0.0.1:2323", "--line"};
  const SetupReport report = Check();
  EXPECT_TRUE(report.ready()) << FormatSetupReport(report);
  EXPECT_EQ(Step(report, "line").text, "tcp:127.0.0.1:2323 (--line): looks fine");
  EXPECT_EQ(probe_.probed_lines, std::vector<std::string>{"tcp:127.0.0.1:2323"});
}

TEST_F(SetupCheckTest, NodeNumberIsTakenAsACallTakesIt) {
  input_.command_tail = "123";  // a call reads two characters: node 12
  const SetupReport report = Check();
  EXPECT_EQ(report.node, 12);
  EXPECT_NE(Step(report, "node record").text.find("no record for node 12"), std::string::npos);
}

TEST_F(SetupCheckTest, LogSettingsAndALocalCaller) {
  files_.Put("/bbs/node1/DOOR.SYS", "COM0:" + kDoorSys.substr(5));
  input_.log = "none";
  const SetupReport report = Check();
  EXPECT_TRUE(report.ready());
  EXPECT_EQ(Names(report), (std::vector<std::string>{"configuration", "node record", "drop file", "line", "port",
                                                      "console", "log"}));
  EXPECT_EQ(Step(report, "port").text, "none: the caller is local");
  EXPECT_EQ(Step(report, "line").text.rfind("none: the drop file calls the caller local", 0), 0u);
  EXPECT_EQ(Step(report, "log").text, "TAPDEK_LOG=none: no call log");
  EXPECT_EQ(probe_.appended, "");
}

TEST(SetupReportTest, FormatsOneLinePerStepAndTheVerdict) {
  SetupReport report;
  report.node = 2;
  report.steps = {{"configuration", CheckResult::kOk, "fine"},
                  {"node record", CheckResult::kFail, "broken"},
                  {"drop file", CheckResult::kSkipped, "not checked"}};
  EXPECT_EQ(FormatSetupReport(report),
            "Checking node 2 as a call would start it; nothing is read from the line.\n"
            "ok    configuration  fine\n"
            "FAIL  node record    broken\n"
            "skip  drop file      not checked\n"
            "Not ready: 1 step marked FAIL.\n");
  report.steps.resize(1);
  EXPECT_EQ(FormatSetupReport(report).substr(FormatSetupReport(report).find("fine\n") + 5),
            "Ready: a call on node 2 would start.\n");
}

}  // namespace
}  // namespace tapdek

namespace tapdek {
namespace {

// Run from a shell, the check meets what only a call brings: the drop file
// the BBS writes into its folder, the descriptor it passes.
TEST_F(SetupCheckTest, WhatComesWithTheCallIsNoFailureOutsideOne) {
  struct Case {
    const char* what;
    std::function<void(SetupCheckTest&)> setup;
    const char* step;
    const char* says;
  };
  const std::vector<Case> cases = {
      {"drop file missing from its folder",
       [](SetupCheckTest& t) {
         t.files_ = FakeFileSystem();
         t.files_.Put("TAPDEK.CFG", Lines({"My BBS", "Sam Sysop", "/bbs/NODES.CNF"}));
         t.files_.Put("/bbs/NODES.CNF", NodeRecord("/bbs/node1", "DOOR.SYS"));
         t.probe_.folders = {"/bbs/node1"};
       },
       "drop file", "not there now: the BBS writes it when a caller opens the door (the folder is there)"},
      {"drop folder made at the node's first call",
       [](SetupCheckTest& t) {
         t.input_.drop_file_named = "/enigma/drop/node1/door32.sys";
         t.input_.drop_file_setting = "--dropfile";
         t.probe_.folders = {"/enigma/drop"};
       },
       "drop file", "a BBS that makes it at the node's first call makes it in /enigma/drop)"},
      {"DOOR32 handle only the BBS passes",
       [](SetupCheckTest& t) {
         t.files_.Put("/bbs/NODES.CNF", NodeRecord("/bbs/node1", "DOOR32.SYS"));
         t.files_.Put("/bbs/node1/DOOR32.SYS", Door32File(2, 5));
         t.probe_.line_errors["telnet-answer-fd:5"] = "descriptor 5 is not open (Bad file descriptor)";
         t.probe_.not_open = {"telnet-answer-fd:5"};
       },
       "line", "descriptor 5 is not open (Bad file descriptor) here: the BBS passes it"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const SetupCheckInput saved_input = input_;
    const FakeFileSystem saved_files = files_;
    c.setup(*this);
    const SetupReport report = Check();
    EXPECT_TRUE(report.ready()) << FormatSetupReport(report);
    EXPECT_EQ(Step(report, c.step).result, CheckResult::kAtCall);
    EXPECT_NE(Step(report, c.step).text.find(c.says), std::string::npos) << Step(report, c.step).text;
    EXPECT_NE(FormatSetupReport(report).find("\ncall  " + std::string(c.step)), std::string::npos);
    EXPECT_NE(FormatSetupReport(report).find("\nReady as far as can be told outside a call: a call on node 1 would "
                                             "start; what is marked call comes with it.\n"),
              std::string::npos);
    EXPECT_TRUE(report.line.empty());
    input_ = saved_input;
    files_ = saved_files;
    probe_ = FakeSetupProbe();
  }
}

// The drop file named on the command line: no node record; without a
// configuration file the names come from a drop file that carries them.
TEST_F(SetupCheckTest, NamedDropFileNeedsNoNodeRecord) {
  files_ = FakeFileSystem();
  input_.drop_file_named = "/bbs/node1/DORINFO1.DEF";
  input_.drop_file_setting = "--dropfile";
  files_.Put("/bbs/node1/DORINFO1.DEF", kDorinfo);
  SetupReport report = Check();
  EXPECT_TRUE(report.ready()) << FormatSetupReport(report);
  EXPECT_EQ(Step(report, "node record").result, CheckResult::kSkipped);
  EXPECT_EQ(Step(report, "node record").text, "not read: --dropfile=/bbs/node1/DORINFO1.DEF names the drop file");
  EXPECT_NE(Step(report, "configuration").text.find("/door/TAPDEK.CFG: not there, and not needed"), std::string::npos);
  EXPECT_EQ(Step(report, "names").result, CheckResult::kOk);
  EXPECT_EQ(report.line, "COM2");

  // DOOR32.SYS names no sysop: without TAPDEK.CFG the names step fails.
  input_.drop_file_named = "/bbs/node1/door32.sys";
  files_.Put("/bbs/node1/door32.sys", Door32File(0, 0));
  report = Check();
  EXPECT_FALSE(report.ready());
  EXPECT_EQ(Step(report, "names").result, CheckResult::kFail);
  EXPECT_NE(Step(report, "names").text.find("write /door/TAPDEK.CFG with the BBS's name on line 1"), std::string::npos)
      << Step(report, "names").text;

  // Two lines are enough then.
  files_.Put("TAPDEK.CFG", Lines({"My BBS", "Sam Sysop"}));
  report = Check();
  EXPECT_TRUE(report.ready()) << FormatSetupReport(report);
  EXPECT_EQ(Step(report, "configuration").text, "/door/TAPDEK.CFG: BBS \"My BBS\", sysop \"Sam Sysop\"");
}

}  // namespace
}  // namespace tapdek
