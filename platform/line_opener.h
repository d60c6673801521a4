#pragma once

#include <memory>
#include <string>

#include "platform/error.h"
#include "platform/line.h"

namespace tapdek {

/// Turns the name of a line into an open line. The forms:
///   a device path (/dev/ttyS0)   a tty, programmed with termios
///   stdio                         standard input and output
///   fd:N                          an inherited descriptor
///   telnet-fd:N                   an inherited raw telnet socket
///   telnet-answer-fd:N            the same, with no negotiation sent unasked
///   tcp:127.0.0.1:PORT            a loopback connection the door makes
class LineOpener {
 public:
  virtual ~LineOpener() = default;

  /// The name of the line of COM port n (1-based): the setting TAPDEK_COMn,
  /// or /dev/ttyS(n-1) when it is unset.
  virtual std::string LineForPort(int com_port) = 0;

  /// Opens a line. On failure returns nullptr and sets error: its kind, the
  /// line ("COM line fd:5") and the reason.
  virtual std::unique_ptr<Line> Open(const std::string& line_name, Error& error) = 0;
};

}  // namespace tapdek
