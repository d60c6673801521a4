#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace tapdek::render {

/// One piece of a RIPscrip stream: a command, or text outside RIPscrip that a
/// terminal shows in its text window.
struct RipItem {
  enum class Kind { kCommand, kText };
  Kind kind = Kind::kText;
  /// A command's level digits and letter ("c", "1U"); empty for text.
  std::string name;
  /// A command's arguments with the backslash escapes resolved, or the text.
  std::string data;
};

/// Splits a stream into commands and text. A RIPscrip line is a "!" (or
/// Ctrl-A or Ctrl-B in its place) at the start of the stream or right after
/// a line feed, then commands each begun
/// by "|"; the line ends at CR or LF (the line end is part of it, not text),
/// except after a backslash, which continues it on the next line. A "!"
/// anywhere else is text.
std::vector<RipItem> ParseRip(std::string_view stream);

/// The same items handed to `visit` one by one as the stream is read, none
/// kept: memory stays that of the longest item however many there are. The
/// item lives only for the call.
void ForEachRipItem(std::string_view stream, const std::function<void(const RipItem&)>& visit);

/// Reads `digits` base-36 digits (0-9, A-Z, either case) of `args` at `at`;
/// false when they are not all there. A value past int's range (six digits
/// can be) reads as INT_MAX.
bool MegaNumber(std::string_view args, size_t at, int digits, int& value);

}  // namespace tapdek::render
