#include "render/rip_renderer.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdlib>

#include "render/font8x8.h"
#include "render/rip_parser.h"
#include "render/shapes.h"
#include "render/stroke_font.h"
#include "render/text_window.h"

namespace tapdek::render {
namespace {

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

// Fill pattern 12 is the user's, set by RIP_FILL_PATTERN.
constexpr int kUserFill = 12;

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
        text_.Write(item.data);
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
    text_.SetWindow(0, 0, 79, 42, false, 0);
    result_.buttons.clear();
    clipboard_.clear();
    clip_w_ = clip_h_ = 0;
    in_region_ = false;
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
    // Level 1 and 9 names first; then level 0, by letter.
    if (name.size() == 2 && name[0] == '1') {
      if (!LevelOne(name[1], args)) ++result_.malformed;
      return;
    }
    if (name.size() == 2 && name[0] == '9' && name[1] == '\x1b') {
      // Block mode begins a file transfer: nothing of it is drawn.
      ++result_.not_drawn[name];
      return;
    }
    if (name.size() != 1) {
      ++result_.skipped[name];
      return;
    }
    if (!LevelZero(name[0], args)) ++result_.malformed;
  }

  // False when the fields are cut short.
  bool LevelZero(char letter, const std::string& args) {
    std::array<int, 1> one{};
    std::array<int, 2> two{};
    std::array<int, 3> three{};
    std::array<int, 4> four{};
    std::array<int, 5> five{};
    std::array<int, 6> six{};
    size_t end = 0;
    switch (letter) {
      case '#': ++result_.invisible; return true;
      case '*': Reset(); return true;
      case 'w':
        if (!Fields(args, {2, 2, 2, 2, 1, 1}, six)) return false;
        text_.SetWindow(six[0], six[1], six[2], six[3], six[4] != 0, six[5]);
        return true;
      case 'v':
        if (!Fields(args, {2, 2, 2, 2}, four)) return false;
        img().SetViewport({four[0], four[1], four[2], four[3]});
        return true;
      case 'e': text_.Clear(); return true;
      case 'E': img().FillRect(img().viewport(), 0); return true;
      case 'g':
        if (!Fields(args, {2, 2}, two)) return false;
        text_.MoveTo(two[0], two[1]);
        return true;
      case 'H': text_.MoveTo(0, 0); return true;
      case '>': text_.EraseToEol(); return true;
      case 'c':
        if (!Fields(args, {2}, one)) return false;
        colour_ = one[0] & 15;
        return true;
      case 'a':
        if (!Fields(args, {2, 2}, two)) return false;
        img().SetPalette(two[0], two[1]);
        return true;
      case 'Q': {
        std::array<int, 16> p{};
        if (!Fields(args, {2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2}, p)) return false;
        for (int i = 0; i < 16; ++i) img().SetPalette(i, p[i]);
        return true;
      }
      case 'W':
        // Two digits, though files often give one ("|W0").
        if (!Fields(args, {2}, one) && !Fields(args, {1}, one)) return false;
        mode_ = one[0] == 1 ? WriteMode::kXor : WriteMode::kCopy;
        return true;
      case 'm':
        if (!Fields(args, {2, 2}, two)) return false;
        pen_x_ = two[0];
        pen_y_ = two[1];
        return true;
      case '=':
        if (!Fields(args, {2, 4, 2}, three)) return false;
        line_pattern_ = three[0] >= 0 && three[0] < 4 ? kLineStyles[three[0]] : static_cast<uint16_t>(three[1]);
        thick_ = three[2] >= 3;
        return true;
      case 'S':
        if (!Fields(args, {2, 2}, two)) return false;
        fill_.pattern = two[0] == kUserFill ? user_fill_ : kFillPatterns[two[0] >= 0 && two[0] < 12 ? two[0] : 1];
        fill_.colour = two[1] & 15;
        return true;
      case 's': {
        std::array<int, 9> f{};
        if (!Fields(args, {2, 2, 2, 2, 2, 2, 2, 2, 2}, f)) return false;
        for (int i = 0; i < 8; ++i) user_fill_[i] = static_cast<uint8_t>(f[i]);
        fill_.pattern = user_fill_;
        fill_.colour = f[8] & 15;
        return true;
      }
      case 'Y':
        if (!Fields(args, {2, 2, 2, 2}, four)) return false;
        font_ = four[0] >= 0 && four[0] <= kLastStrokedFont ? four[0] : 0;
        vertical_ = four[1] != 0;
        font_size_ = std::clamp(four[2], 1, 10);
        return true;
      case 'X':
        if (!Fields(args, {2, 2}, two)) return false;
        WithMode([&] { img().Plot(two[0], two[1], colour_); });
        return true;
      case 'L':
        if (!Fields(args, {2, 2, 2, 2}, four)) return false;
        DrawLine(four[0], four[1], four[2], four[3]);
        return true;
      case 'R':
        if (!Fields(args, {2, 2, 2, 2}, four)) return false;
        DrawLine(four[0], four[1], four[2], four[1]);
        DrawLine(four[2], four[1], four[2], four[3]);
        DrawLine(four[2], four[3], four[0], four[3]);
        DrawLine(four[0], four[3], four[0], four[1]);
        return true;
      case 'B':
        if (!Fields(args, {2, 2, 2, 2}, four)) return false;
        img().PatternRect({four[0], four[1], four[2], four[3]}, fill_.pattern, fill_.colour, 0);
        return true;
      case 'l':
      case 'P':
      case 'p': return Poly(args, letter);
      case 'T': pen_x_ = DrawText(pen_x_, pen_y_, args, colour_); return true;
      case '@':
        if (!Fields(args, {2, 2}, two, &end)) return false;
        pen_y_ = two[1];
        pen_x_ = DrawText(two[0], two[1], args.substr(end), colour_);
        return true;
      case 'C':
        if (!Fields(args, {2, 2, 2}, three)) return false;
        Arc(three[0], three[1], three[2], Upright(three[2]), 0, 360);
        return true;
      case 'A':
        if (!Fields(args, {2, 2, 2, 2, 2}, five)) return false;
        Arc(five[0], five[1], five[4], Upright(five[4]), five[2], five[3]);
        return true;
      case 'O':
      case 'V':
        if (!Fields(args, {2, 2, 2, 2, 2, 2}, six)) return false;
        Arc(six[0], six[1], six[4], six[5], six[2], six[3]);
        return true;
      case 'o':
        if (!Fields(args, {2, 2, 2, 2}, four)) return false;
        FillEllipse(img(), four[0], four[1], four[2], four[3], fill_);
        Arc(four[0], four[1], four[2], four[3], 0, 360);
        return true;
      case 'I':
        if (!Fields(args, {2, 2, 2, 2, 2}, five)) return false;
        Pie(five[0], five[1], five[4], Upright(five[4]), five[2], five[3]);
        return true;
      case 'i':
        if (!Fields(args, {2, 2, 2, 2, 2, 2}, six)) return false;
        Pie(six[0], six[1], six[4], six[5], six[2], six[3]);
        return true;
      case 'Z': {
        std::array<int, 9> f{};
        if (!Fields(args, {2, 2, 2, 2, 2, 2, 2, 2, 2}, f)) return false;
        const std::vector<Point> points =
            BezierPoints({Point{f[0], f[1]}, Point{f[2], f[3]}, Point{f[4], f[5]}, Point{f[6], f[7]}}, f[8]);
        for (size_t i = 0; i + 1 < points.size(); ++i) {
          DrawLine(points[i].x, points[i].y, points[i + 1].x, points[i + 1].y);
        }
        return true;
      }
      case 'F':
        if (!Fields(args, {2, 2, 2}, three)) return false;
        FloodFill(img(), three[0], three[1], three[2], fill_);
        return true;
      default: ++result_.skipped[std::string(1, letter)]; return true;
    }
  }

