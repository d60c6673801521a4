#pragma once

#include <algorithm>
#include <string>
#include <vector>

#include "platform/local_screen.h"

namespace tapdek {

/// A small model of the DOS ANSI console for tests: it records every byte and
/// keeps the cells (as code page 437 bytes) and the cursor for the sequences
/// the kit writes (CUP, ED 2, SGR ignored, CR, LF, BS, BEL).
class FakeScreen : public LocalScreen {
 public:
  static constexpr int kRows = 25, kCols = 80;

  FakeScreen() : cells_(kRows, std::string(kCols, ' ')) {}

  void Write(std::string_view bytes) override {
    output_.append(bytes);
    for (char ch : bytes) Feed(static_cast<unsigned char>(ch));
  }
  void WriteGlyphs(std::string_view bytes) override {
    glyphs_.append(bytes);
    for (char ch : bytes) Put(static_cast<unsigned char>(ch));
  }
  void CursorPosition(int& row, int& col) override {
    row = row_;
    col = col_;
  }

  const std::string& output() const { return output_; }
  void ClearOutput() { output_.clear(); }
  /// Row r (1-based) as 80 code page 437 bytes.
  const std::string& Row(int r) const { return cells_.at(r - 1); }
  /// The text at (row, col), `len` cells long.
  std::string At(int row, int col, int len) const { return Row(row).substr(col - 1, len); }
  int bells() const { return bells_; }
  /// Everything written with WriteGlyphs.
  const std::string& glyph_output() const { return glyphs_; }

 private:
  void Feed(unsigned char c) {
    if (state_ == kEsc) {
      state_ = c == '[' ? kCsi : kText;
      params_.clear();
      return;
    }
    if (state_ == kCsi) {
      if (c >= 0x40 && c <= 0x7e) {
        Csi(static_cast<char>(c));
        state_ = kText;
      } else {
        params_.push_back(static_cast<char>(c));
      }
      return;
    }
    switch (c) {
      case 27: state_ = kEsc; return;
      case 7: ++bells_; return;
      case 13: col_ = 1; return;
      case 10: LineFeed(); return;
      case 8: col_ = std::max(1, col_ - 1); return;
      default: break;
    }
    Put(c);
  }
  void Put(unsigned char c) {
    if (col_ > kCols) {
      col_ = 1;
      LineFeed();
    }
    cells_[row_ - 1][col_ - 1] = static_cast<char>(c == 0 || c == 255 ? ' ' : c);
    ++col_;
  }
  void LineFeed() {
    if (row_ < kRows) {
      ++row_;
    } else {
      cells_.erase(cells_.begin());
      cells_.push_back(std::string(kCols, ' '));
    }
  }
  std::vector<int> Numbers() const {
    std::vector<int> n{0};
    for (char c : params_) {
      if (c == ';') n.push_back(0);
      else if (c >= '0' && c <= '9') n.back() = std::min(n.back() * 10 + (c - '0'), 99999);  // a terminal's clamp
    }
    return n;
  }
  void Csi(char final) {
    const std::vector<int> n = Numbers();
    if (final == 'H' || final == 'f') {
      row_ = std::clamp(n[0] == 0 ? 1 : n[0], 1, kRows);
      col_ = std::clamp(n.size() > 1 && n[1] ? n[1] : 1, 1, kCols);
    } else if (final == 'J' && n[0] == 2) {
      for (std::string& r : cells_) r.assign(kCols, ' ');
      row_ = col_ = 1;
    }
  }

  enum State { kText, kEsc, kCsi } state_ = kText;
  std::string params_;
  std::vector<std::string> cells_;
  std::string output_;
  std::string glyphs_;
  int row_ = 1, col_ = 1;
  int bells_ = 0;
};

}  // namespace tapdek
