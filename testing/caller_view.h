#pragma once

#include <memory>
#include <string>
#include <string_view>

namespace tapdek::e2e {

/// The caller's screen as an ANSI terminal of 80 x 25 shows what the door
/// sent: fed with the bytes received, read back as code page 437 bytes.
class CallerView {
 public:
  CallerView();
  explicit CallerView(std::string_view bytes) : CallerView() { Feed(bytes); }
  ~CallerView();
  CallerView(const CallerView&) = delete;
  CallerView& operator=(const CallerView&) = delete;

  void Feed(std::string_view bytes);
  /// Row r (1 to 25): 80 bytes, one per cell, blank cells as blanks.
  std::string Row(int r) const;
  /// The text at (row, col), `len` cells.
  std::string At(int row, int col, int len) const { return Row(row).substr(col - 1, len); }

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace tapdek::e2e
