#include "kit/connection/node_config.h"

#include <gtest/gtest.h>

#include <climits>
#include <string>

namespace tapdek {
namespace {

namespace nr = node_record;

// A record with each field's text put at its offset, blanks elsewhere.
std::string Record(const std::string& dir, const std::string& name, const std::string& irq,
                   const std::string& unused, const std::string& fossil, const std::string& speed) {
  std::string r(nr::kSize, ' ');
  r.replace(nr::kDirOffset, dir.size(), dir);
  r.replace(nr::kNameOffset, name.size(), name);
  r.replace(nr::kIrqOffset, irq.size(), irq);
  r.replace(nr::kUnusedOffset, unused.size(), unused);
  r.replace(nr::kFossilOffset, fossil.size(), fossil);
  r.replace(nr::kSpeedOffset, speed.size(), speed);
  return r;
}

TEST(NodeConfigTest, TakesTheFieldsTrimmedAndUpperCased) {
  const NodeConfig n =
      ParseNodeRecord(Record("  /bbs/node1", "door.sys", " 5", "xyz", "y", "38400"));
  EXPECT_EQ(n.DropFileDir, "/BBS/NODE1");
  EXPECT_EQ(n.DropFileName, "DOOR.SYS");
  EXPECT_EQ(n.ComIrq, 5);
  EXPECT_EQ(n.UseFossil, 1);
  EXPECT_EQ(n.PortSpeed, 38400);

  const NodeConfig blank = ParseNodeRecord(std::string(nr::kSize, ' '));
  EXPECT_EQ(blank.DropFileDir, "");
  EXPECT_EQ(blank.DropFileName, "");
  EXPECT_EQ(blank.ComIrq, 0);
  EXPECT_EQ(blank.UseFossil, 0);
  EXPECT_EQ(blank.PortSpeed, 0);

  // Fields run to their width and no further: the speed field's digits do
  // not reach into the flag, and a text filling the name holds all 12.
  const NodeConfig full =
      ParseNodeRecord(Record(std::string(80, 'd'), "DORINFO1.DEF", "12", "", "N", "115200"));
  EXPECT_EQ(full.DropFileDir, std::string(80, 'D'));
  EXPECT_EQ(full.DropFileName, "DORINFO1.DEF");
  EXPECT_EQ(full.ComIrq, 12);
  EXPECT_EQ(full.UseFossil, 0);
  EXPECT_EQ(full.PortSpeed, 115200);
}

TEST(NodeConfigTest, FindsOnlyWholeRecords) {
  const std::string one = Record("/ONE", "DOOR.SYS", "", "", "Y", "2400");
  const std::string two = Record("/TWO", "TRIBBS.SYS", "", "", "N", "9600");
  const std::string file = one + two + two.substr(0, 50);  // a short third record
  const struct {
    int node;
    bool found;
    const char* dir;
  } cases[] = {
      {1, true, "/ONE"}, {2, true, "/TWO"}, {3, false, ""},       {4, false, ""},
      {0, false, ""},    {-1, false, ""},   {INT_MIN, false, ""}, {INT_MAX, false, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.node);
    NodeConfig n;
    EXPECT_EQ(FindNodeRecord(file, c.node, n), c.found);
    EXPECT_EQ(n.DropFileDir, c.dir);
  }
  NodeConfig n;
  EXPECT_FALSE(FindNodeRecord("", 1, n));
  EXPECT_FALSE(FindNodeRecord(one.substr(0, nr::kSize - 1), 1, n));
}

TEST(NodeConfigTest, FormattedRecordReadsBack) {
  std::string record, error;
  ASSERT_TRUE(FormatNodeRecord({"/bbs/node7", "door.sys", "5", "Y", "38400"}, record, error))
      << error;
  ASSERT_EQ(record.size(), nr::kSize);
  EXPECT_EQ(record.substr(nr::kUnusedOffset, nr::kUnusedWidth), "   ");
  NodeConfig n;
  ASSERT_TRUE(FindNodeRecord(record, 1, n));
  EXPECT_EQ(n.DropFileDir, "/BBS/NODE7");
  EXPECT_EQ(n.DropFileName, "DOOR.SYS");
  EXPECT_EQ(n.ComIrq, 5);
  EXPECT_EQ(n.UseFossil, 1);
  EXPECT_EQ(n.PortSpeed, 38400);

  // Every field at its full width, and every field empty.
  ASSERT_TRUE(
      FormatNodeRecord({std::string(80, 'A'), "DORINFO1.DEF", "15", "N", "115200"}, record, error));
  n = ParseNodeRecord(record);
  EXPECT_EQ(n.DropFileDir, std::string(80, 'A'));
  EXPECT_EQ(n.DropFileName, "DORINFO1.DEF");
  EXPECT_EQ(n.ComIrq, 15);
  EXPECT_EQ(n.PortSpeed, 115200);
  ASSERT_TRUE(FormatNodeRecord({}, record, error));
  EXPECT_EQ(record, std::string(nr::kSize, ' '));
}

TEST(NodeConfigTest, FormatRefusesWhatDoesNotFit) {
  const struct {
    NodeRecordFields fields;
    std::string error;
  } cases[] = {
      {{std::string(81, 'd'), "DOOR.SYS", "", "", ""},
       "drop-file directory \"" + std::string(81, 'd') + "\" is longer than 80 characters"},
      {{"/bbs", "TOOLONGNAME.SYS", "", "", ""},
       "drop-file name \"TOOLONGNAME.SYS\" is longer than 12 characters"},
      {{"/bbs", "DOOR.SYS", "123", "", ""},
       "interrupt line \"123\" is not a number of at most 2 digits"},
      {{"/bbs", "DOOR.SYS", "5a", "", ""},
       "interrupt line \"5a\" is not a number of at most 2 digits"},
      {{"/bbs", "DOOR.SYS", "", "X", ""}, "FOSSIL flag \"X\" is not Y, N or blank"},
      {{"/bbs", "DOOR.SYS", "", "YY", ""}, "FOSSIL flag \"YY\" is not Y, N or blank"},
      {{"/bbs", "DOOR.SYS", "", "", "1234567"},
       "port speed \"1234567\" is not a number of at most 6 digits"},
      {{"/bbs", "DOOR.SYS", "", "", "-2400"},
       "port speed \"-2400\" is not a number of at most 6 digits"},
  };
  for (const auto& c : cases) {
    std::string record = "untouched", error;
    EXPECT_FALSE(FormatNodeRecord(c.fields, record, error));
    EXPECT_EQ(error, c.error);
    EXPECT_EQ(record, "untouched");
  }
}

}  // namespace
}  // namespace tapdek
