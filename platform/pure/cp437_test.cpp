#include "platform/pure/cp437.h"

#include <utility>

#include <gtest/gtest.h>

namespace tapdek {
namespace {

TEST(Cp437Test, GlyphsOfControlAndGraphicBytes) {
  const std::pair<unsigned char, const char*> cases[] = {
      {0, " "},  {1, "☺"},  {7, "•"},   {13, "♪"},  {14, "♫"},  {27, "←"},  {65, "A"},
      {127, "⌂"}, {130, "é"}, {176, "░"}, {205, "═"}, {219, "█"}, {254, "■"}, {255, " "},
  };
  for (const auto& [byte, glyph] : cases) {
    EXPECT_EQ(Cp437ToUtf8(byte), glyph) << int(byte);
  }
  EXPECT_EQ(UnicodeToCp437(U'═'), 205);
  EXPECT_EQ(UnicodeToCp437(U'☺'), 1);
  EXPECT_EQ(UnicodeToCp437(U' '), 32);
  EXPECT_EQ(UnicodeToCp437(U'\u00A0'), 255);
  EXPECT_EQ(UnicodeToCp437(U'€'), -1);
}

}  // namespace
}  // namespace tapdek
