#include "platform/pure/text_fields.h"

#include <gtest/gtest.h>

namespace tapdek {
namespace {

TEST(TextFieldsTest, TrimBlanksTakesOnlySpacesOffTheEnds) {
  EXPECT_EQ(TrimBlanks("  JOE  USER  "), "JOE  USER");
  EXPECT_EQ(TrimBlanks("    "), "");
  EXPECT_EQ(TrimBlanks(""), "");
  EXPECT_EQ(TrimBlanks("\tx\r"), "\tx\r");
}

TEST(TextFieldsTest, ParseDigitsTakesPlainDigitsOnly) {
  struct Case {
    const char* text;
    size_t max_digits;
    bool ok;
    int value;
  };
  for (const Case& c : {Case{"0", 1, true, 0}, Case{"65535", 5, true, 65535}, Case{"007", 3, true, 7},
                        Case{"999999999", 9, true, 999999999}, Case{"123456", 5, false, -1}, Case{"", 5, false, -1},
                        Case{"+1", 5, false, -1}, Case{"-1", 5, false, -1}, Case{" 1", 5, false, -1},
                        Case{"1 ", 5, false, -1}, Case{"1a", 5, false, -1}}) {
    int value = -1;
    EXPECT_EQ(ParseDigits(c.text, c.max_digits, value), c.ok) << c.text;
    EXPECT_EQ(value, c.value) << c.text;
  }
}

}  // namespace
}  // namespace tapdek
