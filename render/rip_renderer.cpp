#include "render/rip_renderer.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdlib>

#include "render/font8x8.h"
#include "render/rip_parser.h"

namespace tapdek::render {
namespace {

using Pattern = std::array<uint8_t, 8>;

// The graphics library's twelve fill patterns that RIPscrip names by number.
constexpr std::array<Pattern, 12> kFillPatterns = {{
    {0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00},
    {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF},
    {0xFF, 0xFF, 0x00, 0x00, 0xFF, 0xFF, 0x00, 0x00},
    {0x01, 0x02, 0x04, 0x08, 0x10, 0x20, 0x40, 0x80},
    {0xE0, 0xC1, 0x83, 0x07, 0x0E, 0x1C, 0x38, 0x70},
    {0xF0, 0x78, 0x3C, 0x1E, 0x0F, 0x87, 0xC3, 0xE1},
    {0xA5, 0xD2, 0x69, 0xB4, 0x5A, 0x2D, 0x96, 0x4B},
    {0xFF, 0x88, 0x88, 0x88, 0xFF, 0x88, 0x88, 0x88},
    {0x81, 0x42, 0x24, 0x18, 0x18, 0x24, 0x42, 0x81},
    {0xCC, 0x33, 0xCC, 0x33, 0xCC, 0x33, 0xCC, 0x33},
    {0x80, 0x00, 0x08, 0x00, 0x80, 0x00, 0x08, 0x00},
    {0x88, 0x00, 0x22, 0x00, 0x88, 0x00, 0x22, 0x00},
}};

// Line styles 0..3: solid, dotted, centre, dashed; 4 is the user's pattern.
constexpr std::array<uint16_t, 4> kLineStyles = {0xFFFF, 0xCCCC, 0xFC78, 0xF8F8};

// Button style flags.
constexpr int kFlagChisel = 8;
constexpr int kFlagRecessed = 16;
constexpr int kFlagDropShadow = 32;
constexpr int kFlagIcon = 128;
constexpr int kFlagBevel = 512;
constexpr int kFlagUnderlineHotKey = 2048;

struct ButtonStyle {
  int width = 0;
  int height = 0;
  int orientation = 2;
  int flags = 0;
  int bevel = 0;
  int label_colour = 15;
  int label_shadow = 0;
  int highlight = 15;
  int shadow = 8;
  int surface = 7;
  int underline = 15;
  int corner = 0;
};

// Text window cell sizes by RIPscrip's font size 0..4.
struct CellSize {
  int w;
  int h;
};
constexpr std::array<CellSize, 5> kCellSizes = {{{8, 8}, {7, 8}, {8, 14}, {7, 14}, {16, 14}}};

std::string HostBytes(const std::string& text) {
  std::string out;
  for (size_t i = 0; i < text.size(); ++i) {
    const unsigned char c = static_cast<unsigned char>(text[i]);
    if (c != '^') {
      out += static_cast<char>(c);
      continue;
    }
    // A lone caret at the end names no control character: the terminals send
    // nothing for it.
    if (i + 1 >= text.size()) break;
    const unsigned char n = static_cast<unsigned char>(text[i + 1]);
    if (n >= '@' && n <= 0x7F) {
      out += static_cast<char>(n & 0x1F);
      ++i;
    } else {
      out += static_cast<char>(c);
    }
  }
  return out;
}

class Painter {
 public:
  RenderResult Run(std::string_view stream) {
    Reset();
    ForEachRipItem(stream, [this](const RipItem& item) {
      if (item.kind == RipItem::Kind::kText) {
        Text(item.data);
      } else {
        Command(item.name, item.data);
      }
    });
    return std::move(result_);
  }

 private:
  Raster& img() { return result_.image; }

  void Reset() {
    img().SetViewport({0, 0, kScreenWidth - 1, kScreenHeight - 1});
    img().FillRect({0, 0, kScreenWidth - 1, kScreenHeight - 1}, 0);
    img().ResetPalette();
    SetTextWindow(0, 0, 79, 42, false, 0);
    result_.buttons.clear();
  }

