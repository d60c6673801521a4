#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "platform/log_file.h"

namespace tapdek {

/// Keeps the lines it is given, one entry per Append.
class FakeLogFile : public LogFile {
 public:
  void Append(std::string_view line) override { lines.emplace_back(line); }
  std::vector<std::string> lines;
};

}  // namespace tapdek
