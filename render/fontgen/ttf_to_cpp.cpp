// Build-time tool: turns the PC ROM 8 x 8 font of Debian's fonts-pc (a
// TrueType font whose outlines are the ROM's pixels, each a square) into the
// renderer's code page 437 glyph table, so the programs carry the font and
// need no font file where they run.
//
//   ttf_to_cpp OUT.cpp FONT.ttf
//
// Each pixel is read at its centre, inside or outside the outlines by their
// winding; the code page's 256 codes are found by their Unicode code points.

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

namespace {

// Code page 437 as Unicode; 0 and 0xFF are blank in the ROM.
constexpr std::array<uint16_t, 256> kCp437 = {
    0x0000, 0x263A, 0x263B, 0x2665, 0x2666, 0x2663, 0x2660, 0x2022, 0x25D8, 0x25CB, 0x25D9, 0x2642, 0x2640,
    0x266A, 0x266B, 0x263C, 0x25BA, 0x25C4, 0x2195, 0x203C, 0x00B6, 0x00A7, 0x25AC, 0x21A8, 0x2191, 0x2193,
    0x2192, 0x2190, 0x221F, 0x2194, 0x25B2, 0x25BC, 0x0020, 0x0021, 0x0022, 0x0023, 0x0024, 0x0025, 0x0026,
    0x0027, 0x0028, 0x0029, 0x002A, 0x002B, 0x002C, 0x002D, 0x002E, 0x002F, 0x0030, 0x0031, 0x0032, 0x0033,
    0x0034, 0x0035, 0x0036, 0x0037, 0x0038, 0x0039, 0x003A, 0x003B, 0x003C, 0x003D, 0x003E, 0x003F, 0x0040,
    0x0041, 0x0042, 0x0043, 0x0044, 0x0045, 0x0046, 0x0047, 0x0048, 0x0049, 0x004A, 0x004B, 0x004C, 0x004D,
    0x004E, 0x004F, 0x0050, 0x0051, 0x0052, 0x0053, 0x0054, 0x0055, 0x0056, 0x0057, 0x0058, 0x0059, 0x005A,
    0x005B, 0x005C, 0x005D, 0x005E, 0x005F, 0x0060, 0x0061, 0x0062, 0x0063, 0x0064, 0x0065, 0x0066, 0x0067,
    0x0068, 0x0069, 0x006A, 0x006B, 0x006C, 0x006D, 0x006E, 0x006F, 0x0070, 0x0071, 0x0072, 0x0073, 0x0074,
    0x0075, 0x0076, 0x0077, 0x0078, 0x0079, 0x007A, 0x007B, 0x007C, 0x007D, 0x007E, 0x2302, 0x00C7, 0x00FC,
    0x00E9, 0x00E2, 0x00E4, 0x00E0, 0x00E5, 0x00E7, 0x00EA, 0x00EB, 0x00E8, 0x00EF, 0x00EE, 0x00EC, 0x00C4,
    0x00C5, 0x00C9, 0x00E6, 0x00C6, 0x00F4, 0x00F6, 0x00F2, 0x00FB, 0x00F9, 0x00FF, 0x00D6, 0x00DC, 0x00A2,
    0x00A3, 0x00A5, 0x20A7, 0x0192, 0x00E1, 0x00ED, 0x00F3, 0x00FA, 0x00F1, 0x00D1, 0x00AA, 0x00BA, 0x00BF,
    0x2310, 0x00AC, 0x00BD, 0x00BC, 0x00A1, 0x00AB, 0x00BB, 0x2591, 0x2592, 0x2593, 0x2502, 0x2524, 0x2561,
    0x2562, 0x2556, 0x2555, 0x2563, 0x2551, 0x2557, 0x255D, 0x255C, 0x255B, 0x2510, 0x2514, 0x2534, 0x252C,
    0x251C, 0x2500, 0x253C, 0x255E, 0x255F, 0x255A, 0x2554, 0x2569, 0x2566, 0x2560, 0x2550, 0x256C, 0x2567,
    0x2568, 0x2564, 0x2565, 0x2559, 0x2558, 0x2552, 0x2553, 0x256B, 0x256A, 0x2518, 0x250C, 0x2588, 0x2584,
    0x258C, 0x2590, 0x2580, 0x03B1, 0x00DF, 0x0393, 0x03C0, 0x03A3, 0x03C3, 0x00B5, 0x03C4, 0x03A6, 0x0398,
    0x03A9, 0x03B4, 0x221E, 0x03C6, 0x03B5, 0x2229, 0x2261, 0x00B1, 0x2265, 0x2264, 0x2320, 0x2321, 0x00F7,
    0x2248, 0x00B0, 0x2219, 0x00B7, 0x221A, 0x207F, 0x00B2, 0x25A0, 0x0000,
};

struct Point {
  int x;
  int y;
};
using Contour = std::vector<Point>;

class Ttf {
 public:
  explicit Ttf(std::string data) : d_(std::move(data)) {}

