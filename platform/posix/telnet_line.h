#pragma once

#include <memory>
#include <string>

#include "platform/line.h"

namespace tapdek {

/// A raw telnet connection on an inherited socket: the protocol is spoken
/// (IAC doubled, negotiation answered, binary mode asked for, CR NUL and
/// CR LF arrive as CR) so that only the caller's bytes reach the kit.
std::unique_ptr<Line> OpenTelnetFd(int fd, std::string& error);

}  // namespace tapdek
