#pragma once

#include <array>
#include <vector>

#include "render/raster.h"

namespace tapdek::render {

struct Point {
  int x = 0;
  int y = 0;
};

/// A fill: the pattern's set bits in `colour`, its clear bits in black, as
/// the graphics library fills with its background colour.
struct Fill {
  Pattern pattern{};
  int colour = 15;
};

/// Angles are degrees counter-clockwise from three o'clock, as RIPscrip
/// gives them; an end below the start goes on past 360. The shapes below
/// draw in the raster's write mode and viewport, and cost what the viewport
/// holds of them at most, however large their numbers.

/// The outline of an ellipse from `start` to `end`; `thick` draws it three
/// pixels wide.
void EllipseArc(Raster& image, int cx, int cy, int xr, int yr, int start, int end, int colour, bool thick);
/// A whole ellipse filled, its outline not drawn.
void FillEllipse(Raster& image, int cx, int cy, int xr, int yr, const Fill& fill);
/// The points of an arc's two ends, as a pie slice's sides meet them.
std::array<Point, 2> ArcEnds(int cx, int cy, int xr, int yr, int start, int end);
/// A slice of an ellipse filled, its outline not drawn.
void FillPie(Raster& image, int cx, int cy, int xr, int yr, int start, int end, const Fill& fill);
/// The inside of a polygon, by the even-odd rule, pixel centres on an edge
/// in; the outline not drawn.
void FillPolygon(Raster& image, const std::vector<Point>& points, const Fill& fill);
/// Fills the pixels joined to (x, y) by rows and columns that are not
/// `border`, within the viewport; nothing when (x, y) is the border or out
/// of it. Always copies, as the graphics library's flood fill does.
void FloodFill(Raster& image, int x, int y, int border, const Fill& fill);
/// A cubic Bezier curve as `segments` + 1 points, the ends the first and
/// last given.
std::vector<Point> BezierPoints(const std::array<Point, 4>& control, int segments);

}  // namespace tapdek::render
