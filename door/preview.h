#pragma once

#include <string>

namespace tapdek {

/// `tapdek --preview=FILE.png`: writes the scene as a RIPscrip 1.54 terminal
/// with an EGA screen draws it. Needs no settings, files or line. Returns the
/// exit code; says what it wrote, or why it could not, on stdout or stderr.
int WritePreview(const std::string& png_path);

}  // namespace tapdek
