#include "door/preview.h"

#include "door/keyboard_scene.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "render/font8x8.h"
#include "render/png_reader.h"
#include "render/rip_renderer.h"

namespace tapdek {
namespace {

using render::RenderResult;

// The keyboard as it must appear, written from its layout rather than from
// the scene's lines: label, host bytes, face's top-left corner and width.
struct Key {
  std::string label;
  std::string host;
  int x;
  int y;
  int w = 20;
};

std::vector<Key> ExpectedKeys() {
  std::vector<Key> keys;
  auto row = [&keys](int y, int x, int step, const std::string& chars) {
    for (size_t i = 0; i < chars.size(); ++i) {
      const std::string c(1, chars[i]);
      keys.push_back({c, c, x + static_cast<int>(i) * step, y});
    }
  };
  row(208, 50, 30, "!@#$%^&*()_{}");
  row(232, 60, 30, "QWERTYUIOP[]");
  row(256, 70, 30, "ASDFGHJKL:\"");
  row(280, 80, 30, "ZXCVBNM,.?\\");
  row(304, 90, 30, ";'/");
  row(304, 280, 30, "|<>");
  row(232, 520, 30, "789");
  row(256, 520, 30, "456");
  row(280, 520, 30, "123");
  keys.push_back({"0", "0", 550, 304});
  keys.push_back({"=", "=", 20, 280});
  keys.push_back({"+", "+", 10, 304});
  keys.push_back({"-", "-", 40, 304});
  // The caret key's label is the caret; alone, it names no control character.
  for (Key& k : keys) {
    if (k.label == "^") k.host = "";
  }
  const std::vector<Key> special = {
      {"ESC", "\x1b", 10, 208},       {"BS", "\b", 440, 208},        {"", "\r", 420, 232, 25},
      {"ENTER", "\r", 400, 256, 45},  {"SPACE", " ", 180, 304, 90},  {"LFT", "\x1b[D", 420, 304},
      {"DWN", "\x1b[B", 450, 304},    {"UP", "\x1b[A", 450, 280},    {"RHT", "\x1b[C", 480, 304},
      {"HME", "\x1b[H", 520, 304},    {"END", "\x1b[K", 580, 304},   {"^K", "\x0b", 10, 240},
      {"^Z", "\x1a", 470, 240},
  };
  keys.insert(keys.end(), special.begin(), special.end());
  return keys;
}

constexpr int kHeight = 15;
constexpr int kSurface = 7, kLabel = 0, kHighlight = 15, kShadow = 8, kBackground = 0;
// Bevel 3, a black ring and the recessed frame: 5 pixels beyond the face.
constexpr int kBorder = 5;

bool LabelPixel(const Key& k, int x, int y) {
  // Centred, the odd row left over above: face top + 4.
  const int lx = k.x + (k.w - 8 * static_cast<int>(k.label.size())) / 2, ly = k.y + 4;
  if (y < ly || y >= ly + 8 || x < lx || x >= lx + 8 * static_cast<int>(k.label.size())) return false;
  const render::Glyph& g = render::Glyph8x8(static_cast<unsigned char>(k.label[(x - lx) / 8]));
  return (g[y - ly] >> (7 - (x - lx) % 8)) & 1;
}

bool OnAnotherFrame(const Key& key, int x, int y) {
  for (const Key& k : ExpectedKeys()) {
    if (k.x == key.x && k.y == key.y) continue;
    if (x >= k.x - kBorder && x <= k.x + k.w - 1 + kBorder && y >= k.y - kBorder && y <= k.y + kHeight - 1 + kBorder) {
      return true;
    }
  }
  return false;
}

class KeyboardPictureTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { result_ = new RenderResult(render::RenderRip(KeyboardSceneText())); }
  static void TearDownTestSuite() { delete result_; }
  static const RenderResult& result() { return *result_; }
  static int At(int x, int y) { return result_->image.At(x, y); }

