// tapdek-rip2png: draws a RIPscrip file as a RIPscrip 1.54 terminal with an
// EGA screen would, so a sysop can look at a screen without a terminal.

#include <cstdio>
#include <cstring>
#include <string>

#include "platform/posix/file_writer.h"
#include "platform/posix/file_system.h"
#include "render/png_writer.h"
#include "render/rip_renderer.h"
#include "tapdek/version.h"

namespace {

constexpr char kUsage[] =
    "usage: tapdek-rip2png IN.rip OUT.png\n"
    "\n"
    "Draws the RIPscrip file IN.rip on a 640 x 350 screen in the 16 EGA colours\n"
    "and writes it to OUT.png. It draws the text window and text, colours and\n"
    "palettes, write modes, line and fill styles, pixels, lines, rectangles,\n"
    "bars, polylines, button styles and buttons; it counts the commands of other\n"
    "kinds and says how many it skipped.\n"
    "  --version  prints the version\n";

}  // namespace

int main(int argc, char** argv) {
  if (argc == 2 && std::strcmp(argv[1], "--help") == 0) {
    std::fputs(kUsage, stdout);
    return 0;
  }
  if (argc == 2 && std::strcmp(argv[1], "--version") == 0) {
    std::printf("tapdek-rip2png %s\n", tapdek::kVersion);
    return 0;
  }
  if (argc != 3) {
    std::fputs(kUsage, stderr);
    return 2;
  }
  const std::string in = argv[1], out = argv[2];
  std::string rip, error;
  tapdek::PosixFileSystem files;
  tapdek::Error read_error;
  if (!files.ReadFile(in, rip, read_error)) {
    std::fprintf(stderr, "tapdek-rip2png: cannot read %s: %s\n", in.c_str(), read_error.failure.c_str());
    return 1;
  }
  const tapdek::render::RenderResult result = tapdek::render::RenderRip(rip);
  const std::string png = tapdek::render::EncodePng(result.image);
  if (png.empty()) error = "the PNG library failed";
  if (png.empty() || !tapdek::WriteWholeFile(out, png, error)) {
    std::fprintf(stderr, "tapdek-rip2png: cannot write %s: %s\n", out.c_str(), error.c_str());
    return 1;
  }
  std::string kinds;
  for (const auto& [name, count] : result.skipped) {
    kinds += (kinds.empty() ? " (" : ", ") + std::string("|") + name + " x" + std::to_string(count);
  }
  if (!kinds.empty()) kinds += ")";
  std::printf("tapdek-rip2png: wrote %s: %zu buttons; skipped %d commands of other kinds%s\n", out.c_str(),
              result.buttons.size(), result.skipped_count(), kinds.c_str());
  if (result.malformed > 0) {
    std::printf("tapdek-rip2png: %d commands were cut short and not drawn\n", result.malformed);
  }
  return 0;
}
