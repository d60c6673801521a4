#pragma once

#include <string>

namespace tapdek {

/// The sysop's terminal as the door finds it.
struct Console {
  int fd = -1;  ///< -1: headless, the local screen goes nowhere
  bool utf8 = true;
  bool owned = false;  ///< the door opened fd and closes it
  std::string notice;  ///< said once on the terminal (for example its size)
};

/// TAPDEK_CONSOLE names a terminal device, or "none"; unset, the controlling
/// terminal (/dev/tty) when there is one and it is not the caller's own line
/// (stdio doors run on the caller's pseudo-terminal). line_is_stdio tells
/// whether the caller may be on standard input and output. A named console
/// that is not a terminal, or will not open, throws FatalError (the subject
/// "TAPDEK_CONSOLE=path"); it is never opened for writing.
Console OpenConsole(bool line_is_stdio);
void CloseConsole(Console& console);

}  // namespace tapdek