  // Reads consecutive fields of the given digit counts; false when short.
  template <size_t N>
  static bool Fields(const std::string& args, const std::array<int, N>& digits, std::array<int, N>& out,
                     size_t* end = nullptr) {
    size_t at = 0;
    for (size_t i = 0; i < N; ++i) {
      if (!MegaNumber(args, at, digits[i], out[i])) return false;
      at += static_cast<size_t>(digits[i]);
    }
    if (end) *end = at;
    return true;
  }

  void Command(const std::string& name, const std::string& args) {
    std::array<int, 1> one{};
    std::array<int, 2> two{};
    std::array<int, 4> four{};
    size_t end = 0;
    bool ok = true;
    if (name == "#" || name == "1K" || name == "*") {
      if (name == "*") Reset();
      if (name == "1K") result_.buttons.clear();
    } else if (name == "w") {
      std::array<int, 6> f{};
      ok = Fields(args, {2, 2, 2, 2, 1, 1}, f);
      if (ok) SetTextWindow(f[0], f[1], f[2], f[3], f[4] != 0, f[5]);
    } else if (name == "v") {
      ok = Fields(args, {2, 2, 2, 2}, four);
      if (ok) img().SetViewport({four[0], four[1], four[2], four[3]});
    } else if (name == "e") {
      ClearTextWindow();
    } else if (name == "E") {
      img().FillRect(img().viewport(), 0);
    } else if (name == "g") {
      ok = Fields(args, {2, 2}, two);
      if (ok) {
        col_ = two[0];
        row_ = two[1];
      }
    } else if (name == "H") {
      col_ = row_ = 0;
    } else if (name == ">") {
      EraseToEol();
    } else if (name == "c") {
      ok = Fields(args, {2}, one);
      if (ok) colour_ = one[0] & 15;
    } else if (name == "a") {
      ok = Fields(args, {2, 2}, two);
      if (ok) img().SetPalette(two[0], two[1]);
    } else if (name == "Q") {
      std::array<int, 16> p{};
      ok = Fields(args, {2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2}, p);
      for (int i = 0; ok && i < 16; ++i) img().SetPalette(i, p[i]);
    } else if (name == "W") {
      ok = Fields(args, {2}, one);
      if (ok) mode_ = one[0] == 1 ? WriteMode::kXor : WriteMode::kCopy;
    } else if (name == "m") {
      ok = Fields(args, {2, 2}, two);
      if (ok) {
        pen_x_ = two[0];
        pen_y_ = two[1];
      }
    } else if (name == "=") {
      std::array<int, 3> f{};
      ok = Fields(args, {2, 4, 2}, f);
      if (ok) {
        line_pattern_ = f[0] >= 0 && f[0] < 4 ? kLineStyles[f[0]] : static_cast<uint16_t>(f[1]);
        thick_ = f[2] >= 3;
      }
    } else if (name == "S") {
      ok = Fields(args, {2, 2}, two);
      if (ok) {
        fill_ = kFillPatterns[two[0] >= 0 && two[0] < 12 ? two[0] : 1];
        fill_colour_ = two[1] & 15;
      }
    } else if (name == "s") {
      std::array<int, 9> f{};
      ok = Fields(args, {2, 2, 2, 2, 2, 2, 2, 2, 2}, f);
      if (ok) {
        for (int i = 0; i < 8; ++i) fill_[i] = static_cast<uint8_t>(f[i]);
        fill_colour_ = f[8] & 15;
      }
    } else if (name == "Y") {
      ok = Fields(args, {2, 2, 2, 2}, four);
      if (ok) {
        vertical_ = four[1] != 0;
        font_size_ = std::clamp(four[2], 1, 10);
      }
    } else if (name == "X") {
      ok = Fields(args, {2, 2}, two);
      if (ok) {
        img().set_write_mode(mode_);
        img().Plot(two[0], two[1], colour_);
        img().set_write_mode(WriteMode::kCopy);
      }
    } else if (name == "L") {
      ok = Fields(args, {2, 2, 2, 2}, four);
      if (ok) DrawLine(four[0], four[1], four[2], four[3]);
    } else if (name == "R") {
      ok = Fields(args, {2, 2, 2, 2}, four);
      if (ok) {
        DrawLine(four[0], four[1], four[2], four[1]);
        DrawLine(four[2], four[1], four[2], four[3]);
        DrawLine(four[2], four[3], four[0], four[3]);
        DrawLine(four[0], four[3], four[0], four[1]);
      }
    } else if (name == "B") {
      ok = Fields(args, {2, 2, 2, 2}, four);
      if (ok) img().PatternRect({four[0], four[1], four[2], four[3]}, fill_, fill_colour_, 0);
    } else if (name == "l" || name == "P") {
      ok = Poly(args, name == "P");
    } else if (name == "T") {
      pen_x_ = DrawText(pen_x_, pen_y_, args, colour_);
    } else if (name == "@") {
      ok = Fields(args, {2, 2}, two, &end);
      if (ok) {
        pen_y_ = two[1];
        pen_x_ = DrawText(two[0], two[1], args.substr(end), colour_);
      }
    } else if (name == "1B") {
      ok = StyleCommand(args);
    } else if (name == "1U") {
      ok = Button(args);
    } else {
      ++result_.skipped[name];
    }
    if (!ok) ++result_.malformed;
  }

