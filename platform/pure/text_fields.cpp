#include "platform/pure/text_fields.h"

#include <cassert>

namespace tapdek {

std::string TrimBlanks(std::string_view text) {
  const size_t first = text.find_first_not_of(' ');
  if (first == std::string_view::npos) return {};
  return std::string(text.substr(first, text.find_last_not_of(' ') - first + 1));
}

bool ParseDigits(std::string_view text, size_t max_digits, int& value) {
  assert(max_digits <= 9);
  if (text.empty() || text.size() > max_digits) return false;
  int parsed = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return false;
    parsed = parsed * 10 + (c - '0');
  }
  value = parsed;
  return true;
}

}  // namespace tapdek
