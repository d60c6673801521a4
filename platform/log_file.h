#pragma once

#include <string_view>

namespace tapdek {

/// A file that lines are added to, shared by every node's door. A line that
/// cannot be written is dropped: the log never fails or holds up a call.
class LogFile {
 public:
  virtual ~LogFile() = default;
  /// Adds one whole line (the line end included) in one write.
  virtual void Append(std::string_view line) = 0;
};

}  // namespace tapdek
