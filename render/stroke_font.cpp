#include "render/stroke_font.h"

#include <algorithm>
#include <array>

namespace tapdek::render {

// Generated at build time by render/fontgen/hershey_to_cpp.cpp, in the order
// of kStandIns.
extern const StrokeFontTable kStrokeFonts[];
extern const int kStrokeFontCount;

namespace {

struct StandIn {
  const char* name;
  const char* hershey;
};

// Each stroked font by the Hershey font closest to it in kind; the list
// matches the files given to the generator in render/CMakeLists.txt.
constexpr std::array<StandIn, 10> kStandIns = {{
    {"triplex", "Hershey triplex roman"},
    {"small", "Hershey simplex sans"},
    {"sans serif", "Hershey duplex sans"},
    {"gothic", "Hershey gothic English"},
    {"script", "Hershey simplex script"},
    {"simplex", "Hershey simplex roman"},
    {"triplex script", "Hershey complex script"},
    {"complex", "Hershey complex roman"},
    {"european", "Hershey complex italic"},
    {"bold", "Hershey bold roman"},
}};

// The graphics library's scale of sizes 1..10 against its fonts' own size 4.
constexpr std::array<int, 10> kScales = {600, 660, 750, 1000, 1330, 1660, 2000, 2500, 3000, 4000};

int Index(int font) { return std::clamp(font, kFirstStrokedFont, kLastStrokedFont) - kFirstStrokedFont; }

}  // namespace

StrokeGlyph StrokedGlyph(int font, unsigned char code) {
  const StrokeFontTable& table = kStrokeFonts[std::min(Index(font), kStrokeFontCount - 1)];
  const StrokeGlyphEntry& g = table.glyphs[code >= 32 && code < 127 ? code - 32 : '?' - 32];
  return {g.left, g.right, table.points + g.start, g.count};
}

const char* StrokedFontName(int font) { return kStandIns[Index(font)].name; }
const char* StandInName(int font) { return kStandIns[Index(font)].hershey; }

int StrokeScale(int size) { return kScales[std::clamp(size, 1, 10) - 1]; }

}  // namespace tapdek::render
