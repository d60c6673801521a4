#pragma once

#include <memory>
#include <string>

#include "platform/error.h"
#include "platform/line.h"

namespace tapdek {

/// The caller on standard input and output. A terminal there (BBS packages
/// run such doors on a pseudo-terminal) is put in raw mode and put back on
/// Close; the descriptors stay open.
std::unique_ptr<Line> OpenStdioLine(Error& error);

/// The caller on an inherited descriptor (socket, pipe or terminal), which
/// the line closes on Close; a terminal is put in raw mode and put back first.
std::unique_ptr<Line> OpenFdLine(int fd, Error& error);

}  // namespace tapdek