  bool LevelOne(char letter, const std::string& args) {
    std::array<int, 3> three{};
    std::array<int, 4> four{};
    std::array<int, 5> five{};
    std::array<int, 6> six{};
    switch (letter) {
      case 'K': result_.buttons.clear(); return true;
      case 'B': return StyleCommand(args);
      case 'U': return Button(args);
      // A mouse region is a place to click, drawn as nothing; so are
      // definitions, queries, file queries and icons written to the
      // terminal's disk.
      case 'M':
      case 'D':
      case '\x1b':
      case 'F':
      case 'W': ++result_.invisible; return true;
      case 'I':
      case 'R': ++result_.not_drawn[std::string("1") + letter]; return true;
      case 'T':
        if (!Fields(args, {2, 2, 2, 2, 2}, five)) return false;
        region_ = {std::min(five[0], five[2]), std::min(five[1], five[3]), std::max(five[0], five[2]),
                   std::max(five[1], five[3])};
        region_y_ = region_.y0;
        in_region_ = true;
        return true;
      case 't': {
        int justify = 0;
        if (!MegaNumber(args, 0, 1, justify)) return false;
        // Outside a text block there is nowhere to write it.
        if (in_region_) RegionText(justify == 1, args.substr(1));
        return true;
      }
      case 'E': in_region_ = false; return true;
      case 'C':
        if (!Fields(args, {2, 2, 2, 2}, four)) return false;
        GetImage({four[0], four[1], four[2], four[3]});
        return true;
      case 'P':
        if (!Fields(args, {2, 2, 2}, three)) return false;
        PutImage(three[0], three[1], three[2]);
        return true;
      case 'G':
        if (!Fields(args, {2, 2, 2, 2, 2, 2}, six)) return false;
        // Whole rows, to the row given, as a scroll moves them.
        img().Move({six[0], six[1], six[2], six[3]}, std::min(six[0], six[2]), six[5]);
        return true;
      default: ++result_.skipped[std::string("1") + letter]; return true;
    }
  }

