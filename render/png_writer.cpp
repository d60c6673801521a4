#include "render/png_writer.h"

#include <png.h>

#include <csetjmp>
#include <vector>

namespace tapdek::render {
namespace {

void Append(png_structp png, png_bytep data, png_size_t length) {
  auto* out = static_cast<std::string*>(png_get_io_ptr(png));
  out->append(reinterpret_cast<const char*>(data), length);
}

void NoFlush(png_structp) {}

// libpng reports errors by longjmp; everything with a destructor is made
// before setjmp and outlives it, so the jump skips no destructor.
bool Encode(png_structp png, png_infop info, const std::vector<png_color>& palette,
            std::vector<png_bytep>& rows, std::string& out) {
  if (setjmp(png_jmpbuf(png))) return false;
  png_set_write_fn(png, &out, Append, NoFlush);
  png_set_IHDR(png, info, kScreenWidth, kScreenHeight, 4, PNG_COLOR_TYPE_PALETTE, PNG_INTERLACE_NONE,
               PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  png_set_PLTE(png, info, palette.data(), static_cast<int>(palette.size()));
  png_write_info(png, info);
  png_write_image(png, rows.data());
  png_write_end(png, info);
  return true;
}

}  // namespace

std::string EncodePng(const Raster& image) {
  std::vector<png_color> palette(kColours);
  for (int i = 0; i < kColours; ++i) {
    const auto rgb = image.Rgb(i);
    palette[i] = {rgb[0], rgb[1], rgb[2]};
  }
  // Two pixels a byte, the left one in the high half.
  const size_t stride = kScreenWidth / 2;
  std::vector<png_byte> packed(stride * kScreenHeight);
  for (int y = 0; y < kScreenHeight; ++y) {
    for (int x = 0; x < kScreenWidth; x += 2) {
      packed[y * stride + x / 2] = static_cast<png_byte>(image.At(x, y) << 4 | image.At(x + 1, y));
    }
  }
  std::vector<png_bytep> rows(kScreenHeight);
  for (int y = 0; y < kScreenHeight; ++y) rows[y] = &packed[y * stride];

  std::string out;
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  if (!png) return "";
  png_infop info = png_create_info_struct(png);
  const bool ok = info && Encode(png, info, palette, rows, out);
  png_destroy_write_struct(&png, &info);
  return ok ? out : "";
}

}  // namespace tapdek::render