  void DrawLine(int x0, int y0, int x1, int y1) {
    img().set_write_mode(mode_);
    img().Line(x0, y0, x1, y1, colour_, line_pattern_);
    if (thick_) {
      // Thick lines are three pixels across the line's main direction.
      const bool flat = std::abs(x1 - x0) >= std::abs(y1 - y0);
      const int ox = flat ? 0 : 1, oy = flat ? 1 : 0;
      img().Line(x0 - ox, y0 - oy, x1 - ox, y1 - oy, colour_, line_pattern_);
      img().Line(x0 + ox, y0 + oy, x1 + ox, y1 + oy, colour_, line_pattern_);
    }
    img().set_write_mode(WriteMode::kCopy);
  }

  bool Poly(const std::string& args, bool closed) {
    int n = 0;
    if (!MegaNumber(args, 0, 2, n) || n < 2) return false;
    std::vector<std::pair<int, int>> points;
    for (int i = 0; i < n; ++i) {
      int x, y;
      if (!MegaNumber(args, 2 + 4 * i, 2, x) || !MegaNumber(args, 4 + 4 * i, 2, y)) return false;
      points.emplace_back(x, y);
    }
    for (size_t i = 0; i + 1 < points.size(); ++i) {
      DrawLine(points[i].first, points[i].second, points[i + 1].first, points[i + 1].second);
    }
    if (closed) DrawLine(points.back().first, points.back().second, points[0].first, points[0].second);
    return true;
  }

  // Returns the x after the text (horizontal text), held at the screen's
  // right edge once past it: from there on no text drawn at the pen shows.
  int DrawText(int64_t x, int64_t y, const std::string& text, int colour) {
    const int64_t advance = 8 * font_size_;
    const Rect& vp = img().viewport();
    // Only glyphs that reach into the viewport are drawn, and the walk stops
    // past its far edge: a long text costs a step a byte at most.
    int64_t gx = x, gy = y;
    for (const char ch : text) {
      if (vertical_ ? gy < vp.y0 : gx > vp.x1) break;
      const bool shows = vertical_ ? gy - advance + 1 <= vp.y1 && x <= vp.x1 && x + advance - 1 >= vp.x0
                                   : gx + advance - 1 >= vp.x0 && y <= vp.y1 && y + advance - 1 >= vp.y0;
      if (shows) DrawGlyph(static_cast<int>(gx), static_cast<int>(gy), static_cast<unsigned char>(ch), colour);
      if (vertical_) {
        gy -= advance;
      } else {
        gx += advance;
      }
    }
    if (vertical_) return static_cast<int>(std::clamp<int64_t>(x, 0, kScreenWidth));
    return static_cast<int>(std::clamp<int64_t>(x + advance * static_cast<int64_t>(text.size()), 0, kScreenWidth));
  }

