#include "platform/pure/taken_input.h"

#include <gtest/gtest.h>

#include <string>

namespace tapdek {
namespace {

std::string Drain(TakenInput& input) {
  std::string out;
  for (int c; (c = input.Pop()) >= 0;) out += static_cast<char>(c);
  return out;
}

// Bytes come out in order across the buffer's growth and across the moves
// that reuse the room of bytes already read; past the cap they are dropped.
TEST(TakenInputTest, KeepsOrderAcrossGrowthAndReuseAndDropsPastTheCap) {
  TakenInput input;
  EXPECT_EQ(input.Pop(), -1);
  std::string sent, got;
  for (int i = 0; i < 40; ++i) {
    const std::string part(static_cast<size_t>(37 + i * 11), static_cast<char>('a' + i % 26));
    input.Keep(part.data(), part.size());
    sent += part;
    // Read part of it back, so that later bytes move down into its room.
    for (int n = 0; n < 50 && !input.empty(); ++n) got += static_cast<char>(input.Pop());
  }
  got += Drain(input);
  EXPECT_EQ(got, sent);

  // What the kernel writes into Room counts once Took says so.
  std::span<char> room = input.Room();
  ASSERT_GE(room.size(), 3u);
  room[0] = 'x', room[1] = 'y', room[2] = 'z';
  input.Took(2);
  char moved[8];
  EXPECT_EQ(input.Move(moved, sizeof moved), 2u);
  EXPECT_EQ(std::string(moved, 2), "xy");

  const std::string flood(TakenInput::kCap + 100, 'f');
  input.Keep(flood.data(), flood.size());
  EXPECT_TRUE(input.Room().empty());
  EXPECT_EQ(Drain(input).size(), TakenInput::kCap);
  EXPECT_FALSE(input.Room().empty());
}

}  // namespace
}  // namespace tapdek
