#include "render/text_window.h"

#include <algorithm>
#include <array>
#include <vector>

#include "render/font8x8.h"

namespace tapdek::render {
namespace {

// Cell sizes by RIPscrip's text window font size 0..4.
struct Cell {
  int w;
  int h;
};
constexpr std::array<Cell, 5> kCellSizes = {{{8, 8}, {7, 8}, {8, 14}, {7, 14}, {16, 14}}};

}  // namespace

void TextWindow::SetWindow(int x0, int y0, int x1, int y1, bool wrap, int size) {
  const Cell cell = kCellSizes[size >= 0 && size < 5 ? size : 0];
  cell_ = {cell.w, cell.h};
  // Corners in either order, as bars and rectangles take them. A corner
  // past the screen is held at its edge: the window lies on the screen and
  // holds one cell at least, so scrolling and clearing stay within it.
  if (x0 > x1) std::swap(x0, x1);
  if (y0 > y1) std::swap(y0, y1);
  x0 = std::clamp(x0, 0, (kScreenWidth - 1) / cell_.w);
  y0 = std::clamp(y0, 0, (kScreenHeight - 1) / cell_.h);
  window_ = {x0 * cell_.w, y0 * cell_.h, std::min((std::max(x1, x0) + 1) * cell_.w, kScreenWidth) - 1,
             std::min((std::max(y1, y0) + 1) * cell_.h, kScreenHeight) - 1};
  cols_ = std::max(1, (window_.x1 - window_.x0 + 1) / cell_.w);
  rows_ = std::max(1, (window_.y1 - window_.y0 + 1) / cell_.h);
  wrap_ = wrap;
  col_ = row_ = 0;
}

void TextWindow::Clear() {
  image_.FillRect(window_, 0);
  col_ = row_ = 0;
}

void TextWindow::EraseToEol() {
  image_.FillRect({window_.x0 + col_ * cell_.w, window_.y0 + row_ * cell_.h, window_.x1,
                  window_.y0 + (row_ + 1) * cell_.h - 1},
                 text_bg_);
}

void TextWindow::NewLine() {
  if (++row_ < rows_) return;
  row_ = rows_ - 1;
  // All below the top row moves up a row; a window a row high has nothing
  // to move (and nothing outside it may move in).
  if (window_.y0 + cell_.h <= window_.y1) {
    image_.Move({window_.x0, window_.y0 + cell_.h, window_.x1, window_.y1}, window_.x0, window_.y0);
  }
  image_.FillRect({window_.x0, window_.y0 + row_ * cell_.h, window_.x1, window_.y1}, text_bg_);
}

void TextWindow::PutChar(unsigned char c) {
  if (col_ >= cols_) {
    if (!wrap_) return;
    col_ = 0;
    NewLine();
  }
  const int x = window_.x0 + col_ * cell_.w, y = window_.y0 + row_ * cell_.h;
  image_.FillRect({x, y, x + cell_.w - 1, y + cell_.h - 1}, text_bg_);
  const Glyph& g = Glyph8x8(c);
  const int scale = cell_.w / 8 > 1 ? 2 : 1, top = y + (cell_.h - 8) / 2;
  for (int gy = 0; gy < 8; ++gy) {
    for (int gx = 0; gx < 8 && gx * scale < cell_.w; ++gx) {
      if ((g[gy] >> (7 - gx)) & 1) {
        image_.FillRect({x + gx * scale, top + gy, x + gx * scale + scale - 1, top + gy}, text_fg_);
      }
    }
  }
  ++col_;
}

void TextWindow::Csi(const std::string& params, char final_byte) {
  std::vector<int> p;
  int v = -1;
  for (const char c : params) {
    if (c >= '0' && c <= '9') {
      v = std::min((v < 0 ? 0 : v) * 10 + (c - '0'), 9999);
    } else if (c == ';') {
      p.push_back(v);
      v = -1;
    }
  }
  p.push_back(v);
  auto arg = [&p](size_t i, int dflt) { return i < p.size() && p[i] >= 0 ? p[i] : dflt; };
  switch (final_byte) {
    case 'H':
    case 'f':
      row_ = std::clamp(arg(0, 1) - 1, 0, rows_ - 1);
      col_ = std::clamp(arg(1, 1) - 1, 0, cols_ - 1);
      break;
    case 'J':
      if (arg(0, 0) == 2) Clear();
      break;
    case 'K':
      EraseToEol();
      break;
    case 'A': row_ = std::max(0, row_ - arg(0, 1)); break;
    case 'B': row_ = std::min(rows_ - 1, row_ + arg(0, 1)); break;
    case 'C': col_ = std::min(cols_ - 1, col_ + arg(0, 1)); break;
    case 'D': col_ = std::max(0, col_ - arg(0, 1)); break;
    case 'm':
      for (size_t i = 0; i < p.size(); ++i) Sgr(arg(i, 0));
      break;
    default: break;
  }
}

void TextWindow::Sgr(int n) {
  static constexpr std::array<int, 8> kAnsiToEga = {0, 4, 2, 6, 1, 5, 3, 7};
  if (n == 0) {
    bold_ = false;
    text_fg_ = 7;
    text_bg_ = 0;
  } else if (n == 1) {
    bold_ = true;
    text_fg_ |= 8;
  } else if (n >= 30 && n <= 37) {
    text_fg_ = kAnsiToEga[n - 30] | (bold_ ? 8 : 0);
  } else if (n >= 40 && n <= 47) {
    text_bg_ = kAnsiToEga[n - 40];
  }
}

void TextWindow::Write(const std::string& text) {
  for (size_t i = 0; i < text.size(); ++i) {
    const unsigned char c = static_cast<unsigned char>(text[i]);
    if (c == 0x1B && i + 1 < text.size() && text[i + 1] == '[') {
      size_t j = i + 2;
      while (j < text.size() && (static_cast<unsigned char>(text[j]) < 0x40 || text[j] > 0x7E)) ++j;
      if (j >= text.size()) return;
      Csi(text.substr(i + 2, j - i - 2), text[j]);
      i = j;
    } else if (c == '\r') {
      col_ = 0;
    } else if (c == '\n') {
      NewLine();
    } else if (c == 8) {
      col_ = std::max(0, col_ - 1);
    } else if (c == 12) {
      Clear();
    } else if (c >= 0x20 || c == 0x1B) {
      if (c != 0x1B) PutChar(c);
    }
  }
}

}  // namespace tapdek::render
