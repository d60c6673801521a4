// askdoor's test: the whole call on a fake line and clock, as a door
// author tests a door.

#include <gtest/gtest.h>
#include <tapdek/tapdek_kit_testing.h>

#include <string>

#include "ask_door.h"

namespace {

bool Has(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

TEST(AskDoorTest, AsksGreetsAndHandsTheCallerBack) {
  tapdek::FakeDoor door;
  door.SetUpCall("ASKDOOR.CFG");
  door.Type({"blue\r", "n", "secret\r", " "});
  EXPECT_EQ(door.RunBody([&] { tapdek::AskDoor(door.ctx); }), 0);
  EXPECT_TRUE(Has(door.Sent(), "Welcome to AskDoor, JOE USER!"));
  EXPECT_TRUE(Has(door.Sent(), "So it is blue."));
  EXPECT_TRUE(Has(door.Sent(), "Fine, no more facts."));
  EXPECT_TRUE(Has(door.Sent(), "That was 6 characters."));
  EXPECT_FALSE(Has(door.Sent(), "secret"));  // the masked line is not echoed
  EXPECT_TRUE(Has(door.Sent(), "Returning you to My BBS"));
}

TEST(AskDoorTest, AnEmptyAnswerIsASecret) {
  tapdek::FakeDoor door;
  door.SetUpCall();  // TAPDEK.CFG serves when there is no ASKDOOR.CFG
  door.Type({"\r", "\r", "\r", " "});
  EXPECT_EQ(door.RunBody([&] { tapdek::AskDoor(door.ctx); }), 0);
  EXPECT_TRUE(Has(door.Sent(), "So it is a secret."));
  EXPECT_TRUE(Has(door.Sent(), "Last one:"));
}

}  // namespace
