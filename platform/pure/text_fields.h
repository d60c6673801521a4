#pragma once

#include <string>
#include <string_view>

namespace tapdek {

/// The text without the blanks (spaces) at its ends.
std::string TrimBlanks(std::string_view text);

/// A number written in decimal digits only, no sign and no blanks, 1 to
/// `max_digits` of them (at most 9, so that it fits). False for anything
/// else, and `value` is then left as it was.
bool ParseDigits(std::string_view text, size_t max_digits, int& value);

}  // namespace tapdek
