#pragma once

// What a caller on a line receives from one whole call of the door, written
// out from the door's own texts piece by piece (not by running the kit), for
// a caller with ANSI on whose local screen starts empty.

#include <string>
#include <vector>

namespace tapdek::e2e {

/// The start-up's reset of the two screens and its status lines.
inline std::string ExpectedStartStream() {
  std::string s;
  s += "\x1b[=3h\x1b[0m";  // 80 x 25 colour mode, attributes off
  // The clear: home, a line end, the RIPscrip reset, a line end, ESC[2J.
  s += "\x1b[1;1H\r\n!|1K|*|w0000270M02|#|#|#\r\n\x1b[2J";
  // The status line moves the caller's cursor home, to row 24 column 40
  // and back to where the local cursor was (home after the clear); no
  // colour has been chosen yet, so none is put back.
  s += "\x1b[1;1H\x1b[24;40H\x1b[1;1H";
  s += "\x1b[1;1H";  // the clear ends at home
  s += "\x1b[1;1H\x1b[24;40H\x1b[1;1H";  // and the start-up draws the bar again
  return s;
}

/// The whole stream: the start, the query, light magenta on black, the
/// second clear, the scene when `rip` (on a line of its own: a line end
/// first), and the end's two cursor moves.
inline std::string ExpectedCallerStream(bool rip, const std::vector<std::string>& scene) {
  const std::string colour = "\x1b[0m\x1b[1;35m\x1b[40m";
  std::string s = ExpectedStartStream();
  s += "\x1b[0!";
  s += colour;
  s += "\x1b[1;1H\r\n!|1K|*|w0000270M02|#|#|#\r\n\x1b[2J";
  s += "\x1b[1;1H\x1b[24;40H\x1b[1;1H" + colour;  // now the colour is put back
  s += "\x1b[1;1H";
  if (rip) {
    s += "\r\n";
    for (const std::string& line : scene) s += line + "\r\n";
  }
  s += "\x1b[13;1H\x1b[1;1H";
  return s;
}

}  // namespace tapdek::e2e