  // Circles, arcs and pie slices take the screen's aspect ratio, as the
  // graphics library gives it for EGA's tall pixels (7750 : 10000), so they
  // look round: their radius upright is that many pixels fewer.
  static int Upright(int radius) { return static_cast<int>((static_cast<int64_t>(radius) * 7750 + 5000) / 10000); }

  // The drawing colour's outlines go in the write mode; fills always copy.
  template <typename F>
  void WithMode(F draw) {
    img().set_write_mode(mode_);
    draw();
    img().set_write_mode(WriteMode::kCopy);
  }

  void Arc(int x, int y, int xr, int yr, int start, int end) {
    WithMode([&] { EllipseArc(img(), x, y, xr, yr, start, end, colour_, thick_); });
  }

  void Pie(int x, int y, int xr, int yr, int start, int end) {
    FillPie(img(), x, y, xr, yr, start, end, fill_);
    Arc(x, y, xr, yr, start, end);
    const std::array<Point, 2> ends = ArcEnds(x, y, xr, yr, start, end);
    DrawLine(x, y, ends[0].x, ends[0].y);
    DrawLine(x, y, ends[1].x, ends[1].y);
  }

  void GetImage(const Rect& r) {
    // Held to the screen: what lies off it is not there to take.
    const Rect n{std::max(std::min(r.x0, r.x1), 0), std::max(std::min(r.y0, r.y1), 0),
                 std::min(std::max(r.x0, r.x1), kScreenWidth - 1), std::min(std::max(r.y0, r.y1), kScreenHeight - 1)};
    clip_w_ = clip_h_ = 0;
    clipboard_.clear();
    if (n.x0 > n.x1 || n.y0 > n.y1) return;
    clip_w_ = n.x1 - n.x0 + 1;
    clip_h_ = n.y1 - n.y0 + 1;
    clipboard_.reserve(static_cast<size_t>(clip_w_) * clip_h_);
    for (int y = n.y0; y <= n.y1; ++y) {
      for (int x = n.x0; x <= n.x1; ++x) clipboard_.push_back(static_cast<uint8_t>(img().At(x, y)));
    }
  }

  void PutImage(int x, int y, int mode) {
    static constexpr std::array<WriteMode, 5> kModes = {WriteMode::kCopy, WriteMode::kXor, WriteMode::kOr,
                                                        WriteMode::kAnd, WriteMode::kNot};
    img().set_write_mode(kModes[mode >= 0 && mode < 5 ? mode : 0]);
    const Rect& v = img().viewport();
    const int y0 = std::max(y, v.y0), y1 = std::min(y + clip_h_ - 1, v.y1);
    const int x0 = std::max(x, v.x0), x1 = std::min(x + clip_w_ - 1, v.x1);
    for (int py = y0; py <= y1; ++py) {
      for (int px = x0; px <= x1; ++px) {
        img().Plot(px, py, clipboard_[static_cast<size_t>(py - y) * clip_w_ + (px - x)]);
      }
    }
    img().set_write_mode(WriteMode::kCopy);
  }

