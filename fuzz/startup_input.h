#pragma once

// The input of the start-up targets: the command tail, TAPDEK.CFG, the node
// file, the drop file and the caller's reply, parted by 0x1E bytes.

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "kit/connection/text_reader.h"
#include "kit/door_end.h"

namespace startup_input {

inline constexpr char kSeparator = '\x1e';
inline constexpr size_t kParts = 5;

/// The five parts; missing ones are empty, the last takes the rest.
inline std::vector<std::string> Carve(std::string_view input) {
  std::vector<std::string> parts;
  while (parts.size() + 1 < kParts) {
    const size_t at = input.find(kSeparator);
    if (at == std::string_view::npos) break;
    parts.emplace_back(input.substr(0, at));
    input.remove_prefix(at + 1);
  }
  parts.emplace_back(input);
  parts.resize(kParts);
  return parts;
}

/// The node file's path: the third line of the settings, as the door reads it.
inline std::string NodeFilePath(const std::string& config) {
  tapdek::TextReader reader(config, "TAPDEK.CFG");
  try {
    reader.WholeLine();
    reader.WholeLine();
    return reader.WholeLine();
  } catch (const tapdek::FatalError&) {
    return {};
  }
}

}  // namespace startup_input
