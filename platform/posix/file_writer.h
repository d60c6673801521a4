#pragma once

#include <string>
#include <string_view>

namespace tapdek {

/// Writes `bytes` as the whole of the file at `path`: into a new file beside
/// it, then renamed over it, so a failed write leaves what was there before.
/// On failure returns false and sets error to the failure's name
/// ("Permission denied", "No such file or directory", ...).
bool WriteWholeFile(const std::string& path, std::string_view bytes, std::string& error);

}  // namespace tapdek