  // A line of a text block, at the block's next line, clipped to the block;
  // `justify` spreads its words to both edges.
  void RegionText(bool justify, const std::string& text) {
    const int64_t height = TextHeight();
    if (region_y_ > region_.y1) return;
    const Rect saved = img().viewport();
    const Rect& v = saved;
    img().SetViewport({std::max(v.x0, region_.x0), std::max(v.y0, region_.y0), std::min(v.x1, region_.x1),
                       std::min(v.y1, region_.y1)});
    const bool was_vertical = vertical_;
    vertical_ = false;
    std::vector<std::string> words;
    if (justify) {
      size_t at = 0;
      while (at < text.size()) {
        const size_t space = text.find(' ', at);
        const size_t stop = space == std::string::npos ? text.size() : space;
        if (stop > at) words.push_back(text.substr(at, stop - at));
        at = stop + 1;
      }
    }
    const int64_t width = region_.x1 - region_.x0 + 1;
    if (words.size() >= 2) {
      int64_t inked = 0;
      for (const std::string& w : words) inked += TextWidth(w);
      const int64_t gaps = static_cast<int64_t>(words.size()) - 1, spare = std::max<int64_t>(width - inked, 0);
      int64_t x = region_.x0;
      for (size_t i = 0; i < words.size(); ++i) {
        DrawText(x, region_y_, words[i], colour_);
        x += TextWidth(words[i]) + spare / gaps + (static_cast<int64_t>(i) < spare % gaps ? 1 : 0);
        if (x > region_.x1) break;
      }
    } else {
      DrawText(region_.x0, region_y_, text, colour_);
    }
    vertical_ = was_vertical;
    img().SetViewport(saved);
    region_y_ = static_cast<int>(std::min<int64_t>(region_y_ + height, 2 * kScreenHeight));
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

  // "l" a polyline, "P" a polygon, "p" a filled polygon.
  bool Poly(const std::string& args, char kind) {
    int n = 0;
    if (!MegaNumber(args, 0, 2, n) || n < 2) return false;
    std::vector<Point> points;
    points.reserve(static_cast<size_t>(n));
    for (int i = 0; i < n; ++i) {
      int x, y;
      if (!MegaNumber(args, 2 + 4 * i, 2, x) || !MegaNumber(args, 4 + 4 * i, 2, y)) return false;
      points.push_back({x, y});
    }
    if (kind == 'p') FillPolygon(img(), points, fill_);
    for (size_t i = 0; i + 1 < points.size(); ++i) DrawLine(points[i].x, points[i].y, points[i + 1].x, points[i + 1].y);
    if (kind != 'l') DrawLine(points.back().x, points.back().y, points[0].x, points[0].y);
    return true;
  }

  bool Stroked() const { return font_ >= kFirstStrokedFont; }

  // A stroked font's unit in pixels, in 1/1000.
  int64_t StrokeUnit() const { return StrokeScale(font_size_); }

  int64_t GlyphAdvance(unsigned char ch) const {
    if (!Stroked()) return 8 * font_size_;
    const StrokeGlyph& g = StrokedGlyph(font_, ch);
    return (static_cast<int64_t>(g.right - g.left) * StrokeUnit() + 500) / 1000;
  }

  int64_t TextWidth(const std::string& text) const {
    if (!Stroked()) return static_cast<int64_t>(text.size()) * 8 * font_size_;
    int64_t w = 0;
    for (const char ch : text) w += GlyphAdvance(static_cast<unsigned char>(ch));
    return w;
  }

  // A stroked font's cell is 32 of its units: 16 above its centre line and
  // 16 below, caps and descenders inside.
  int64_t TextHeight() const { return Stroked() ? (32 * StrokeUnit() + 500) / 1000 : 8 * font_size_; }

  void NoteStandIn(const std::string& text) {
    if (!Stroked() || text.empty()) return;
    ++result_.stand_in_count;
    if (result_.stand_ins.size() < kStandInsKept) {
      result_.stand_ins.push_back({font_, text.substr(0, kStandInTextKept)});
    }
  }

  // Returns the x after the text (horizontal text), held at the screen's
  // right edge once past it: from there on no text drawn at the pen shows.
  int DrawText(int64_t x, int64_t y, const std::string& text, int colour) {
    NoteStandIn(text);
    const int64_t height = TextHeight();
    const Rect& vp = img().viewport();
    // Only glyphs that reach into the viewport are drawn, and the walk stops
    // past its far edge: a long text costs a step a byte at most.
    int64_t gx = x, gy = y;
    for (const char ch : text) {
      const unsigned char c = static_cast<unsigned char>(ch);
      const int64_t advance = GlyphAdvance(c);
      if (vertical_ ? gy < vp.y0 : gx > vp.x1) break;
      const bool shows = vertical_ ? gy - advance + 1 <= vp.y1 && x <= vp.x1 && x + height - 1 >= vp.x0
                                   : gx + advance - 1 >= vp.x0 && y <= vp.y1 && y + height - 1 >= vp.y0;
      if (shows) {
        if (Stroked()) {
          DrawStrokedGlyph(gx, gy, c, colour);
        } else {
          DrawGlyph(static_cast<int>(gx), static_cast<int>(gy), c, colour);
        }
      }
      if (vertical_) {
        gy -= advance;
      } else {
        gx += advance;
      }
    }
    if (vertical_) return static_cast<int>(std::clamp<int64_t>(x, 0, kScreenWidth));
    return static_cast<int>(std::clamp<int64_t>(x + TextWidth(text), 0, kScreenWidth));
  }

  // `x`, `y`: the cell's top left corner, or its bottom left when vertical.
  void DrawStrokedGlyph(int64_t x, int64_t y, unsigned char ch, int colour) {
    const StrokeGlyph& g = StrokedGlyph(font_, ch);
    const int64_t unit = StrokeUnit();
    // Glyph units to pixels: along the text from the glyph's left bound,
    // across it from the cell's top, 16 units above the centre line.
    auto at = [&](int gx, int gy) {
      const int64_t along = ((gx - g.left) * unit + 500) / 1000, across = ((gy + 16) * unit + 500) / 1000;
      return vertical_ ? Point{static_cast<int>(x + across), static_cast<int>(y - along)}
                       : Point{static_cast<int>(x + along), static_cast<int>(y + across)};
    };
    bool pen = false;
    Point last{};
    for (int i = 0; i < g.count; ++i) {
      const int gx = g.points[2 * i], gy = g.points[2 * i + 1];
      if (gx == -128) {
        pen = false;
        continue;
      }
      const Point p = at(gx, gy);
      if (pen) {
        img().set_write_mode(mode_);
        img().Line(last.x, last.y, p.x, p.y, colour);
        img().set_write_mode(WriteMode::kCopy);
      }
      last = p;
      pen = true;
    }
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
    // In 64 bits: a label of millions of bytes is millions of glyphs wide.
    const int64_t tw = TextWidth(label), th = TextHeight();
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
        const int64_t ux = x + TextWidth(label.substr(0, at)), uw = GlyphAdvance(static_cast<unsigned char>(hot_key));
        img().FillRect({OffScreenHeld(ux), OffScreenHeld(y + th), OffScreenHeld(ux + uw - 1), OffScreenHeld(y + th)},
                       st.underline);
      }
    }
  }

  RenderResult result_;
  int colour_ = 15;
  WriteMode mode_ = WriteMode::kCopy;
  uint16_t line_pattern_ = 0xFFFF;
  bool thick_ = false;
  Fill fill_{kFillPatterns[1], 15};
  Pattern user_fill_ = kFillPatterns[1];
  bool vertical_ = false;
  int font_ = 0;
  int font_size_ = 1;
  // The text block being written, and the top of its next line.
  Rect region_;
  int region_y_ = 0;
  bool in_region_ = false;
  // The clipboard: an image got, row by row.
  std::vector<uint8_t> clipboard_;
  int clip_w_ = 0;
  int clip_h_ = 0;
  int pen_x_ = 0;
  int pen_y_ = 0;
  ButtonStyle style_;
  TextWindow text_{img()};
};

}  // namespace

int RenderResult::skipped_count() const {
  int n = 0;
  for (const auto& [name, count] : skipped) n += count;
  return n;
}

int RenderResult::not_drawn_count() const {
  int n = 0;
  for (const auto& [name, count] : not_drawn) n += count;
  return n;
}

std::string PrintableName(const std::string& name) {
  std::string out;
  for (const char c : name) {
    const unsigned char u = static_cast<unsigned char>(c);
    if (u < 0x20 || u >= 0x7F) {
      static constexpr char kHex[] = "0123456789ABCDEF";
      out += "\\x";
      out += kHex[u >> 4];
      out += kHex[u & 15];
    } else {
      out += c;
    }
  }
  return out;
}

RenderResult RenderRip(std::string_view stream) { return Painter().Run(stream); }

}  // namespace tapdek::render
