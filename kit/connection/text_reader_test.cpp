#include "kit/connection/text_reader.h"

#include <gtest/gtest.h>

#include <limits>
#include <string>
#include <utility>
#include <vector>

#include "kit/door_end.h"

namespace tapdek {
namespace {

// Runs reads given as letters (F field, N 32-bit number, S 16-bit number,
// L whole line) and returns what each gave, numbers as decimal text.
std::vector<std::string> Reads(const std::string& bytes, const std::string& ops) {
  TextReader in(bytes, "T.SYS");
  std::vector<std::string> out;
  for (char op : ops) {
    switch (op) {
      case 'F':
        out.push_back(in.Field());
        break;
      case 'N':
        out.push_back(std::to_string(in.Number32()));
        break;
      case 'S':
        out.push_back(std::to_string(in.Number16()));
        break;
      case 'L':
        out.push_back(in.WholeLine());
        break;
    }
  }
  return out;
}

// A literal with its NUL bytes kept.
template <size_t N>
std::string Bytes(const char (&text)[N]) {
  return std::string(text, N - 1);
}

std::string LfOnly(std::string s) {
  std::string out;
  for (char c : s)
    if (c != '\r') out.push_back(c);
  return out;
}

struct ReadCase {
  const char* what;
  std::string bytes;  // with CR LF; also tried with LF alone unless cr_only
  std::string ops;
  std::vector<std::string> want;
  bool cr_only = false;
};

TEST(TextReaderTest, ReadsPiecesAsTheirLinesSay) {
  const std::vector<ReadCase> cases = {
      {"quoted field keeps its comma", "\"User, Joe\"\r\nNEXT\r\n", "FF", {"User, Joe", "NEXT"}},
      {"quoted field, blanks, comma", "\"ab\"  ,cd\r\n", "FF", {"ab", "cd"}},
      {"byte after a quote begins the next read", "\"ab\"cd\r\n", "FF", {"ab", "cd"}},
      {"quote inside a field is plain", "ab\"c\r\n", "F", {"ab\"c"}},
      {"unclosed quote runs to the end", "\"abc", "F", {"abc"}},
      {"comma splits a line", "Anytown, USA\r\n50\r\n", "FFN", {"Anytown", "USA", "50"}},
      {"blanks around a field", "   JOE USER   \r\nX\r\n", "FF", {"JOE USER", "X"}},
      {"empty lines are empty fields", "\r\n\r\nX", "FFF", {"", "", "X"}},
      {"last line without an end", "abc", "F", {"abc"}},
      {"number ended by a blank leaves the text",
       "2400 BAUD\r\n60\r\n",
       "NFN",
       {"2400", "BAUD", "60"}},
      {"number, blanks, then the line end", "2400   \r\n7\r\n", "NN", {"2400", "7"}},
      {"number, blanks, then a comma", "12  ,13\r\n", "NN", {"12", "13"}},
      {"number ignores quotes", "\"12\"\r\n", "N", {"0"}},
      {"16-bit number saturates", "99999\r\n-99999\r\n", "SS", {"32767", "-32768"}},
      {"whole line keeps everything", " a, \"b\" \r\nc\r\n", "LF", {" a, \"b\" ", "c"}},
      {"whole line after a split field", "User, Joe\r\nnext\r\n", "FLF", {"User", " Joe", "next"}},
      {"NUL dropped from a field, kept in a line",
       Bytes("J\0OE\r\nJ\0OE\r\n"),
       "FL",
       {"JOE", Bytes("J\0OE")}},
      {"LF alone ends a field in a CR LF file", "AB\nCD\r\n", "FF", {"AB", "CD"}, true},
      {"CR alone ends pieces", "a\rb\r12\rline\r", "FFNL", {"a", "b", "12", "line"}, true},
      {"CR CR LF is an empty piece", "a\r\r\nb\r\n", "FFF", {"a", "", "b"}, true},
  };
  for (const ReadCase& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(Reads(c.bytes, c.ops), c.want);
    if (!c.cr_only) {
      SCOPED_TRACE("LF only");
      EXPECT_EQ(Reads(LfOnly(c.bytes), c.ops), c.want);
    }
  }
}

TEST(TextReaderTest, EveryReadFailsAtTheEnd) {
  const std::pair<std::string, std::string> cases[] = {
      {"", "F"},       {"", "N"},       {"", "S"},           {"", "L"},     {"X\r\n", "FF"},
      {"X\r\n", "NN"}, {"X\r\n", "LL"}, {"\"X\"\r\n", "FL"}, {"X\n", "LN"},
  };
  for (const auto& [bytes, ops] : cases) {
    SCOPED_TRACE(ops + " on \"" + bytes + "\"");
    try {
      Reads(bytes, ops);
      ADD_FAILURE() << "no error";
    } catch (const FatalError& e) {
      EXPECT_EQ(e.file(), "T.SYS");
      EXPECT_EQ(e.failure(), "Input past end of file");
      EXPECT_STREQ(e.what(), "T.SYS: Input past end of file");
    }
  }
}

TEST(TextReaderTest, TrailingBlanksAreStillAPiece) {
  EXPECT_EQ(Reads("X\r\n  ", "FF"), (std::vector<std::string>{"X", ""}));
  EXPECT_THROW(Reads("X\r\n  ", "FFF"), FatalError);
}

// Whatever the bytes, each read moves on, so a reader never loops or runs
// past the end; ASan watches the bytes.
TEST(TextReaderTest, RepeatedReadsEndOnAnyBytes) {
  const std::string nasty = Bytes("\"a,\r\n\"  ,\0\n\r\r\n  \"\n7 x,\" 8 \r");
  for (size_t cut = 0; cut <= nasty.size(); ++cut) {
    for (char op : std::string("FNL")) {
      TextReader in(nasty.substr(0, cut), "T.SYS");
      size_t reads = 0;
      try {
        for (;; ++reads) {
          ASSERT_LE(reads, cut) << "op " << op << " cut " << cut;
          if (op == 'F') in.Field();
          if (op == 'N') in.Number32();
          if (op == 'L') in.WholeLine();
        }
      } catch (const FatalError& e) {
        EXPECT_EQ(e.failure(), "Input past end of file");
      }
    }
  }
}

TEST(TextValueTest, TakesTheNumberATextBeginsWith) {
  constexpr int32_t kMax = std::numeric_limits<int32_t>::max();
  constexpr int32_t kMin = std::numeric_limits<int32_t>::min();
  const struct {
    const char* text;
    int32_t want;
  } cases[] = {
      // clang-format off
      {"12.5", 12}, {"13.5", 14}, {"-2.5", -2}, {"-3.5", -4}, {"0.5", 0}, {"2.5000001", 3},
      {"12.49", 12}, {".6", 1}, {" 7", 7}, {"-3", -3}, {"+4", 4}, {"  - 3", -3}, {"3 6", 36},
      {"00012", 12}, {"12abc", 12}, {"1,000", 1}, {"38400 BAUD", 38400}, {"1e3", 1000},
      {"25E-1", 2}, {"2400E", 2400}, {"x", 0}, {"", 0}, {"-", 0}, {".", 0},
      {"2147483647", kMax}, {"2147483648", kMax}, {"99999999999999999999", kMax},
      {"2147483646.5", 2147483646}, {"2147483647.5", kMax},
      {"-2147483648", kMin}, {"-2147483649", kMin}, {"-99999999999999", kMin},
      {"1e99999999999", kMax}, {"1e-99999999999", 0},
      // clang-format on
  };
  for (const auto& c : cases) EXPECT_EQ(TextValue(c.text), c.want) << '"' << c.text << '"';
}

}  // namespace
}  // namespace tapdek
