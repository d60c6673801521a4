// tapdek-rip2png: draws a RIPscrip file as a RIPscrip 1.54 terminal with an
// EGA screen would, so a sysop can look at a screen without a terminal.

#include <cstdio>
#include <cstring>
#include <map>
#include <string>

#include "platform/posix/file_writer.h"
#include "platform/posix/file_system.h"
#include "render/png_writer.h"
#include "render/rip_renderer.h"
#include "render/stroke_font.h"
#include "tapdek/version.h"

namespace {

constexpr char kUsage[] =
    "usage: tapdek-rip2png IN.rip OUT.png\n"
    "\n"
    "Draws the RIPscrip file IN.rip on a 640 x 350 screen in the 16 EGA colours\n"
    "and writes it to OUT.png. It draws every RIPscrip 1.54 drawing command and\n"
    "the text and buttons; it says which commands it skipped (not 1.54's) or\n"
    "read and did not draw (icons, scenes and block-mode transfers, which come\n"
    "from a terminal's disk), and which text it drew in a free stand-in for a\n"
    "stroked font.\n"
    "  --version  prints the version\n";

// " (|C x2, |1\x1B x1)": names with their control bytes escaped.
std::string Kinds(const std::map<std::string, int>& counts) {
  std::string kinds;
  for (const auto& [name, count] : counts) {
    kinds += (kinds.empty() ? " (|" : ", |") + tapdek::render::PrintableName(name) + " x" + std::to_string(count);
  }
  return kinds.empty() ? kinds : kinds + ")";
}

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
  std::printf("tapdek-rip2png: wrote %s: %zu buttons; skipped %d commands of other kinds%s\n", out.c_str(),
              result.buttons.size(), result.skipped_count(), Kinds(result.skipped).c_str());
  if (result.not_drawn_count() > 0) {
    std::printf("tapdek-rip2png: %d commands read and not drawn (icons, scenes and block-mode transfers)%s\n",
                result.not_drawn_count(), Kinds(result.not_drawn).c_str());
  }
  if (result.stand_in_count > 0) {
    std::printf("tapdek-rip2png: %d texts in stroked fonts drawn with free stand-ins:\n", result.stand_in_count);
    for (const tapdek::render::StandInText& t : result.stand_ins) {
      std::printf("  %s (as %s): \"%s\"\n", tapdek::render::StrokedFontName(t.font),
                  tapdek::render::StandInName(t.font), tapdek::render::PrintableName(t.text).c_str());
    }
    if (result.stand_in_count > static_cast<int>(result.stand_ins.size())) {
      std::printf("  and %d more\n", result.stand_in_count - static_cast<int>(result.stand_ins.size()));
    }
  }
  if (result.malformed > 0) {
    std::printf("tapdek-rip2png: %d commands were cut short and not drawn\n", result.malformed);
  }
  return 0;
}
