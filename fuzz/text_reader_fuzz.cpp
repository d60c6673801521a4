// TAPDEK.CFG and every drop file are read through TextReader: fields,
// numbers and whole lines in any order over any bytes.

#include <cstddef>
#include <cstdint>
#include <limits>
#include <string>
#include <string_view>

#include "fuzz/fuzz_check.h"
#include "kit/connection/text_reader.h"
#include "kit/door_end.h"

namespace {

using tapdek::TextValue;

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// The value of a plain decimal ("  -12.5"), rounded half to even and held at
// the 32-bit limits; false when the text is not of that plain shape.
bool PlainDecimalValue(std::string_view text, int64_t& value) {
  size_t i = text.find_first_not_of(' ');
  if (i == std::string_view::npos) return false;
  bool negative = false;
  if (text[i] == '+' || text[i] == '-') negative = text[i++] == '-';
  const size_t whole_start = i;
  while (i < text.size() && IsDigit(text[i])) ++i;
  const std::string_view whole = text.substr(whole_start, i - whole_start);
  std::string_view fraction;
  if (i < text.size() && text[i] == '.') {
    const size_t fraction_start = ++i;
    while (i < text.size() && IsDigit(text[i])) ++i;
    fraction = text.substr(fraction_start, i - fraction_start);
  }
  if (i != text.size() || whole.empty() || whole.size() > 15 || fraction.size() > 15) return false;
  int64_t v = 0;
  for (char c : whole) v = v * 10 + (c - '0');
  if (!fraction.empty()) {
    const std::string half = "5" + std::string(fraction.size() - 1, '0');
    const int order = std::string(fraction).compare(half);
    if (order > 0 || (order == 0 && v % 2 == 1)) ++v;
  }
  if (negative) v = -v;
  constexpr int64_t kMin = std::numeric_limits<int32_t>::min();
  constexpr int64_t kMax = std::numeric_limits<int32_t>::max();
  value = v < kMin ? kMin : v > kMax ? kMax : v;
  return true;
}

void CheckValue(std::string_view text) {
  int64_t expected = 0;
  if (PlainDecimalValue(text, expected)) {
    FUZZ_CHECK(TextValue(text) == expected, "value of \"" + std::string(text) + "\"");
  }
}

}  // namespace

// Input: one byte giving how many read kinds follow, the read kinds (taken
// in turn, again and again), then the file.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  const size_t kinds = 1 + data[0] % 16;
  if (size < 1 + kinds) return 0;
  const std::string_view script(reinterpret_cast<const char*>(data) + 1, kinds);
  const std::string file(reinterpret_cast<const char*>(data) + 1 + kinds, size - 1 - kinds);

  CheckValue(file.substr(0, 40));
  tapdek::TextReader reader(file, "TAPDEK.CFG");
  // Every read takes at least one byte, so the file runs out within its
  // length and the read after that is refused.
  size_t reads = 0;
  try {
    for (;; ++reads) {
      FUZZ_CHECK(reads <= file.size(), "a read that took nothing");
      switch (script[reads % kinds] % 4) {
        case 0:
          reader.Field();
          break;
        case 1: {
          const int32_t v = reader.Number16();
          FUZZ_CHECK(v >= std::numeric_limits<int16_t>::min() && v <= std::numeric_limits<int16_t>::max(),
                     std::to_string(v));
          break;
        }
        case 2:
          reader.Number32();
          break;
        default: {
          const std::string line = reader.WholeLine();
          FUZZ_CHECK(line.find_first_of("\r\n") == std::string::npos, "a line end inside a line");
          CheckValue(line);
          break;
        }
      }
    }
  } catch (const tapdek::FatalError& e) {
    FUZZ_CHECK(e.file() == "TAPDEK.CFG", e.what());
    FUZZ_CHECK(e.kind() == tapdek::ErrorKind::kTooShort, e.what());
  }
  return 0;
}
