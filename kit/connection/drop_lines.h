#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace tapdek {

/// The lines of a text drop file, ended as TextReader ends them: at a CR
/// (with the LF right after it) or at an LF alone; a last line without an
/// end counts when it holds anything. The views point into the bytes given,
/// which must outlive this. A line is found by walking the bytes, from the
/// last one found when it lies ahead (a reader asks for them in order), so
/// that reading a drop file allocates nothing for its lines.
class DropLines {
 public:
  explicit DropLines(std::string_view bytes);

  size_t count() const { return count_; }
  bool Has(size_t n) const { return n >= 1 && n <= count_; }
  /// Line n (from 1) without its blanks and NUL bytes at the ends; empty
  /// past the end.
  std::string Text(size_t n) const;
  /// TextValue of line n; 0 past the end.
  int32_t Number(size_t n) const;

 private:
  // Line n, which Has.
  std::string_view Line(size_t n) const;

  std::string_view bytes_;
  size_t count_ = 0;
  // Where line at_line_ starts.
  mutable size_t at_line_ = 1;
  mutable size_t at_ = 0;
};

/// Overwrites the bytes with zeros before emptying them, so that what a drop
/// file said (a password among it) does not outlive its reader in memory.
void WipeBytes(std::string& bytes);

}  // namespace tapdek
