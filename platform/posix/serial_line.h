#pragma once

#include <termios.h>

#include <memory>
#include <string>

#include "platform/error.h"
#include "platform/line.h"

namespace tapdek {

/// A serial port (or any terminal device) programmed with termios. Its
/// carrier is the modem's DCD; a device that cannot report DCD (a
/// pseudo-terminal) has carrier until it reports end of file or hang-up.
/// Close puts the device's original mode back.
std::unique_ptr<Line> OpenSerialLine(const std::string& path, Error& error);

/// The serial line's mode for `settings`: raw, DCD honoured (CLOCAL and
/// HUPCL off), speed (unchanged for 0 or a speed termios has no code for),
/// character format and flow control.
void ApplyLineSettings(termios& mode, const LineSettings& settings);

}  // namespace tapdek
