#pragma once

#include <string>

#include "render/raster.h"

namespace tapdek::render {

/// RIPscrip's text window: plain text outside RIPscrip lines goes there, in
/// cells of the 8 x 8 font, with the ANSI a RIPscrip terminal reads (cursor
/// moves, clears, colours); other sequences are passed over. Draws on the
/// screen it is given, past its viewport, as the terminals do.
class TextWindow {
 public:
  explicit TextWindow(Raster& image) : image_(image) {}

  /// Corners in cells, in either order; `size` 0..4 picks the cell size.
  /// The cursor goes home.
  void SetWindow(int x0, int y0, int x1, int y1, bool wrap, int size);
  void Clear();
  void EraseToEol();
  void MoveTo(int col, int row) {
    col_ = col;
    row_ = row;
  }
  void Write(const std::string& text);

 private:
  struct CellSize {
    int w;
    int h;
  };

  void NewLine();
  void PutChar(unsigned char c);
  void Csi(const std::string& params, char final_byte);
  void Sgr(int n);

  Raster& image_;
  // The window in pixels, and the cursor in cells.
  Rect window_;
  CellSize cell_{8, 8};
  int cols_ = 80;
  int rows_ = 43;
  bool wrap_ = false;
  int col_ = 0;
  int row_ = 0;
  int text_fg_ = 7;
  int text_bg_ = 0;
  bool bold_ = false;
};

}  // namespace tapdek::render
