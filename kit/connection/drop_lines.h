#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace tapdek {

/// The lines of a text drop file, ended as TextReader ends them: at a CR
/// (with the LF right after it) or at an LF alone; a last line without an
/// end counts when it holds anything. The views point into the bytes given,
/// which must outlive this.
class DropLines {
 public:
  explicit DropLines(std::string_view bytes);

  size_t count() const { return lines_.size(); }
  bool Has(size_t n) const { return n >= 1 && n <= lines_.size(); }
  /// Line n (from 1) without its blanks and NUL bytes at the ends; empty
  /// past the end.
  std::string Text(size_t n) const;
  /// TextValue of line n; 0 past the end.
  int32_t Number(size_t n) const;

 private:
  std::vector<std::string_view> lines_;
};

/// Overwrites the bytes with zeros before emptying them, so that what a drop
/// file said (a password among it) does not outlive its reader in memory.
void WipeBytes(std::string& bytes);

}  // namespace tapdek