  // `x`, `y`: the glyph's top left corner, or its bottom left when vertical.
  void DrawGlyph(int x, int y, unsigned char ch, int colour) {
    const int s = font_size_;
    const Glyph& g = Glyph8x8(ch);
    for (int gy = 0; gy < 8; ++gy) {
      for (int gx = 0; gx < 8; ++gx) {
        if (!((g[gy] >> (7 - gx)) & 1)) continue;
        for (int sy = 0; sy < s; ++sy) {
          for (int sx = 0; sx < s; ++sx) {
            // Vertical text reads upwards, the glyphs turned a quarter left.
            if (vertical_) {
              img().Plot(x + gy * s + sy, y - gx * s - sx, colour);
            } else {
              img().Plot(x + gx * s + sx, y + gy * s + sy, colour);
            }
          }
        }
      }
    }
  }

  bool StyleCommand(const std::string& args) {
    std::array<int, 15> f{};
    if (!Fields(args, {2, 2, 2, 4, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 6}, f)) return false;
    style_.width = f[0];
    style_.height = f[1];
    style_.orientation = f[2];
    style_.flags = f[3];
    style_.bevel = f[4];
    style_.label_colour = f[5] & 15;
    style_.label_shadow = f[6] & 15;
    style_.highlight = f[7] & 15;
    style_.shadow = f[8] & 15;
    style_.surface = f[9] & 15;
    style_.underline = f[12] & 15;
    style_.corner = f[13] & 15;
    return true;
  }

  // A coordinate in int range that clips as `v` does: far off the screen is
  // as good as farther.
  static int OffScreenHeld(int64_t v) {
    return static_cast<int>(std::clamp<int64_t>(v, -kScreenWidth, 2 * kScreenWidth));
  }

  static Rect Grow(const Rect& r, int by) { return {r.x0 - by, r.y0 - by, r.x1 + by, r.y1 + by}; }

  bool Button(const std::string& args) {
    std::array<int, 7> f{};
    size_t end = 0;
    if (!Fields(args, {2, 2, 2, 2, 2, 1, 1}, f, &end)) return false;
    const ButtonStyle& st = style_;
    Rect face{f[0], f[1], f[2], f[3]};
    // A style that sets a size sizes every button drawn under it.
    if (st.width > 0 && st.height > 0) face = {f[0], f[1], f[0] + st.width - 1, f[1] + st.height - 1};
    // With no style size, the corners must make a face: terminals draw no
    // button for "00" corners then.
    if (face.x1 < face.x0 || face.y1 < face.y0) return false;
    const std::string text = args.substr(end);
    const size_t a = text.find("<>");
    const size_t b = a == std::string::npos ? std::string::npos : text.find("<>", a + 2);
    const std::string label =
        a == std::string::npos ? "" : text.substr(a + 2, b == std::string::npos ? std::string::npos : b - a - 2);
    const std::string host = b == std::string::npos ? "" : text.substr(b + 2);

    if (!(st.flags & kFlagIcon)) img().FillRect(face, st.surface);
    Rect outer = face;
    if ((st.flags & kFlagBevel) && st.bevel > 0) {
      DrawBevel(face, st.bevel);
      outer = Grow(face, st.bevel);
    }
    if (st.flags & kFlagChisel) {
      const Rect r = Grow(face, -2);
      img().FillRect({r.x0, r.y0, r.x1, r.y0}, st.shadow);
      img().FillRect({r.x0, r.y0, r.x0, r.y1}, st.shadow);
      img().FillRect({r.x0 + 1, r.y1, r.x1, r.y1}, st.highlight);
      img().FillRect({r.x1, r.y0 + 1, r.x1, r.y1}, st.highlight);
    }
    if (st.flags & kFlagRecessed) {
      // A black ring, then a sunken frame: shadow above and left, highlight
      // below and right, its four corners in the corner colour.
      const Rect ring = Grow(outer, 1);
      img().FillRect({ring.x0, ring.y0, ring.x1, ring.y0}, 0);
      img().FillRect({ring.x0, ring.y1, ring.x1, ring.y1}, 0);
      img().FillRect({ring.x0, ring.y0, ring.x0, ring.y1}, 0);
      img().FillRect({ring.x1, ring.y0, ring.x1, ring.y1}, 0);
      const Rect frame = Grow(outer, 2);
      img().FillRect({frame.x0, frame.y0, frame.x1, frame.y0}, st.shadow);
      img().FillRect({frame.x0, frame.y0, frame.x0, frame.y1}, st.shadow);
      img().FillRect({frame.x0 + 1, frame.y1, frame.x1, frame.y1}, st.highlight);
      img().FillRect({frame.x1, frame.y0 + 1, frame.x1, frame.y1}, st.highlight);
      for (const int cx : {frame.x0, frame.x1}) {
        for (const int cy : {frame.y0, frame.y1}) img().Plot(cx, cy, st.corner);
      }
      outer = frame;
    }
    DrawLabel(face, outer, label, f[4]);
    result_.buttons.push_back({face, label, HostBytes(host), f[4]});
    return true;
  }