  // Empty on success.
  std::string Load() {
    if (d_.size() < 12) return "too short for a font";
    const int tables = U16(4);
    for (int i = 0; i < tables; ++i) {
      const size_t at = 12 + 16 * static_cast<size_t>(i);
      if (at + 16 > d_.size()) return "its table directory is cut short";
      tables_[d_.substr(at, 4)] = {U32(at + 8), U32(at + 12)};
    }
    for (const char* t : {"head", "maxp", "loca", "glyf", "cmap", "hhea", "hmtx"}) {
      const auto it = tables_.find(t);
      if (it == tables_.end() || it->second.first + it->second.second > d_.size()) {
        return std::string("no whole ") + t + " table";
      }
    }
    long_loca_ = S16(Table("head") + 50) != 0;
    glyphs_ = U16(Table("maxp") + 4);
    ascender_ = S16(Table("hhea") + 4);
    descender_ = S16(Table("hhea") + 6);
    return ReadCmap();
  }

  int ascender() const { return ascender_; }
  int descender() const { return descender_; }
  // Glyphs past the long metrics share the last one's advance.
  int Advance(int glyph) const {
    const int metrics = U16(Table("hhea") + 34);
    return metrics == 0 ? 0 : U16(Table("hmtx") + 4 * static_cast<size_t>(std::min(glyph, metrics - 1)));
  }

  // 0 when the font has no glyph for the code point.
  int GlyphOf(uint32_t code_point) const {
    const auto it = cmap_.find(code_point);
    return it == cmap_.end() ? 0 : it->second;
  }

