#include "render/shapes.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <numbers>

namespace tapdek::render {
namespace {

// Start and end as a range of at most one turn, start in 0..359.
void NormalAngles(int& start, int& end) {
  start %= 360;
  if (start < 0) start += 360;
  end %= 360;
  if (end < 0) end += 360;
  // Equal ends, once reduced, read as the whole turn when they were apart:
  // 0 to 360 is a whole ellipse.
  if (end <= start) end += 360;
}

bool InRange(double angle, int start, int end) {
  if (angle < start) angle += 360;
  return angle <= end;
}

// The angle of a point about the centre, on the ellipse's own scale.
double AngleOf(int dx, int dy, int xr, int yr) {
  if (dx == 0 && dy == 0) return 0;
  double a = std::atan2(-static_cast<double>(dy) * std::max(xr, 1), static_cast<double>(dx) * std::max(yr, 1)) * 180 /
             std::numbers::pi;
  if (a < 0) a += 360;
  return a;
}

bool Visible(const Raster& image, int x, int y) {
  const Rect& v = image.viewport();
  return x >= v.x0 && x <= v.x1 && y >= v.y0 && y <= v.y1;
}

int PatternPixel(const Fill& fill, int x, int y) {
  return (fill.pattern[y & 7] >> (7 - (x & 7))) & 1 ? fill.colour : 0;
}

void Span(Raster& image, int y, int x0, int x1, const Fill& fill) {
  image.PatternRect({x0, y, x1, y}, fill.pattern, fill.colour, 0);
}

// The half width of an ellipse at `dy` rows from its centre.
int HalfWidth(int xr, int yr, int dy) {
  if (yr == 0) return dy == 0 ? xr : -1;
  const double t = 1.0 - static_cast<double>(dy) * dy / (static_cast<double>(yr) * yr);
  return t < 0 ? -1 : static_cast<int>(std::lround(xr * std::sqrt(t)));
}

void Outline(Raster& image, int cx, int cy, int xr, int yr, int start, int end, int colour) {
  if (xr < 0 || yr < 0) return;
  const Rect& v = image.viewport();
  // Wholly outside the viewport: nothing to walk.
  if (cx + xr < v.x0 || cx - xr > v.x1 || cy + yr < v.y0 || cy - yr > v.y1) return;
  const bool whole = end - start >= 360;
  // Both ways across, so the steep and the flat parts both close up. Only
  // the points in the viewport are kept, and each once, which keeps XOR
  // drawing true.
  std::vector<Point> all;
  auto keep = [&](int dx, int dy) {
    for (const Point& q : {Point{dx, dy}, Point{-dx, dy}, Point{dx, -dy}, Point{-dx, -dy}}) {
      if (Visible(image, cx + q.x, cy + q.y)) all.push_back(q);
    }
  };
  for (int dx = 0; dx <= xr; ++dx) {
    const int dy = HalfWidth(yr, xr, dx);
    if (dy >= 0) keep(dx, dy);
  }
  for (int dy = 0; dy <= yr; ++dy) {
    const int dx = HalfWidth(xr, yr, dy);
    if (dx >= 0) keep(dx, dy);
  }
  std::sort(all.begin(), all.end(), [](const Point& a, const Point& b) { return a.y != b.y ? a.y < b.y : a.x < b.x; });
  all.erase(std::unique(all.begin(), all.end(), [](const Point& a, const Point& b) { return a.x == b.x && a.y == b.y; }),
            all.end());
  for (const Point& p : all) {
    if (whole || InRange(AngleOf(p.x, p.y, xr, yr), start, end)) image.Plot(cx + p.x, cy + p.y, colour);
  }
}

}  // namespace

void EllipseArc(Raster& image, int cx, int cy, int xr, int yr, int start, int end, int colour, bool thick) {
  NormalAngles(start, end);
  Outline(image, cx, cy, xr, yr, start, end, colour);
  if (thick) {
    Outline(image, cx, cy, xr - 1, yr - 1, start, end, colour);
    Outline(image, cx, cy, xr + 1, yr + 1, start, end, colour);
  }
}

void FillEllipse(Raster& image, int cx, int cy, int xr, int yr, const Fill& fill) {
  if (xr < 0 || yr < 0) return;
  const Rect& v = image.viewport();
  const int top = std::max(cy - yr, v.y0), bottom = std::min(cy + yr, v.y1);
  for (int y = top; y <= bottom; ++y) {
    const int w = HalfWidth(xr, yr, y - cy);
    if (w >= 0) Span(image, y, cx - w, cx + w, fill);
  }
}

std::array<Point, 2> ArcEnds(int cx, int cy, int xr, int yr, int start, int end) {
  auto at = [&](int angle) {
    const double r = angle * std::numbers::pi / 180;
    return Point{cx + static_cast<int>(std::lround(xr * std::cos(r))), cy - static_cast<int>(std::lround(yr * std::sin(r)))};
  };
  return {at(start), at(end)};
}

void FillPie(Raster& image, int cx, int cy, int xr, int yr, int start, int end, const Fill& fill) {
  if (xr < 0 || yr < 0) return;
  NormalAngles(start, end);
  if (end - start >= 360) {
    FillEllipse(image, cx, cy, xr, yr, fill);
    return;
  }
  // The slice as a polygon: the centre, then the arc a degree at a time.
  std::vector<Point> points{{cx, cy}};
  for (int a = start; a < end; ++a) points.push_back(ArcEnds(cx, cy, xr, yr, a, a)[0]);
  points.push_back(ArcEnds(cx, cy, xr, yr, end, end)[0]);
  FillPolygon(image, points, fill);
}

void FillPolygon(Raster& image, const std::vector<Point>& points, const Fill& fill) {
  if (points.size() < 3) return;
  const Rect& v = image.viewport();
  int top = points[0].y, bottom = points[0].y;
  for (const Point& p : points) {
    top = std::min(top, p.y);
    bottom = std::max(bottom, p.y);
  }
  top = std::max(top, v.y0);
  bottom = std::min(bottom, v.y1);
  std::vector<double> crossings;
  for (int y = top; y <= bottom; ++y) {
    crossings.clear();
    for (size_t i = 0; i < points.size(); ++i) {
      const Point& a = points[i];
      const Point& b = points[(i + 1) % points.size()];
      if (a.y == b.y) continue;
      // Half open, so a vertex shared by two edges counts once.
      const int lo = std::min(a.y, b.y), hi = std::max(a.y, b.y);
      if (y < lo || y >= hi) continue;
      crossings.push_back(a.x + static_cast<double>(y - a.y) * (b.x - a.x) / (b.y - a.y));
    }
    std::sort(crossings.begin(), crossings.end());
    for (size_t i = 0; i + 1 < crossings.size(); i += 2) {
      const int x0 = static_cast<int>(std::ceil(crossings[i])), x1 = static_cast<int>(std::floor(crossings[i + 1]));
      if (x0 <= x1) Span(image, y, x0, x1, fill);
    }
  }
}

void FloodFill(Raster& image, int x, int y, int border, const Fill& fill) {
  if (!Visible(image, x, y) || image.At(x, y) == (border & 15)) return;
  const Rect v = image.viewport();
  // The region is found first and painted after, so a fill in the border's
  // own colour, or a pattern, cannot stop or steer the walk. Spans on a
  // stack: memory is that of the screen at most.
  std::vector<uint8_t> in(static_cast<size_t>(kScreenWidth) * kScreenHeight, 0);
  auto open = [&](int px, int py) {
    return !in[static_cast<size_t>(py) * kScreenWidth + px] && image.At(px, py) != (border & 15);
  };
  std::vector<Point> stack{{x, y}};
  Rect box{x, y, x, y};
  while (!stack.empty()) {
    const Point p = stack.back();
    stack.pop_back();
    if (!open(p.x, p.y)) continue;
    int l = p.x, r = p.x;
    while (l > v.x0 && open(l - 1, p.y)) --l;
    while (r < v.x1 && open(r + 1, p.y)) ++r;
    for (int i = l; i <= r; ++i) in[static_cast<size_t>(p.y) * kScreenWidth + i] = 1;
    box = {std::min(box.x0, l), std::min(box.y0, p.y), std::max(box.x1, r), std::max(box.y1, p.y)};
    for (const int ny : {p.y - 1, p.y + 1}) {
      if (ny < v.y0 || ny > v.y1) continue;
      // One seed for each run of open pixels next to the span.
      bool run = false;
      for (int i = l; i <= r; ++i) {
        const bool o = open(i, ny);
        if (o && !run) stack.push_back({i, ny});
        run = o;
      }
    }
  }
  const WriteMode mode = image.write_mode();
  image.set_write_mode(WriteMode::kCopy);
  for (int py = box.y0; py <= box.y1; ++py) {
    for (int px = box.x0; px <= box.x1; ++px) {
      if (in[static_cast<size_t>(py) * kScreenWidth + px]) image.Plot(px, py, PatternPixel(fill, px, py));
    }
  }
  image.set_write_mode(mode);
}

std::vector<Point> BezierPoints(const std::array<Point, 4>& c, int segments) {
  segments = std::max(segments, 1);
  std::vector<Point> out;
  out.reserve(static_cast<size_t>(segments) + 1);
  for (int i = 0; i <= segments; ++i) {
    const double t = static_cast<double>(i) / segments, u = 1 - t;
    const double a = u * u * u, b = 3 * u * u * t, d = 3 * u * t * t, e = t * t * t;
    out.push_back({static_cast<int>(std::lround(a * c[0].x + b * c[1].x + d * c[2].x + e * c[3].x)),
                   static_cast<int>(std::lround(a * c[0].y + b * c[1].y + d * c[2].y + e * c[3].y))});
  }
  return out;
}

}  // namespace tapdek::render
