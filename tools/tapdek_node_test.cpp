#include <stdlib.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "kit/connection/node_config.h"
#include "platform/fakes/scratch_folder.h"
#include "testing/harness.h"

namespace tapdek {
namespace {

namespace fs = std::filesystem;

using e2e::ReadFileBytes;

class TapdekNodeTest : public ::testing::Test {
 protected:

  e2e::ProgramRun Run(const std::vector<std::string>& args) { return e2e::RunProgram("tapdek-node", args); }

  ScratchFolder scratch_{"tapdek-node-test"};
  const fs::path dir_ = scratch_.path();
  const std::string file_ = scratch_.Path("NODES.CNF");
};

TEST_F(TapdekNodeTest, SetMakesRecordsTheDoorReadsAndKeepsTheOthers) {
  e2e::ProgramRun r = Run({file_, "set", "2", "--dir", "/sbbs/node2", "--name", "door32.sys", "--fossil", "y",
                  "--speed", "38400", "--irq", "4"});
  ASSERT_EQ(r.code, 0) << r.err;
  std::string bytes = ReadFileBytes(file_);
  ASSERT_EQ(bytes.size(), 2 * node_record::kSize);
  EXPECT_EQ(bytes.substr(0, node_record::kSize), std::string(node_record::kSize, ' '));
  NodeConfig n;
  ASSERT_TRUE(FindNodeRecord(bytes, 2, n));
  EXPECT_EQ(n.DropFileDir, "/SBBS/NODE2");
  EXPECT_EQ(n.DropFileName, "DOOR32.SYS");
  EXPECT_EQ(n.ComIrq, 4);
  EXPECT_EQ(n.UseFossil, 1);
  EXPECT_EQ(n.PortSpeed, 38400);

  const std::string record2 = bytes.substr(node_record::kSize);
  r = Run({file_, "set", "1", "--dir", "/home/bbs/node1", "--name", "DOOR.SYS"});
  ASSERT_EQ(r.code, 0) << r.err;
  bytes = ReadFileBytes(file_);
  ASSERT_EQ(bytes.size(), 2 * node_record::kSize);
  EXPECT_EQ(bytes.substr(node_record::kSize), record2);
  ASSERT_TRUE(FindNodeRecord(bytes, 1, n));
  EXPECT_EQ(n.DropFileName, "DOOR.SYS");
  EXPECT_EQ(n.UseFossil, 0);
  EXPECT_EQ(n.PortSpeed, 0);

  r = Run({file_, "show"});
  EXPECT_EQ(r.code, 0);
  EXPECT_EQ(r.out,
            "node 1: dir \"/home/bbs/node1\", name \"DOOR.SYS\", irq \"\", fossil \"\", speed \"\"\n"
            "node 2: dir \"/sbbs/node2\", name \"door32.sys\", irq \"4\", fossil \"Y\", speed \"38400\"\n");
  r = Run({file_, "show", "2"});
  EXPECT_EQ(r.code, 0);
  EXPECT_EQ(r.out, "node 2: dir \"/sbbs/node2\", name \"door32.sys\", irq \"4\", fossil \"Y\", speed \"38400\"\n");
}

TEST_F(TapdekNodeTest, RefusesWhatDoesNotFitAndLeavesTheFileAlone) {
  ASSERT_EQ(Run({file_, "set", "1", "--dir", "/bbs", "--name", "DOOR.SYS"}).code, 0);
  const std::string before = ReadFileBytes(file_);
  struct Case {
    std::vector<std::string> args;
    int code;
    std::string err;  // first line of the message
  };
  const std::string set = "set";
  const Case cases[] = {
      {{set, "1", "--dir", std::string(81, 'd'), "--name", "DOOR.SYS"},
       1,
       "drop-file directory \"" + std::string(81, 'd') + "\" is longer than 80 characters"},
      {{set, "1", "--dir", "/bbs", "--name", "DOOR32.SYS.OLD"}, 1,
       "drop-file name \"DOOR32.SYS.OLD\" is longer than 12 characters"},
      {{set, "1", "--dir", "/bbs", "--name", "DOOR.SYS", "--irq", "123"}, 1,
       "interrupt line \"123\" is not a number of at most 2 digits"},
      {{set, "1", "--dir", "/bbs", "--name", "DOOR.SYS", "--irq", "-1"}, 1,
       "interrupt line \"-1\" is not a number of at most 2 digits"},
      {{set, "1", "--dir", "/bbs", "--name", "DOOR.SYS", "--fossil", "yes"}, 1,
       "FOSSIL flag \"yes\" is not Y, N or blank"},
      {{set, "1", "--dir", "/bbs", "--name", "DOOR.SYS", "--speed", "1152000"}, 1,
       "port speed \"1152000\" is not a number of at most 6 digits"},
      {{set, "1", "--dir", "/bbs", "--name", "DOOR.SYS", "--speed", "fast"}, 1,
       "port speed \"fast\" is not a number of at most 6 digits"},
      {{set, "0", "--dir", "/bbs", "--name", "DOOR.SYS"}, 1, "node number \"0\" is not 1 to 99"},
      {{set, "100", "--dir", "/bbs", "--name", "DOOR.SYS"}, 1, "node number \"100\" is not 1 to 99"},
      {{set, "1", "--name", "DOOR.SYS"}, 1, "set needs --dir"},
      {{set, "1", "--dir", "/bbs"}, 1, "set needs --name"},
      {{set, "1", "--dir", "/bbs", "--name"}, 1, "--name needs a value"},
      {{set, "1", "--dir", "/bbs", "--name", "DOOR.SYS", "--port", "1"}, 1, "unknown option --port"},
      {{"delete", "1"}, 1, "unknown command delete"},
      {{"show", "3"}, 2, file_ + ": no record for node 3 (the file holds 1)"},
  };
  for (const Case& c : cases) {
    std::vector<std::string> args{file_};
    args.insert(args.end(), c.args.begin(), c.args.end());
    const e2e::ProgramRun r = Run(args);
    EXPECT_EQ(r.code, c.code) << c.err;
    EXPECT_EQ(r.err.substr(0, r.err.find('\n')), "tapdek-node: " + c.err);
    EXPECT_EQ(ReadFileBytes(file_), before) << c.err;
  }
}

TEST_F(TapdekNodeTest, FileErrorsEndWithCodeTwo) {
  e2e::ProgramRun r = Run({file_, "show"});
  EXPECT_EQ(r.code, 2);
  EXPECT_EQ(r.err, "tapdek-node: " + file_ + ": No such file or directory\n");

  // A file that is not whole records is not written over.
  std::ofstream(file_, std::ios::binary) << std::string(node_record::kSize + 3, 'x');
  r = Run({file_, "set", "1", "--dir", "/bbs", "--name", "DOOR.SYS"});
  EXPECT_EQ(r.code, 2);
  EXPECT_EQ(r.err, "tapdek-node: " + file_ + ": 107 bytes is not a whole number of 104-byte records; not a node file?\n");
  EXPECT_EQ(ReadFileBytes(file_), std::string(node_record::kSize + 3, 'x'));

  r = Run({(dir_ / "missing" / "NODES.CNF").string(), "set", "1", "--dir", "/bbs", "--name", "DOOR.SYS"});
  EXPECT_EQ(r.code, 2);
  EXPECT_NE(r.err.find("No such file or directory"), std::string::npos) << r.err;
}

TEST_F(TapdekNodeTest, HelpAndBareCallShowUsage) {
  e2e::ProgramRun r = Run({"--help"});
  EXPECT_EQ(r.code, 0);
  EXPECT_EQ(r.out.rfind("usage: tapdek-node FILE show [N]\n", 0), 0u) << r.out;
  r = Run({});
  EXPECT_EQ(r.code, 1);
  EXPECT_NE(r.err.find("usage:"), std::string::npos);
}

}  // namespace
}  // namespace tapdek
