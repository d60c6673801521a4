#pragma once

#include <string>

namespace tapdek::render {

/// One glyph of a stroked font: its left and right bounds and `points`
/// (x, y) pairs, relative to the glyph's centre, y downwards, the cap line
/// at -12 and the base line at 9; a pair of -128 lifts the pen.
struct StrokeGlyph {
  int left;
  int right;
  const signed char* points;
  int count;
};

/// How the generated tables hold a glyph: its points as an offset into its
/// font's array, so that the tables hold no pointers for the loader to
/// relocate (a thousand of them, and six pages, at every start of the door).
struct StrokeGlyphEntry {
  short left;
  short right;
  int start;
  int count;
};

/// A generated font: its points and its 95 glyphs.
struct StrokeFontTable {
  const signed char* points;
  const StrokeGlyphEntry* glyphs;
};

/// RIPscrip's stroked fonts are 1 (triplex) to 10 (bold). They are not free
/// to ship; each is drawn with a Hershey font of its kind, taken at build
/// time from Debian's hershey-fonts-data.
constexpr int kFirstStrokedFont = 1;
constexpr int kLastStrokedFont = 10;

/// The stand-in's glyph for a printable ASCII byte of `font` (1..10); other
/// bytes are drawn as "?".
StrokeGlyph StrokedGlyph(int font, unsigned char code);
/// "triplex", "small", ... for 1..10.
const char* StrokedFontName(int font);
/// What each of 1..10 is drawn with: "Hershey triplex roman", ...
const char* StandInName(int font);

/// A stroked font's scale for RIPscrip's sizes 1..10, in 1/1000 of the
/// glyphs' own units: size 4 is the fonts' own size.
int StrokeScale(int size);

}  // namespace tapdek::render