  static RenderResult* result_;
};

RenderResult* KeyboardPictureTest::result_ = nullptr;

TEST_F(KeyboardPictureTest, DrawsEveryKeyWhereItsCommandPutsItAndSkipsNothing) {
  const std::vector<Key> keys = ExpectedKeys();
  ASSERT_EQ(keys.size(), 79u);
  ASSERT_EQ(result().buttons.size(), 79u);
  EXPECT_EQ(result().skipped_count(), 0);
  EXPECT_EQ(result().malformed, 0);
  for (const Key& k : keys) {
    bool found = false;
    for (const render::DrawnButton& b : result().buttons) {
      if (b.surface.x0 != k.x || b.surface.y0 != k.y) continue;
      found = true;
      EXPECT_EQ(b.surface.x1, k.x + k.w - 1) << k.label;
      EXPECT_EQ(b.surface.y1, k.y + kHeight - 1) << k.label;
      EXPECT_EQ(b.label, k.label);
      EXPECT_EQ(b.host, k.host) << k.label;
    }
    EXPECT_TRUE(found) << "no button at " << k.x << "," << k.y << " for " << k.label;
  }
}

TEST_F(KeyboardPictureTest, EachKeyShowsItsFaceLabelBevelAndFrame) {
  for (const Key& k : ExpectedKeys()) {
    SCOPED_TRACE(k.label + " at " + std::to_string(k.x) + "," + std::to_string(k.y));
    int label_pixels = 0;
    for (int y = k.y; y < k.y + kHeight; ++y) {
      for (int x = k.x; x < k.x + k.w; ++x) {
        const bool label = LabelPixel(k, x, y);
        label_pixels += label;
        ASSERT_EQ(At(x, y), label ? kLabel : kSurface) << x << "," << y;
      }
    }
    if (!k.label.empty()) {
      EXPECT_GT(label_pixels, 0);
    }
    // Above the label's rows: the bevels, the black ring, the sunken frame.
    const int mid = k.x + k.w / 2;
    EXPECT_EQ(At(k.x - 2, k.y + 1), kHighlight);
    EXPECT_EQ(At(k.x + k.w + 1, k.y + 1), kShadow);
    EXPECT_EQ(At(mid, k.y - 2), kHighlight);
    EXPECT_EQ(At(mid, k.y + kHeight + 1), kShadow);
    EXPECT_EQ(At(mid, k.y - 4), 0);
    // Rows are 24 apart and frames 25 high: the next row's top frame lies
    // over this one's bottom edge where the two meet.
    const int bottom = k.y + kHeight - 1 + kBorder;
    if (!OnAnotherFrame(k, mid, bottom)) {
      EXPECT_EQ(At(mid, bottom), kHighlight);
    }
    if (!OnAnotherFrame(k, mid, k.y - kBorder)) {
      EXPECT_EQ(At(mid, k.y - kBorder), kShadow);
    }
    EXPECT_EQ(At(k.x - kBorder, k.y + 1), kShadow);
    EXPECT_EQ(At(k.x + k.w - 1 + kBorder, k.y + 1), kHighlight);
    // The frame's corners are the style's corner colour, black here.
    for (const int x : {k.x - kBorder, k.x + k.w - 1 + kBorder}) {
      for (const int y : {k.y - kBorder, k.y + kHeight - 1 + kBorder}) {
        if (!OnAnotherFrame(k, x, y)) {
          EXPECT_EQ(At(x, y), 0) << x << "," << y;
        }
      }
    }
  }
}

TEST_F(KeyboardPictureTest, LabelsStayOnTheirKeys) {
  // Every label pixel lies inside its key's frame, even the three-letter
  // labels that are wider than their faces.
  for (const Key& k : ExpectedKeys()) {
    for (int y = 0; y < render::kScreenHeight; ++y) {
      for (int x = 0; x < render::kScreenWidth; ++x) {
        if (!LabelPixel(k, x, y)) continue;
        EXPECT_TRUE(x > k.x - kBorder && x < k.x + k.w - 1 + kBorder && y >= k.y && y < k.y + kHeight)
            << k.label << " " << x << "," << y;
        EXPECT_EQ(At(x, y), kLabel) << k.label << " " << x << "," << y;
      }
    }
  }
}

TEST_F(KeyboardPictureTest, BackgroundEverywhereElseButTheCredit) {
  const std::vector<Key> keys = ExpectedKeys();
  const std::string credit = " Tapdek RIP keyboard";
  const int cx0 = 470, cy0 = 208, cx1 = 470 + 8 * static_cast<int>(credit.size()) - 1, cy1 = 215;
  int credit_pixels = 0;
  for (int y = 0; y < render::kScreenHeight; ++y) {
    for (int x = 0; x < render::kScreenWidth; ++x) {
      bool on_key = false;
      for (const Key& k : keys) {
        on_key = on_key || (x >= k.x - kBorder && x <= k.x + k.w - 1 + kBorder && y >= k.y - kBorder &&
                            y <= k.y + kHeight - 1 + kBorder);
      }
      if (on_key) continue;
      if (x >= cx0 && x <= cx1 && y >= cy0 && y <= cy1) {
        ASSERT_TRUE(At(x, y) == 15 || At(x, y) == kBackground) << x << "," << y;
        credit_pixels += At(x, y) == 15;
        continue;
      }
      ASSERT_EQ(At(x, y), kBackground) << x << "," << y;
    }
  }
  EXPECT_GT(credit_pixels, 100);
}

// SyncTERM's drawing of the scene, its colours snapped to EGA's 16.
render::Raster TerminalsPicture() {
  std::ifstream in(std::string(TAPDEK_DOOR_TESTDATA) + "/keyboard-syncterm-640x350.png", std::ios::binary);
  std::stringstream png;
  png << in.rdbuf();
  render::Raster picture;
  std::string error;
  EXPECT_TRUE(render::DecodeEgaPng(png.str(), picture, error)) << error;
  return picture;
}

TEST_F(KeyboardPictureTest, MatchesTheTerminalsDrawingButForTheirFontsGlyphs) {
  // Every pixel but those inside a label's or the credit's glyph cells is the
  // terminal's. Inside them the terminals draw another 8 x 8 font than the PC
  // ROM's ("E" is FE C0 C0 FC C0 C0 FE there): 807 of those pixels differ,
  // held at that.
  const render::Raster picture = TerminalsPicture();
  std::vector<bool> glyph_cell(static_cast<size_t>(render::kScreenWidth) * render::kScreenHeight);
  auto cells = [&glyph_cell](int x, int y, size_t chars) {
    for (int yy = y; yy < y + 8; ++yy) {
      for (int xx = x; xx < x + 8 * static_cast<int>(chars); ++xx) glyph_cell[yy * render::kScreenWidth + xx] = true;
    }
  };
  for (const Key& k : ExpectedKeys()) cells(k.x + (k.w - 8 * static_cast<int>(k.label.size())) / 2, k.y + 4, k.label.size());
  cells(470, 208, 20);
  int in_glyphs = 0, elsewhere = 0;
  for (int y = 0; y < render::kScreenHeight; ++y) {
    for (int x = 0; x < render::kScreenWidth; ++x) {
      if (At(x, y) == picture.At(x, y)) continue;
      if (glyph_cell[y * render::kScreenWidth + x]) {
        ++in_glyphs;
      } else {
        ++elsewhere;
        ADD_FAILURE_AT(__FILE__, __LINE__) << "differs at " << x << "," << y << ": " << At(x, y) << " where the terminal has "
                                          << picture.At(x, y);
        if (elsewhere > 20) return;
      }
    }
  }
  EXPECT_EQ(elsewhere, 0);
  EXPECT_LE(in_glyphs, 807);
}

TEST(KeyboardPicture, FirstLineRightAfterCursorMoveIsTextAndLosesItsKeys) {
  // As the door sent it before the line end was put in front: the first line
  // follows ESC[1;1H, so it is text and its button style never arrives.
  std::string stream = "\x1b[1;1H";
  for (const std::string& line : KeyboardScene()) stream += line + "\r\n";
  const RenderResult r = render::RenderRip(stream);
  EXPECT_EQ(r.buttons.size(), 79u - 55u);
}

}  // namespace
}  // namespace tapdek
