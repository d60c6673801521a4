#include "kit/connection/line_choice.h"

#include <gtest/gtest.h>

#include <string>

#include "platform/fakes/fake_services.h"

namespace tapdek {
namespace {

DropFileLine Door32(int comm_type, int handle) {
  DropFileLine drop;
  drop.file = "/bbs/node1/door32.sys";
  drop.door32 = true;
  drop.comm_type = comm_type;
  drop.handle = handle;
  drop.com_port = comm_type == 0 ? 0 : 1;
  return drop;
}

DropFileLine DoorSys(int com_port) {
  DropFileLine drop;
  drop.file = "/bbs/node1/door.sys";
  drop.com_port = com_port;
  return drop;
}

TEST(LineChoiceTest, NamedLineThenDoor32HandleThenComSetting) {
  struct Case {
    const char* what;
    NamedLine named;
    DropFileLine drop;
    LineSource source;
    std::string line;
    int com_port;
    std::string described;
  };
  const Case cases[] = {
      // ENiGMA: type 2, handle -1, the line named; the handle is not looked at.
      {"named over a bad handle", {"tcp:127.0.0.1:7000", "--line"}, Door32(2, -1), LineSource::kNamed,
       "tcp:127.0.0.1:7000", 1, "tcp:127.0.0.1:7000 (--line)"},
      {"named over an unknown comm type", {"stdio", "TAPDEK_LINE"}, Door32(7, 3), LineSource::kNamed, "stdio", 1,
       "stdio (TAPDEK_LINE)"},
      {"named makes a local caller remote", {"stdio", "--line"}, Door32(0, -1), LineSource::kNamed, "stdio", 1,
       "stdio (--line)"},
      {"named keeps the file's port", {"fd:6", "--line"}, DoorSys(2), LineSource::kNamed, "fd:6", 2,
       "fd:6 (--line)"},
      {"DOOR32 descriptor", {}, Door32(1, 7), LineSource::kDoor32Handle, "fd:7", 1,
       "fd:7 (DOOR32.SYS handle in /bbs/node1/door32.sys)"},
      {"DOOR32 telnet socket", {}, Door32(2, 0), LineSource::kDoor32Handle, "telnet-answer-fd:0", 1,
       "telnet-answer-fd:0 (DOOR32.SYS handle in /bbs/node1/door32.sys)"},
      {"DOOR32 local", {}, Door32(0, -1), LineSource::kLocal, "", 0, "local"},
      {"COM port", {}, DoorSys(3), LineSource::kComSetting, "COM3", 3,
       "COM3 (COM3 in /bbs/node1/door.sys, by TAPDEK_COM3)"},
      {"COM0", {}, DoorSys(0), LineSource::kLocal, "", 0, "local"},
  };
  FakeLineOpener lines;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const LineChoice choice = ChooseLine(c.named, c.drop, lines);
    EXPECT_EQ(choice.error, "");
    EXPECT_EQ(choice.source, c.source);
    EXPECT_EQ(choice.line, c.line);
    EXPECT_EQ(choice.com_port, c.com_port);
    EXPECT_EQ(DescribeLine(choice), c.described);
  }
  EXPECT_TRUE(lines.opened.empty());  // deciding opens nothing
}

TEST(LineChoiceTest, BadDoor32LineWithoutANamedOneIsAnError) {
  FakeLineOpener lines;
  EXPECT_EQ(ChooseLine({}, Door32(1, -1), lines).error, "comm handle -1 is not an open descriptor");
  EXPECT_EQ(ChooseLine({}, Door32(2, -5), lines).error, "comm handle -5 is not an open descriptor");
  EXPECT_EQ(ChooseLine({}, Door32(3, 5), lines).error, "unknown comm type 3");
  EXPECT_EQ(ChooseLine({}, Door32(-1, 5), lines).error, "unknown comm type -1");
}

}  // namespace
}  // namespace tapdek
