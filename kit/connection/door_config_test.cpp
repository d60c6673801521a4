#include "kit/connection/door_config.h"

#include <gtest/gtest.h>

#include <string>

#include "kit/door_end.h"
#include "kit/testing/fake_door.h"

namespace tapdek {
namespace {

TEST(DoorConfigTest, TakesTheFirstFileFoundOfItsNames) {
  FakeDoor door;
  door.files.Put("TAPDEK.CFG", "Tapdek BBS\r\nSam\r\n/bbs/NODES.CNF\r\n");
  EXPECT_EQ(ReadDoorConfig(door.ctx, {"ASKDOOR.CFG", "TAPDEK.CFG"}), "/bbs/NODES.CNF");
  EXPECT_EQ(door.ctx.s.BbsName, "Tapdek BBS");
  door.files.Put("ASKDOOR.CFG", "Ask BBS\nAnn\n/bbs/ASK.CNF\n");
  EXPECT_EQ(ReadDoorConfig(door.ctx, {"ASKDOOR.CFG", "TAPDEK.CFG"}), "/bbs/ASK.CNF");
  EXPECT_EQ(door.ctx.s.SysopName, "Ann");
}

TEST(DoorConfigTest, ANamedFileWinsAndFailuresNameItAsWritten) {
  FakeDoor door;
  door.files.Put("TAPDEK.CFG", "Here\r\nSam\r\nNODES.CNF\r\n");
  door.ctx.call.config_named = "/opt/tapdek/door/OTHER.CFG";
  door.ctx.call.config_file = "OTHER.CFG";  // the door runs in its folder
  try {
    ReadDoorConfig(door.ctx, {"TAPDEK.CFG"});
    ADD_FAILURE() << "read " << door.ctx.s.BbsName;
  } catch (const FatalError& e) {
    EXPECT_STREQ(e.what(), "/opt/tapdek/door/OTHER.CFG: File not found");
  }
  door.files.Put("OTHER.CFG", "There\r\nSam\r\n");
  try {
    ReadDoorConfig(door.ctx, {"TAPDEK.CFG"});
    ADD_FAILURE() << "read a short file";
  } catch (const FatalError& e) {
    EXPECT_STREQ(e.what(), "/opt/tapdek/door/OTHER.CFG: Input past end of file");
  }
  EXPECT_EQ(door.ctx.s.BbsName, "There");
}

}  // namespace
}  // namespace tapdek