  // Composite glyphs are followed to their parts, moved by their offsets.
  bool Outline(int glyph, std::vector<Contour>& out, int dx = 0, int dy = 0, int depth = 0) const {
    if (glyph >= glyphs_ || depth > 8) return false;
    const size_t loca = Table("loca");
    const size_t start = long_loca_ ? U32(loca + 4 * glyph) : 2u * U16(loca + 2 * glyph);
    const size_t end = long_loca_ ? U32(loca + 4 * glyph + 4) : 2u * U16(loca + 2 * glyph + 2);
    if (end <= start) return true;
    const size_t g = Table("glyf") + start;
    const int contours = S16(g);
    if (contours < 0) {
      size_t at = g + 10;
      for (;;) {
        const int flags = U16(at), part = U16(at + 2);
        at += 4;
        int ox, oy;
        if (flags & 1) {
          ox = S16(at);
          oy = S16(at + 2);
          at += 4;
        } else {
          ox = static_cast<int8_t>(d_[at]);
          oy = static_cast<int8_t>(d_[at + 1]);
          at += 2;
        }
        if (!(flags & 2) || (flags & (8 | 0x40 | 0x80))) return false;  // points matched or scaled
        if (!Outline(part, out, dx + ox, dy + oy, depth + 1)) return false;
        if (!(flags & 0x20)) return true;
      }
    }
    std::vector<int> ends;
    for (int i = 0; i < contours; ++i) ends.push_back(U16(g + 10 + 2 * i));
    const int points = ends.empty() ? 0 : ends.back() + 1;
    size_t at = g + 10 + 2 * contours;
    at += 2 + U16(at);
    std::vector<uint8_t> flags;
    while (static_cast<int>(flags.size()) < points) {
      const uint8_t f = static_cast<uint8_t>(d_[at++]);
      flags.push_back(f);
      if (f & 8) {
        for (int r = static_cast<uint8_t>(d_[at++]); r > 0; --r) flags.push_back(f);
      }
    }
    std::vector<Point> p(points);
    int v = 0;
    for (int i = 0; i < points; ++i) {
      if (flags[i] & 2) {
        v += flags[i] & 16 ? static_cast<uint8_t>(d_[at]) : -static_cast<uint8_t>(d_[at]);
        ++at;
      } else if (!(flags[i] & 16)) {
        v += S16(at);
        at += 2;
      }
      p[i].x = v + dx;
    }
    v = 0;
    for (int i = 0; i < points; ++i) {
      if (flags[i] & 4) {
        v += flags[i] & 32 ? static_cast<uint8_t>(d_[at]) : -static_cast<uint8_t>(d_[at]);
        ++at;
      } else if (!(flags[i] & 32)) {
        v += S16(at);
        at += 2;
      }
      p[i].y = v + dy;
    }
    // Pixel squares have corners only: every point must be on the outline.
    for (int i = 0; i < points; ++i) {
      if (!(flags[i] & 1)) return false;
    }
    int first = 0;
    for (const int e : ends) {
      out.emplace_back(p.begin() + first, p.begin() + e + 1);
      first = e + 1;
    }
    return true;
  }

 private:
  size_t Table(const char* tag) const { return tables_.at(tag).first; }
  int U16(size_t at) const {
    return at + 2 > d_.size() ? 0 : static_cast<uint8_t>(d_[at]) << 8 | static_cast<uint8_t>(d_[at + 1]);
  }
  int S16(size_t at) const { return static_cast<int16_t>(U16(at)); }
  uint32_t U32(size_t at) const { return static_cast<uint32_t>(U16(at)) << 16 | static_cast<uint32_t>(U16(at + 2)); }

  // The Windows Unicode map, format 4.
  std::string ReadCmap() {
    const size_t cmap = Table("cmap");
    for (int i = 0; i < U16(cmap + 2); ++i) {
      const size_t rec = cmap + 4 + 8 * static_cast<size_t>(i);
      if (U16(rec) != 3 || U16(rec + 2) != 1) continue;
      const size_t sub = cmap + U32(rec + 4);
      if (U16(sub) != 4) continue;
      const int segments = U16(sub + 6) / 2;
      const size_t ends = sub + 14, starts = ends + 2 * segments + 2, deltas = starts + 2 * segments,
                   ranges = deltas + 2 * segments;
      for (int s = 0; s < segments; ++s) {
        const int last = U16(ends + 2 * s), firstc = U16(starts + 2 * s), delta = S16(deltas + 2 * s),
                  range = U16(ranges + 2 * s);
        for (int c = firstc; c <= last && c != 0xFFFF; ++c) {
          int glyph;
          if (range == 0) {
            glyph = (c + delta) & 0xFFFF;
          } else {
            glyph = U16(ranges + 2 * s + range + 2 * (c - firstc));
            if (glyph != 0) glyph = (glyph + delta) & 0xFFFF;
          }
          cmap_[static_cast<uint32_t>(c)] = glyph;
        }
      }
      return "";
    }
    return "no Windows Unicode character map";
  }

