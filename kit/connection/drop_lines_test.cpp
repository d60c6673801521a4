#include "kit/connection/drop_lines.h"

#include <gtest/gtest.h>

namespace tapdek {

TEST(DropLinesTest, LinesEndAtCrLfCrOrLfAndAreFoundInAnyOrder) {
  const std::string bytes = std::string("  COM1:\r\n38400\rJOE\nUSER\r\n\r\n 12 \0\t\nlast", 38);
  const DropLines lines(bytes);
  ASSERT_EQ(lines.count(), 7u);
  const char* want[] = {"COM1:", "38400", "JOE", "USER", "", "12", "last"};
  for (size_t n = 1; n <= 7; ++n) EXPECT_EQ(lines.Text(n), want[n - 1]) << n;
  // Backwards and skipping about, as a reader that looks again may.
  for (const size_t n : {7, 5, 6, 1, 4}) EXPECT_EQ(lines.Text(n), want[n - 1]) << n;
  EXPECT_EQ(lines.Number(2), 38400);
  EXPECT_EQ(lines.Number(6), 12);
  EXPECT_EQ(lines.Text(0), "");
  EXPECT_EQ(lines.Text(8), "");
  EXPECT_EQ(lines.Number(8), 0);
}

TEST(DropLinesTest, ALastLineCountsOnlyWhenItHoldsSomething) {
  const struct {
    const char* bytes;
    size_t count;
  } cases[] = {{"", 0}, {"a", 1}, {"a\r\n", 1}, {"a\r", 1}, {"a\n\n", 2}, {"\r\n\r\nb", 3}, {"a\n\rb", 3}};
  for (const auto& c : cases) EXPECT_EQ(DropLines(c.bytes).count(), c.count) << c.bytes;
}

}  // namespace tapdek
