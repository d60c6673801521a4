#include "door/preview.h"

#include <cstdio>

#include "door/keyboard_scene.h"
#include "platform/posix/file_writer.h"
#include "render/png_writer.h"
#include "render/rip_renderer.h"

namespace tapdek {

int WritePreview(const std::string& png_path) {
  if (png_path.empty()) {
    std::fputs("tapdek: --preview needs a file name: --preview=FILE.png\n", stderr);
    return 2;
  }
  const render::RenderResult result = render::RenderRip(KeyboardSceneText());
  const std::string png = render::EncodePng(result.image);
  std::string error = png.empty() ? "the PNG library failed" : "";
  if (png.empty() || !WriteWholeFile(png_path, png, error)) {
    std::fprintf(stderr, "tapdek: cannot write the preview %s: %s\n", png_path.c_str(), error.c_str());
    return 1;
  }
  std::printf("tapdek: wrote %s: the keyboard of %zu keys, 640 x 350\n", png_path.c_str(), result.buttons.size());
  return 0;
}

}  // namespace tapdek
