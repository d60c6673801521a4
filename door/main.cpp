// The program a BBS starts for one caller: `tapdek N [--line=LINE]`.

#include <cstdio>
#include <cstring>

#include "door/door_run.h"
#include "door/preview.h"
#include "kit/run_door.h"

namespace {

constexpr char kUsage[] =
    "usage: tapdek NODE [--line=LINE]\n"
    "  NODE         the node number (0 or none: local mode)\n"
    "  --line=LINE  the caller's line for every port: stdio, fd:N,\n"
    "               telnet-fd:N, tcp:127.0.0.1:PORT or a device path\n"
    "               (as the setting TAPDEK_LINE)\n"
    "Run it in the folder that holds TAPDEK.CFG.\n";

}  // namespace

int main(int argc, char** argv) {
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--help") == 0) {
      std::fputs(kUsage, stdout);
      return 0;
    }
    if (std::strncmp(argv[i], "--preview=", 10) == 0) return tapdek::WritePreview(argv[i] + 10);
  }
  return tapdek::RunDoor(argc, argv, [](tapdek::DoorContext& ctx) { tapdek::TapdekRun(ctx); });
}
