#pragma once

// The 1 MiB of ANSI text that output_door prints through the kit and the
// floor writes in a loop of write: 16384 lines of 64 bytes, each a colour,
// printable text and CR LF, the last one marked so that the bench sees the
// end arrive without searching the whole stream.

#include <cstddef>
#include <string>

namespace tapdek::bench {

inline constexpr size_t kOutputLineBytes = 64;
inline constexpr size_t kOutputLines = 16384;
inline constexpr char kOutputEnd[] = "--- the end of the text ---";

inline std::string OutputText() {
  std::string text;
  text.reserve(kOutputLineBytes * kOutputLines);
  for (size_t i = 0; i < kOutputLines; ++i) {
    std::string line = "\x1b[1;3" + std::to_string(1 + i % 7) + "m";  // 7 bytes
    if (i + 1 == kOutputLines) {
      line += kOutputEnd;
    } else {
      for (size_t c = 0; line.size() < kOutputLineBytes - 2; ++c) line += static_cast<char>(' ' + (i * 7 + c) % 95);
    }
    line.resize(kOutputLineBytes - 2, ' ');
    text += line + "\r\n";
  }
  return text;
}

}  // namespace tapdek::bench
