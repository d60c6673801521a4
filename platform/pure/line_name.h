#pragma once

#include <string>

namespace tapdek {

/// What a line name (a TAPDEK_COMn or TAPDEK_LINE value) names.
struct LineName {
  enum class Kind {
    kStdio,     ///< "stdio": standard input and output
    kFd,        ///< "fd:N": an inherited descriptor
    kTelnetFd,  ///< "telnet-fd:N": an inherited telnet socket
    kTelnetAnswerFd,  ///< "telnet-answer-fd:N": the same, with no negotiation sent unasked
    kBadFd,     ///< one of those prefixes without a plain decimal number
    kTcp,       ///< "tcp:ADDRESS": a loopback address to connect to
    kDevice,    ///< anything else: a serial device's path
  };
  Kind kind = Kind::kDevice;
  /// The descriptor (kFd, kTelnetFd, kTelnetAnswerFd).
  int fd = -1;
  /// What follows "tcp:" (kTcp), or the whole name (kDevice).
  std::string rest;
};

/// Reads a line name. A descriptor number is plain decimal digits, no sign
/// and no blanks, of at most nine digits.
LineName ParseLineName(const std::string& name);

/// Whether the name is standard input or output by any of its names
/// ("stdio", "fd:0", "telnet-fd:1", "telnet-answer-fd:0", ...).
bool NamesStdio(const std::string& name);

}  // namespace tapdek