  std::string d_;
  std::map<std::string, std::pair<uint32_t, uint32_t>> tables_;
  std::map<uint32_t, int> cmap_;
  bool long_loca_ = false;
  int glyphs_ = 0;
  int ascender_ = 0;
  int descender_ = 0;
};

// Non-zero winding at (x, y), in twice the font's units so centres fall
// between the outline's corners.
bool Inside(const std::vector<Contour>& contours, int x2, int y2) {
  int winding = 0;
  for (const Contour& c : contours) {
    for (size_t i = 0; i < c.size(); ++i) {
      const Point a{2 * c[i].x, 2 * c[i].y}, b{2 * c[(i + 1) % c.size()].x, 2 * c[(i + 1) % c.size()].y};
      if ((a.y <= y2) != (b.y <= y2)) {
        const int64_t cross = static_cast<int64_t>(b.x - a.x) * (y2 - a.y) - static_cast<int64_t>(x2 - a.x) * (b.y - a.y);
        if (b.y > a.y && cross > 0) ++winding;
        if (b.y <= a.y && cross < 0) --winding;
      }
    }
  }
  return winding != 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fputs("usage: ttf_to_cpp OUT.cpp FONT.ttf\n", stderr);
    return 2;
  }
  std::ifstream in(argv[2], std::ios::binary);
  std::stringstream data;
  data << in.rdbuf();
  if (!in) {
    std::fprintf(stderr, "ttf_to_cpp: cannot read %s\n", argv[2]);
    return 1;
  }
  Ttf font(data.str());
  const std::string error = font.Load();
  if (!error.empty()) {
    std::fprintf(stderr, "ttf_to_cpp: %s: %s\n", argv[2], error.c_str());
    return 1;
  }
  // The cell is 8 pixels across and 8 from ascender to descender.
  const int pixel = font.Advance(font.GlyphOf('A')) / 8;
  if (pixel <= 0 || font.ascender() - font.descender() != 8 * pixel) {
    std::fprintf(stderr, "ttf_to_cpp: %s is not an 8 x 8 pixel font\n", argv[2]);
    return 1;
  }
  std::array<std::array<uint8_t, 8>, 256> glyphs{};
  for (int code = 0; code < 256; ++code) {
    if (kCp437[code] == 0) continue;
    const int glyph = font.GlyphOf(kCp437[code]);
    std::vector<Contour> outline;
    if (glyph == 0 || !font.Outline(glyph, outline)) {
      std::fprintf(stderr, "ttf_to_cpp: %s has no pixel glyph for U+%04X (code %d)\n", argv[2], kCp437[code], code);
      return 1;
    }
    for (int row = 0; row < 8; ++row) {
      for (int col = 0; col < 8; ++col) {
        if (Inside(outline, (2 * col + 1) * pixel, 2 * font.ascender() - (2 * row + 1) * pixel)) {
          glyphs[code][row] |= static_cast<uint8_t>(0x80 >> col);
        }
      }
    }
  }
  std::ofstream out(argv[1]);
  out << "// Generated by render/fontgen/ttf_to_cpp.cpp from " << argv[2] << ".\n"
      << "// The font: The Ultimate Oldschool PC Font Pack by VileR (int10h.org),\n"
      << "// CC BY-SA 4.0, as Debian's fonts-pc ships it.\n"
      << "#include \"render/font8x8.h\"\n\nnamespace tapdek::render {\n\n"
      << "extern const std::array<Glyph, 256> kFont8x8Glyphs;\n"
      << "const std::array<Glyph, 256> kFont8x8Glyphs = {{\n";
  for (int c = 0; c < 256; ++c) {
    out << "    {";
    for (int r = 0; r < 8; ++r) {
      char hex[8];
      std::snprintf(hex, sizeof hex, "0x%02X", glyphs[c][r]);
      out << hex << (r < 7 ? ", " : "");
    }
    out << "},\n";
  }
  out << "}};\n\n}  // namespace tapdek::render\n";
  out.close();
  if (!out) {
    std::fprintf(stderr, "ttf_to_cpp: cannot write %s\n", argv[1]);
    return 1;
  }
  return 0;
}
