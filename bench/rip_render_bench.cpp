// rip_render_bench: how long the RIPscrip renderer takes on a file of every
// 1.54 drawing command, and on the costliest commands a hostile file can
// send, each beside the floor (a render of nothing: the screen cleared) and
// a budget.
//
//   rip_render_bench [FILE.rip...]
//
// With files, it times those too (a sysop's own screens, say).

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "render/rip_renderer.h"

namespace {

std::string Mega(int v) {
  std::string out(2, '0');
  for (int i = 1; i >= 0; --i, v /= 36) out[static_cast<size_t>(i)] = "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ"[v % 36];
  return out;
}

std::string Slurp(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return in ? s.str() : "";
}

struct Timing {
  double median_ms;
  double max_ms;
  int skipped;
};

// Renders `stream` until a second has gone or 2000 times, at least 5 times.
Timing Time(const std::string& stream) {
  std::vector<double> ms;
  int skipped = 0;
  const auto start = std::chrono::steady_clock::now();
  while (ms.size() < 5 || (ms.size() < 2000 && std::chrono::steady_clock::now() - start < std::chrono::seconds(1))) {
    const auto t0 = std::chrono::steady_clock::now();
    const tapdek::render::RenderResult r = tapdek::render::RenderRip(stream);
    ms.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count());
    skipped = r.skipped_count() + r.not_drawn_count() + r.malformed;
  }
  std::sort(ms.begin(), ms.end());
  return {ms[ms.size() / 2], ms.back(), skipped};
}

}  // namespace

int main(int argc, char** argv) {
  struct Case {
    std::string what;
    std::string stream;
    int commands;
    double budget_ms;  // a command's, over the floor
  };
  const std::string every = Slurp(TAPDEK_RENDER_TESTDATA "/every_command.rip");
  if (every.empty()) {
    std::fprintf(stderr, "rip_render_bench: cannot read %s\n", TAPDEK_RENDER_TESTDATA "/every_command.rip");
    return 1;
  }
  int every_commands = 0;
  for (const char c : every) every_commands += c == '|';
  std::string floods = "!|S0B0C", beziers = "!|=00000003", puts = "!|1C0000HZ9P0", circles = "!|=00000003",
              polygon = "!|S0904|p" + Mega(1295);
  for (int i = 0; i < 100; ++i) {
    // Each a whole screen: the last fill leaves no pixel of the seed's colour.
    floods += std::string("|F") + Mega(i * 37 % 640) + Mega(i * 11 % 350) + (i % 2 ? "0F" : "0C");
    beziers += "|Z" + Mega(0) + Mega(349) + Mega(1295) + Mega(0) + Mega(0) + Mega(0) + Mega(639) + Mega(349) + "RS";
    puts += "|1P0000" + Mega(i % 5) + "0";
    circles += "|C9P9PZZ";
  }
  for (int i = 0; i < 1295; ++i) polygon += Mega(i * 7 % 640) + Mega(i * 13 % 350);
  std::vector<Case> cases = {
      {"every 1.54 drawing command (render/testdata)", every, every_commands, 2.0},
      {"flood fill of the whole screen, x100", floods, 100, 5.0},
      {"Bezier curve of 1,000 segments, thick, x100", beziers, 100, 5.0},
      {"put image of the whole screen, x100", puts, 101, 5.0},
      {"thick circle of radius 1295, x100", circles, 100, 5.0},
      {"filled polygon of 1,295 points", polygon, 1, 20.0},
  };
  for (int i = 1; i < argc; ++i) {
    const std::string file = Slurp(argv[i]);
    int n = 0;
    for (const char c : file) n += c == '|';
    cases.push_back({argv[i], file, std::max(n, 1), 2.0});
  }
  const Timing floor = Time("");
  std::printf("\n%-48s %10s %10s %12s %9s   %s\n", "render of", "median ms", "max ms", "ms/command", "skipped",
              "budget (a command, over the floor)");
  std::printf("%-48s %10.3f %10.3f %12s %9s\n", "nothing (the floor: the screen cleared)", floor.median_ms,
              floor.max_ms, "", "");
  bool ok = true;
  for (const Case& c : cases) {
    const Timing t = Time(c.stream);
    const double per = std::max(t.median_ms - floor.median_ms, 0.0) / c.commands;
    const bool pass = per <= c.budget_ms;
    ok = ok && pass;
    std::printf("%-48s %10.3f %10.3f %12.4f %9d   <= %.1f ms %s\n", c.what.c_str(), t.median_ms, t.max_ms, per,
                t.skipped, c.budget_ms, pass ? "pass" : "FAIL");
  }
  return ok ? 0 : 1;
}
