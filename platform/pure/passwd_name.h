#pragma once

#include <string>
#include <string_view>

namespace tapdek {

/// The name that a password file's text (name:password:uid:...) gives the
/// user `uid`, from its first line for that number; empty when none does.
/// Lines that are not entries (comments, NIS "+" and "-" lines, lines cut
/// short) are passed over.
std::string PasswdName(std::string_view text, unsigned long uid);

}  // namespace tapdek
