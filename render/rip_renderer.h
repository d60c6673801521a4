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

/// Text drawn in a stroked font, with its free stand-in.
struct StandInText {
  int font = 0;      // 1..10
  std::string text;  // its first kStandInTextKept bytes
};
constexpr size_t kStandInTextKept = 40;
constexpr size_t kStandInsKept = 16;

struct RenderResult {
  Raster image;
  std::vector<DrawnButton> buttons;
  /// Commands RIPscrip 1.54 does not have, by name ("C", "1\x1B" as read).
  std::map<std::string, int> skipped;
  /// 1.54 commands read and not drawn, by name: icons and scenes a terminal
  /// loads from its own disk ("1I", "1R"), and block-mode transfers ("9"
  /// then ESC).
  std::map<std::string, int> not_drawn;
  /// Commands that draw nothing on a terminal either: mouse regions,
  /// queries, definitions, the end of a line's commands.
  int invisible = 0;
  /// Texts drawn with a stand-in for their stroked font: the first
  /// kStandInsKept of them, and how many there were.
  std::vector<StandInText> stand_ins;
  int stand_in_count = 0;
  /// Commands of known kinds not drawn: fields cut short, or a button of no
  /// size.
  int malformed = 0;

  int skipped_count() const;
  int not_drawn_count() const;
};

/// Draws a RIPscrip 1.54 stream as a terminal with an EGA screen does: the
/// text window and plain text, colours and palette, write modes, line and
/// fill styles and the user's pattern, pixels, lines, polylines, rectangles,
/// bars, circles (round on EGA's tall pixels), ovals, arcs, pie slices,
/// Bezier curves, polygons filled or not, flood fills, the clipboard's get
/// and put, copied regions, viewports, text in the 8 x 8 bitmap font or
/// (with a free stand-in) the stroked fonts, text blocks, button styles and
/// buttons with their bevels, recessed frames and labels. Pure: no I/O.
RenderResult RenderRip(std::string_view stream);

/// A command's name as a summary prints it: control bytes as "\xHH".
std::string PrintableName(const std::string& name);

}  // namespace tapdek::render