  // The bevel's rings, one pixel apart around the face: each lit on its top
  // and left, shaded on its bottom and right, its four corners in the corner
  // colour. Drawn a screen row at a time, in the viewport's rows only: the
  // same pixels as ring by ring, at a few fills a row however deep.
  void DrawBevel(const Rect& face, int depth) {
    const ButtonStyle& st = style_;
    const Rect out = Grow(face, depth);
    const int top = std::max(out.y0, img().viewport().y0), bottom = std::min(out.y1, img().viewport().y1);
    for (int y = top; y <= bottom; ++y) {
      // The ring whose top or bottom this row is; none in the face's rows.
      const int ring = y < face.y0 ? face.y0 - y : y > face.y1 ? y - face.y1 : 0;
      if (ring < depth) {
        // The sides of the rings outside it.
        img().FillRect({out.x0, y, face.x0 - ring - 1, y}, st.highlight);
        img().FillRect({face.x1 + ring + 1, y, out.x1, y}, st.shadow);
      }
      if (ring > 0) {
        const Rect r = Grow(face, ring);
        img().FillRect({r.x0 + 1, y, r.x1 - 1, y}, y < face.y0 ? st.highlight : st.shadow);
        img().Plot(r.x0, y, st.corner);
        img().Plot(r.x1, y, st.corner);
      }
    }
  }

  void DrawLabel(const Rect& face, const Rect& outer, const std::string& label, int hot_key) {
    if (label.empty()) return;
    const ButtonStyle& st = style_;
    const int s = font_size_;
    // In 64 bits: a label of millions of bytes is millions of glyphs wide.
    const int64_t tw = static_cast<int64_t>(label.size()) * 8 * s, th = 8 * s;
    const int64_t w = face.x1 - face.x0 + 1, h = face.y1 - face.y0 + 1;
    // Centred with signed halves: a label wider than its face runs over both
    // bevels alike. An odd row left over goes above, as the terminals put it.
    int64_t x = face.x0 + (w - tw) / 2, y = face.y0 + (h - th + 1) / 2;
    switch (st.orientation) {
      case 0: y = outer.y0 - 2 - th; break;
      case 1: x = outer.x0 - 2 - tw; break;
      case 3: x = outer.x1 + 3; break;
      case 4: y = outer.y1 + 3; break;
      default: break;
    }
    const bool was_vertical = vertical_;
    vertical_ = false;
    if (st.flags & kFlagDropShadow) DrawText(x + 1, y + 1, label, st.label_shadow);
    DrawText(x, y, label, st.label_colour);
    vertical_ = was_vertical;
    if ((st.flags & kFlagUnderlineHotKey) && hot_key > 0) {
      const size_t at = label.find(static_cast<char>(hot_key));
      if (at != std::string::npos) {
        const int64_t ux = x + static_cast<int64_t>(at) * 8 * s;
        img().FillRect({OffScreenHeld(ux), OffScreenHeld(y + th), OffScreenHeld(ux + 8 * s - 1), OffScreenHeld(y + th)},
                       st.underline);
      }
    }
  }

