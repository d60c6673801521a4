#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace tapdek {

/// The RIPscrip 1.54 on-screen keyboard: 42 lines, each to be sent followed
/// by CR LF (the lines hold no line end of their own), the first at the start
/// of a line. The same bytes on every call; the reference stays valid for the
/// program's life.
const std::vector<std::string>& KeyboardScene();

/// The scene as the door sends it after the screen is cleared: a CR LF, so
/// that it starts a line of its own, then every line followed by CR LF.
/// Constant data.
std::string_view KeyboardSceneText();

}  // namespace tapdek
