#pragma once

#include <memory>
#include <string>

#include "platform/error.h"
#include "platform/line.h"

namespace tapdek {

/// Connects to a port that the BBS listens on; only loopback addresses are
/// accepted. `address` is "127.0.0.1:PORT" (or "[::1]:PORT", "localhost:PORT").
std::unique_ptr<Line> OpenLoopbackTcp(const std::string& address, Error& error);

/// What OpenLoopbackTcp would say of `address` before it connects: false,
/// with the same error, when it is not of the form or not a loopback
/// address. Makes no connection.
bool CheckLoopbackAddress(const std::string& address, Error& error);

}  // namespace tapdek
