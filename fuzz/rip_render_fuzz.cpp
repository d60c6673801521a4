// The RIPscrip renderer on any stream, as tapdek-rip2png draws a file from
// anywhere. Besides the sanitizers (and libFuzzer's time and memory limits,
// which catch a command that costs more than its bytes), it checks what
// every render must give: the screen's size, pixels and palette entries in
// range, buttons with real faces, and a summary that keeps only a little of
// the stroked text. The seeds hold every 1.54 drawing command, and the
// costliest: flood fills of the whole screen, Bezier curves of 1,000
// segments, polygons of the most points, shapes far off the screen and of
// no size.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "fuzz/fuzz_check.h"
#include "render/raster.h"
#include "render/rip_renderer.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  namespace r = tapdek::render;
  const r::RenderResult result = r::RenderRip(std::string_view(reinterpret_cast<const char*>(data), size));
  const auto& pixels = result.image.pixels();
  FUZZ_CHECK(pixels.size() == static_cast<size_t>(r::kScreenWidth) * r::kScreenHeight, std::to_string(pixels.size()));
  for (size_t i = 0; i < pixels.size(); ++i) {
    FUZZ_CHECK(pixels[i] < r::kColours, "pixel " + std::to_string(i) + " is " + std::to_string(pixels[i]));
  }
  for (int i = 0; i < r::kColours; ++i) {
    FUZZ_CHECK(result.image.palette(i) >= 0 && result.image.palette(i) < 64, std::to_string(i));
  }
  for (const r::DrawnButton& b : result.buttons) {
    FUZZ_CHECK(b.surface.x0 <= b.surface.x1 && b.surface.y0 <= b.surface.y1, b.label);
  }
  FUZZ_CHECK(result.malformed >= 0 && result.skipped_count() >= 0, std::to_string(result.malformed));
  FUZZ_CHECK(result.not_drawn_count() >= 0 && result.invisible >= 0, std::to_string(result.invisible));
  FUZZ_CHECK(result.stand_ins.size() <= r::kStandInsKept &&
                 result.stand_in_count >= static_cast<int>(result.stand_ins.size()),
             std::to_string(result.stand_in_count));
  for (const r::StandInText& t : result.stand_ins) {
    FUZZ_CHECK(t.font >= 1 && t.font <= 10 && t.text.size() <= r::kStandInTextKept, t.text);
  }
  return 0;
}