  // --- the text window ---

  void SetTextWindow(int x0, int y0, int x1, int y1, bool wrap, int size) {
    cell_ = kCellSizes[size >= 0 && size < 5 ? size : 0];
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

  void ClearTextWindow() {
    img().FillRect(window_, 0);
    col_ = row_ = 0;
  }

  void EraseToEol() {
    img().FillRect({window_.x0 + col_ * cell_.w, window_.y0 + row_ * cell_.h, window_.x1,
                    window_.y0 + (row_ + 1) * cell_.h - 1},
                   text_bg_);
  }

  void NewLine() {
    if (++row_ < rows_) return;
    row_ = rows_ - 1;
    // All below the top row moves up a row; a window a row high has nothing
    // to move (and nothing outside it may move in).
    if (window_.y0 + cell_.h <= window_.y1) {
      img().Move({window_.x0, window_.y0 + cell_.h, window_.x1, window_.y1}, window_.x0, window_.y0);
    }
    img().FillRect({window_.x0, window_.y0 + row_ * cell_.h, window_.x1, window_.y1}, text_bg_);
  }

  void PutChar(unsigned char c) {
    if (col_ >= cols_) {
      if (!wrap_) return;
      col_ = 0;
      NewLine();
    }
    const int x = window_.x0 + col_ * cell_.w, y = window_.y0 + row_ * cell_.h;
    img().FillRect({x, y, x + cell_.w - 1, y + cell_.h - 1}, text_bg_);
    const Glyph& g = Glyph8x8(c);
    const int scale = cell_.w / 8 > 1 ? 2 : 1, top = y + (cell_.h - 8) / 2;
    for (int gy = 0; gy < 8; ++gy) {
      for (int gx = 0; gx < 8 && gx * scale < cell_.w; ++gx) {
        if ((g[gy] >> (7 - gx)) & 1) {
          img().FillRect({x + gx * scale, top + gy, x + gx * scale + scale - 1, top + gy}, text_fg_);
        }
      }
    }
    ++col_;
  }

  // ANSI as a RIPscrip terminal reads it in its text window: cursor moves,
  // clears and colours; other sequences are passed over.
  void Csi(const std::string& params, char final_byte) {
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
        if (arg(0, 0) == 2) ClearTextWindow();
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

  void Sgr(int n) {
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

  void Text(const std::string& text) {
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
        ClearTextWindow();
      } else if (c >= 0x20 || c == 0x1B) {
        if (c != 0x1B) PutChar(c);
      }
    }
  }

  RenderResult result_;
  int colour_ = 15;
  WriteMode mode_ = WriteMode::kCopy;
  uint16_t line_pattern_ = 0xFFFF;
  bool thick_ = false;
  Pattern fill_ = kFillPatterns[1];
  int fill_colour_ = 15;
  bool vertical_ = false;
  int font_size_ = 1;
  int pen_x_ = 0;
  int pen_y_ = 0;
  ButtonStyle style_;
  // Text window, in pixels, and the cursor in cells.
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

}  // namespace

int RenderResult::skipped_count() const {
  int n = 0;
  for (const auto& [name, count] : skipped) n += count;
  return n;
}

RenderResult RenderRip(std::string_view stream) { return Painter().Run(stream); }

}  // namespace tapdek::render
