#pragma once

#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "render/raster.h"

namespace tapdek::render {

/// A mouse button the stream left defined, as it was drawn.
struct DrawnButton {
  Rect surface;       // the button's own face, without bevel and frame
  std::string label;  // escapes resolved
  std::string host;   // the bytes a click sends: "^X" carets resolved
  int hot_key = 0;
};

struct RenderResult {
  Raster image;
  std::vector<DrawnButton> buttons;
  /// Commands of kinds the renderer does not draw, by name ("C", "1I").
  std::map<std::string, int> skipped;
  /// Commands of known kinds not drawn: fields cut short, or a button of no
  /// size.
  int malformed = 0;

  int skipped_count() const;
};

/// Draws a RIPscrip 1.54 stream as a terminal with an EGA screen does: the
/// text window and plain text, colours and palette, write mode, line and fill
/// styles, pixels, lines, polylines, rectangles, bars, text in the 8 x 8
/// bitmap font (other fonts are drawn in it too), button styles and buttons
/// with their bevels, recessed frames and labels. Pure: no I/O.
RenderResult RenderRip(std::string_view stream);

}  // namespace tapdek::render
