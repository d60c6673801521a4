#include "render/png_writer.h"

#include <png.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "render/rip_renderer.h"

namespace tapdek::render {
namespace {

TEST(PngWriter, DecodesBackToTheSamePixelsAndPalette) {
  const RenderResult r = RenderRip("!|a011K|S0101|B0000zz09|c0E|L000A0A14");
  const std::string png = EncodePng(r.image);
  ASSERT_GT(png.size(), 8u);
  EXPECT_EQ(png.substr(0, 8), "\x89PNG\r\n\x1a\n");

  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  ASSERT_TRUE(png_image_begin_read_from_memory(&image, png.data(), png.size()));
  EXPECT_EQ(image.width, 640u);
  EXPECT_EQ(image.height, 350u);
  image.format = PNG_FORMAT_RGB;
  std::vector<png_byte> rgb(PNG_IMAGE_SIZE(image));
  ASSERT_TRUE(png_image_finish_read(&image, nullptr, rgb.data(), 0, nullptr));
  for (int y = 0; y < kScreenHeight; y += 7) {
    for (int x = 0; x < kScreenWidth; ++x) {
      const auto want = r.image.Rgb(r.image.At(x, y));
      const png_byte* got = &rgb[(static_cast<size_t>(y) * kScreenWidth + x) * 3];
      ASSERT_EQ(got[0], want[0]) << x << "," << y;
      ASSERT_EQ(got[1], want[1]) << x << "," << y;
      ASSERT_EQ(got[2], want[2]) << x << "," << y;
    }
  }
  // Colour 1 was set to EGA 56, dark grey.
  const png_byte* corner = &rgb[0];
  EXPECT_EQ(corner[0], 0x55);
}

}  // namespace
}  // namespace tapdek::render
