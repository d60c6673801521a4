#include "render/rip_parser.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace tapdek::render {
namespace {

// Items written compactly: "|name args" for a command, "text" for text.
std::vector<std::string> Parsed(const std::string& stream) {
  std::vector<std::string> out;
  for (const RipItem& item : ParseRip(stream)) {
    out.push_back(item.kind == RipItem::Kind::kCommand ? "|" + item.name + " " + item.data : item.data);
  }
  return out;
}

TEST(RipParser, CommandsCountOnlyAtTheStartOfALine) {
  struct Case {
    std::string stream;
    std::vector<std::string> items;
  };
  const std::vector<Case> cases = {
      {"!|c0F|W00", {"|c 0F", "|W 00"}},
      {"\r\n!|c0F", {"\r\n", "|c 0F"}},
      {"\n!|c0F", {"\n", "|c 0F"}},
      // After a cursor move, or a CR alone, the "!" is text.
      {"\x1b[1;1H!|c0F", {"\x1b[1;1H!|c0F"}},
      {"\r!|c0F", {"\r!|c0F"}},
      {"ab!|c0F", {"ab!|c0F"}},
      // The line end closes the RIPscrip line and is not text.
      {"!|c0F\r\n!|c01\r\nhi", {"|c 0F", "|c 01", "hi"}},
      {"!|1K|*|#|#|#", {"|1K ", "|* ", "|# ", "|# ", "|# "}},
      {"!no command\r\n", {}},
      // Ctrl-A and Ctrl-B begin a line as "!" does, and only where it may.
      {"\x01|c0F\r\n\x02|c01", {"|c 0F", "|c 01"}},
      {"ab\x01|c0F", {"ab\x01|c0F"}},
  };
  for (const Case& c : cases) EXPECT_EQ(Parsed(c.stream), c.items) << c.stream;
}

TEST(RipParser, BackslashesMakeCharactersLiteralAndContinueLines) {
  EXPECT_EQ(Parsed("!|1U0A5S00000X00<>\\!<>\\!|c01"), (std::vector<std::string>{"|1U 0A5S00000X00<>!<>!", "|c 01"}));
  EXPECT_EQ(Parsed("!|1U7S8G00003G00<>\\|<>\\|"), (std::vector<std::string>{"|1U 7S8G00003G00<>|<>|"}));
  EXPECT_EQ(Parsed("!|@0000a\\\\b"), (std::vector<std::string>{"|@ 0000a\\b"}));
  EXPECT_EQ(Parsed("!|L0000\\\r\n1010|c02"), (std::vector<std::string>{"|L 00001010", "|c 02"}));
  EXPECT_EQ(Parsed("!|L0000\\\n1010"), (std::vector<std::string>{"|L 00001010"}));
}

TEST(RipParser, NamesCarryTheirLevelDigits) {
  const std::vector<RipItem> items = ParseRip("!|1B0K|10Xab|c0F");
  ASSERT_EQ(items.size(), 3u);
  EXPECT_EQ(items[0].name, "1B");
  EXPECT_EQ(items[1].name, "10X");
  EXPECT_EQ(items[1].data, "ab");
  EXPECT_EQ(items[2].name, "c");
}

TEST(RipParser, MegaNumbers) {
  int v = -1;
  EXPECT_TRUE(MegaNumber("5S", 0, 2, v));
  EXPECT_EQ(v, 208);
  EXPECT_TRUE(MegaNumber("x01EA", 1, 4, v));
  EXPECT_EQ(v, 1810);
  EXPECT_TRUE(MegaNumber("zz", 0, 2, v));
  EXPECT_EQ(v, 1295);
  // Six digits: up to 2176782335, held at the largest int.
  EXPECT_TRUE(MegaNumber("ZIK0ZJ", 0, 6, v));
  EXPECT_EQ(v, 2147483647);
  EXPECT_TRUE(MegaNumber("ZIK0ZK", 0, 6, v));
  EXPECT_EQ(v, 2147483647);
  EXPECT_TRUE(MegaNumber("zzzzzz", 0, 6, v));
  EXPECT_EQ(v, 2147483647);
  EXPECT_TRUE(MegaNumber("ZIK0ZI", 0, 6, v));
  EXPECT_EQ(v, 2147483646);
  EXPECT_FALSE(MegaNumber("5", 0, 2, v));
  EXPECT_FALSE(MegaNumber("5-", 0, 2, v));
  EXPECT_FALSE(MegaNumber("12", 1, 2, v));
}

}  // namespace
}  // namespace tapdek::render
