#pragma once

#include <string>
#include <vector>

namespace tapdek {

/// The RIPscrip 1.54 on-screen keyboard: 42 lines, each to be sent followed
/// by CR LF (the lines hold no line end of their own), the first at the start
/// of a line. The same bytes on every call; the reference stays valid for the
/// program's life.
const std::vector<std::string>& KeyboardScene();

}  // namespace tapdek
