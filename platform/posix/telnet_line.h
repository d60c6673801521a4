#pragma once

#include <memory>
#include <string>

#include "platform/error.h"
#include "platform/line.h"

namespace tapdek {

/// Whether the door opens the negotiation itself.
enum class TelnetOpening {
  /// Binary mode, echo and go-ahead offered with the first output: the
  /// door has the caller's own connection, in whatever state the BBS left it.
  kOffer,
  /// Nothing sent unasked: a BBS that already speaks telnet with the caller
  /// (DOOR32.SYS comm type 2) settled the options, and on a passthru of its
  /// own an offer would reach the caller as text.
  kAnswerOnly,
};

/// A raw telnet connection on an inherited socket: the protocol is spoken
/// (IAC doubled, negotiation answered, CR NUL and CR LF arrive as CR) so
/// that only the caller's bytes reach the kit.
std::unique_ptr<Line> OpenTelnetFd(int fd, TelnetOpening opening, Error& error);
/// The same with the door's own opening (kOffer).
std::unique_ptr<Line> OpenTelnetFd(int fd, Error& error);

}  // namespace tapdek
