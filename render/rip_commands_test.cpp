// Each RIPscrip 1.54 drawing command on a small fixture, with the pixels it
// must set and those it must leave.

#include <gtest/gtest.h>

#include <fstream>
#include <initializer_list>
#include <sstream>
#include <string>
#include <vector>

#include "render/font8x8.h"
#include "render/rip_renderer.h"

namespace tapdek::render {
namespace {

std::string M(int v, int digits = 2) {
  std::string out(static_cast<size_t>(digits), '0');
  for (int i = digits - 1; i >= 0; --i, v /= 36) out[static_cast<size_t>(i)] = "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ"[v % 36];
  return out;
}

// Coordinates of any count, each two digits.
std::string Ms(std::initializer_list<int> values) {
  std::string out;
  for (const int v : values) out += M(v);
  return out;
}

struct Pixel {
  int x;
  int y;
  int colour;
};

struct Case {
  std::string what;
  std::string stream;
  std::vector<Pixel> pixels;  // each must be this colour afterwards
};

constexpr int kInk = 14, kFill = 12;
// Solid fill in kFill, drawing in kInk.
const std::string kPens = "!|S01" + M(kFill) + "|c" + M(kInk);

TEST(RipCommands, EachDrawingCommandSetsItsPixels) {
  const std::vector<Case> cases = {
      // Circles, arcs and pie slices are round on EGA's tall pixels: a
      // radius of 10 across is 8 upright.
      {"circle |C", kPens + "|C" + Ms({100, 100, 10}),
       {{110, 100, kInk}, {90, 100, kInk}, {100, 92, kInk}, {100, 108, kInk}, {100, 90, 0}, {100, 100, 0},
        {108, 108, 0}}},
      {"arc |A, a quarter", kPens + "|A" + Ms({100, 100, 0, 90, 10}),
       {{110, 100, kInk}, {100, 92, kInk}, {90, 100, 0}, {100, 108, 0}}},
      {"oval |O, whole", kPens + "|O" + Ms({100, 100, 0, 360, 20, 5}),
       {{120, 100, kInk}, {80, 100, kInk}, {100, 95, kInk}, {100, 105, kInk}, {100, 100, 0}}},
      {"oval arc |V, the upper half", kPens + "|V" + Ms({100, 100, 0, 180, 20, 5}),
       {{120, 100, kInk}, {80, 100, kInk}, {100, 95, kInk}, {100, 105, 0}}},
      {"filled oval |o", kPens + "|o" + Ms({100, 100, 20, 5}),
       {{100, 100, kFill}, {100, 103, kFill}, {115, 101, kFill}, {120, 100, kInk}, {100, 95, kInk}, {125, 100, 0},
        {100, 107, 0}}},
      {"pie slice |I, a quarter", kPens + "|I" + Ms({100, 100, 0, 90, 10}),
       {{104, 96, kFill}, {110, 100, kInk}, {100, 92, kInk}, {105, 100, kInk}, {100, 95, kInk}, {96, 104, 0},
        {96, 96, 0}}},
      {"oval pie slice |i", kPens + "|i" + Ms({100, 100, 0, 90, 20, 10}),
       {{108, 96, kFill}, {115, 100, kInk}, {100, 95, kInk}, {92, 104, 0}}},
      {"bezier |Z, straight", kPens + "|Z" + Ms({10, 10, 20, 10, 30, 10, 40, 10, 3}),
       {{10, 10, kInk}, {25, 10, kInk}, {40, 10, kInk}, {41, 10, 0}, {25, 11, 0}}},
      {"bezier |Z, curved", kPens + "|Z" + Ms({10, 100, 10, 50, 60, 50, 60, 100, 20}),
       {{10, 100, kInk}, {60, 100, kInk}, {35, 100, 0}, {35, 70, 0}}},
      {"polygon |P", kPens + "|P" + Ms({3, 10, 10, 30, 10, 10, 30}),
       {{20, 10, kInk}, {10, 20, kInk}, {20, 20, kInk}, {15, 15, 0}}},
      {"filled polygon |p", kPens + "|p" + Ms({3, 10, 10, 30, 10, 10, 30}),
       {{15, 15, kFill}, {12, 25, kFill}, {20, 10, kInk}, {20, 20, kInk}, {25, 25, 0}}},
      {"filled polygon |p, pattern 9", "!|S09" + M(kFill) + "|c" + M(kInk) + "|p" + Ms({4, 0, 0, 40, 0, 40, 40, 0, 40}),
       // Row 14 of pattern 9 is CC: columns 0, 1, 4, 5 of each eight.
       {{16, 14, kFill}, {17, 14, kFill}, {18, 14, 0}, {20, 14, kFill}, {22, 14, 0}}},
      {"filled polygon |p, a bow tie crossing itself", kPens + "|p" + Ms({4, 0, 0, 40, 40, 40, 0, 0, 40}),
       {{5, 20, kFill}, {35, 20, kFill}, {20, 5, 0}, {20, 35, 0}}},
      {"user fill pattern |s, then |S 12 for it again",
       "!|s" + Ms({0xF0, 0xF0, 0xF0, 0xF0, 0xF0, 0xF0, 0xF0, 0xF0, kFill}) + "|B" + Ms({0, 0, 15, 0}) + "|S0102" +
           "|B" + Ms({0, 1, 15, 1}) + "|S0C0A|B" + Ms({0, 2, 15, 2}),
       {{0, 0, kFill}, {3, 0, kFill}, {4, 0, 0}, {8, 0, kFill}, {4, 1, 2}, {3, 2, 10}, {5, 2, 0}}},
      {"flood fill |F inside a rectangle", kPens + "|R" + Ms({20, 20, 40, 40}) + "|F" + Ms({30, 30, kInk}),
       {{30, 30, kFill}, {21, 21, kFill}, {39, 39, kFill}, {20, 30, kInk}, {50, 50, 0}, {19, 30, 0}}},
      {"flood fill |F outside it: the whole screen but the box", kPens + "|R" + Ms({20, 20, 40, 40}) + "|F" + Ms({5, 5, kInk}),
       {{5, 5, kFill}, {639, 349, kFill}, {30, 30, 0}, {40, 40, kInk}}},
      {"flood fill |F from the border colour: nothing", kPens + "|R" + Ms({20, 20, 40, 40}) + "|F" + Ms({20, 20, kInk}),
       {{30, 30, 0}, {5, 5, 0}}},
      {"flood fill |F with a pattern, to the viewport's edge",
       "!|S0B0C|v" + Ms({0, 0, 15, 15}) + "|F" + Ms({3, 3, 15}),
       // Pattern 11: 88 00 22 00 ...
       {{0, 0, kFill}, {1, 0, 0}, {4, 0, kFill}, {2, 2, kFill}, {0, 1, 0}, {16, 16, 0}, {16, 0, 0}}},
      {"viewport |v clips a line", "!|c0E|v" + Ms({10, 10, 40, 40}) + "|L" + Ms({0, 0, 50, 50}),
       {{10, 10, kInk}, {40, 40, kInk}, {9, 9, 0}, {41, 41, 0}}},
      {"erase viewport |E", "!|S010C|B" + Ms({0, 0, 50, 50}) + "|v" + Ms({10, 10, 20, 20}) + "|E",
       {{15, 15, 0}, {9, 9, kFill}, {21, 21, kFill}}},
      {"copy region |1G", "!|c0E|X0A0A|1G" + Ms({0, 0, 20, 20, 0, 100}), {{10, 110, kInk}, {10, 10, kInk}, {11, 110, 0}}},
      {"text block |1T |1t |1E: lines down the block, clipped to it",
       "!|c0E|1T" + Ms({100, 100, 200, 130, 0}) + "|1t0A|1t0B|1t0" + std::string(20, 'W') + "|1E|1t0C",
       // A's top row is 30: columns 2 and 3; B's second row 66.
       // W's top row C6: its columns 1 and 5 at 197 and 201, past the edge;
       // after |1E no line is written.
       {{102, 100, kInk}, {103, 100, kInk}, {101, 100, 0}, {101, 109, kInk}, {197, 116, kInk}, {201, 116, 0},
        {101, 124, 0}}},
      {"text block |1t justified: the last word ends at the edge",
       "!|c0E|1T" + Ms({100, 100, 200, 130, 0}) + "|1t1A B",
       // B's top row is FC: its first six columns, 193..198.
       {{102, 100, kInk}, {193, 100, kInk}, {198, 100, kInk}, {199, 100, 0}, {110, 100, 0}}},
      {"mouse region |1M: nothing", "!|1M00" + Ms({10, 10, 50, 50}) + "11" + "00000" + "hello", {{10, 10, 0}, {30, 30, 0}}},
  };
  for (const Case& c : cases) {
    const RenderResult r = RenderRip(c.stream);
    EXPECT_EQ(r.skipped_count(), 0) << c.what;
    EXPECT_EQ(r.malformed, 0) << c.what;
    for (const Pixel& p : c.pixels) {
      EXPECT_EQ(r.image.At(p.x, p.y), p.colour) << c.what << " at " << p.x << "," << p.y;
    }
  }
}

TEST(RipCommands, PutImageInEveryWriteMode) {
  // Got: 14 then 0. Put on 3: copy, XOR, OR, AND, and the inverse.
  struct Mode {
    int mode;
    int first;
    int second;
  };
  const std::vector<Mode> modes = {{0, 14, 0}, {1, 13, 3}, {2, 15, 3}, {3, 2, 0}, {4, 1, 15}};
  for (const Mode& m : modes) {
    const std::string stream = "!|c0E|X0A0A|1C" + Ms({10, 10, 11, 10}) + "0|S0103|B" + Ms({100, 100, 110, 110}) +
                               "|1P" + Ms({100, 100, m.mode}) + "0";
    const RenderResult r = RenderRip(stream);
    EXPECT_EQ(r.image.At(100, 100), m.first) << m.mode;
    EXPECT_EQ(r.image.At(101, 100), m.second) << m.mode;
    EXPECT_EQ(r.image.At(102, 100), 3) << m.mode;
    EXPECT_EQ(r.image.At(100, 101), 3) << m.mode;
    EXPECT_EQ(r.malformed, 0);
  }
  // Nothing got yet, or got off the screen: a put draws nothing.
  EXPECT_EQ(RenderRip("!|1P" + Ms({10, 10, 0}) + "0").image.At(10, 10), 0);
  const RenderResult off = RenderRip("!|X0A0A|1C" + Ms({700, 400, 800, 500}) + "0|1P" + Ms({10, 10, 0}) + "0");
  EXPECT_EQ(off.image.At(10, 10), 15);
}

TEST(RipCommands, OutlinesTakeTheWriteModeAndThickness) {
  // XOR twice undoes a circle; a thick one is three pixels across.
  const RenderResult twice = RenderRip("!|W01|C" + Ms({100, 100, 30}) + "|C" + Ms({100, 100, 30}));
  for (int x = 60; x <= 140; ++x) ASSERT_EQ(twice.image.At(x, 100), 0) << x;
  const RenderResult thick = RenderRip("!|=00000003|C" + Ms({100, 100, 30}));
  EXPECT_EQ(thick.image.At(129, 100), 15);
  EXPECT_EQ(thick.image.At(130, 100), 15);
  EXPECT_EQ(thick.image.At(131, 100), 15);
  EXPECT_EQ(thick.image.At(132, 100), 0);
}

TEST(RipCommands, StrokedFontsAreDrawnWithAStandInAndSaySo) {
  const RenderResult r = RenderRip("!|Y01000400|@" + Ms({100, 100}) + "Hello|Y00000100|@" + Ms({100, 200}) + "Hi");
  EXPECT_EQ(r.stand_in_count, 1);
  ASSERT_EQ(r.stand_ins.size(), 1u);
  EXPECT_EQ(r.stand_ins[0].font, 1);
  EXPECT_EQ(r.stand_ins[0].text, "Hello");
  // Size 4 is the font's own: an "H" 21 units from cap to base line.
  int top = 999, bottom = -1, right = -1;
  for (int y = 0; y < 190; ++y) {
    for (int x = 0; x < kScreenWidth; ++x) {
      if (r.image.At(x, y) != 15) continue;
      top = std::min(top, y);
      bottom = std::max(bottom, y);
      right = std::max(right, x);
    }
  }
  EXPECT_EQ(top, 104);
  EXPECT_EQ(bottom, 125);
  EXPECT_GT(right, 160);
  // Bigger sizes draw bigger; the summary keeps a text's start only, and
  // counts all.
  const RenderResult big = RenderRip("!|Y01000800|@" + Ms({0, 0}) + "H");
  int big_bottom = -1;
  for (int y = 0; y < kScreenHeight; ++y) {
    for (int x = 0; x < 100; ++x) {
      if (big.image.At(x, y) == 15) big_bottom = y;
    }
  }
  EXPECT_EQ(big_bottom, 63);
  std::string many = "!|Y03000100";
  for (int i = 0; i < 20; ++i) many += "|@0000" + std::string(100, 'x');
  const RenderResult m = RenderRip(many);
  EXPECT_EQ(m.stand_in_count, 20);
  EXPECT_EQ(m.stand_ins.size(), kStandInsKept);
  EXPECT_EQ(m.stand_ins[0].text, std::string(kStandInTextKept, 'x'));
}

TEST(RipCommands, ReadsWhatItDoesNotDrawForWhatItIs) {
  // Not 1.54's: skipped. Icons, scenes and block mode: read, not drawn.
  // Mouse regions and queries: drawn as nothing, as on a terminal.
  const RenderResult r = RenderRip("!|k00|k00|2Q|1\x07x|1I0000000icon.icn|1R00000000scene.rip|9\x1b" "00" "0000<>\r\n" +
                                   std::string("!|1M00") + Ms({10, 10, 50, 50}) + "1100000x|1\x1b" "0000text|W0|X0505");
  EXPECT_EQ(r.skipped, (std::map<std::string, int>{{"k", 2}, {"2Q", 1}, {"1\x07", 1}}));
  EXPECT_EQ(r.not_drawn, (std::map<std::string, int>{{"1I", 1}, {"1R", 1}, {"9\x1b", 1}}));
  EXPECT_EQ(r.invisible, 2);
  EXPECT_EQ(r.malformed, 0);
  EXPECT_EQ(r.image.At(5, 5), 15);
  EXPECT_EQ(PrintableName("1\x1b"), "1\\x1B");
  EXPECT_EQ(PrintableName("9\x7f"), "9\\x7F");
}

TEST(RipCommands, LinesBegunByCtrlAOrCtrlBAreDrawn) {
  const RenderResult r = RenderRip("\x01|c0E|X0A0A\r\n\x02|X0B0B\r\n");
  EXPECT_EQ(r.image.At(10, 10), kInk);
  EXPECT_EQ(r.image.At(11, 11), kInk);
}

std::string ReadTestFile(const std::string& name) {
  std::ifstream in(std::string(TAPDEK_RENDER_TESTDATA) + "/" + name, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

TEST(RipCommands, AFileOfEveryDrawingCommandSkipsNothing) {
  const std::string rip = ReadTestFile("every_command.rip");
  ASSERT_FALSE(rip.empty());
  const RenderResult r = RenderRip(rip);
  EXPECT_EQ(r.skipped_count(), 0);
  EXPECT_EQ(r.malformed, 0);
  EXPECT_EQ(r.not_drawn_count(), 0);
  EXPECT_GT(r.stand_in_count, 0);
  EXPECT_GT(r.buttons.size(), 0u);
}

}  // namespace
}  // namespace tapdek::render
