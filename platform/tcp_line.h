#pragma once

#include <memory>
#include <string>

#include "platform/line.h"

namespace tapdek {

/// Connects to a port that the BBS listens on; only loopback addresses are
/// accepted. `address` is "127.0.0.1:PORT" (or "[::1]:PORT", "localhost:PORT").
std::unique_ptr<Line> OpenLoopbackTcp(const std::string& address, std::string& error);

}  // namespace tapdek
