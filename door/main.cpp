// The program a BBS starts for one caller:
// `tapdek N [--line=LINE] [--config=PATH] [--dropfile=PATH]`.

#include <cstdio>
#include <cstring>

#include "door/door_run.h"
#include "door/preview.h"
#include "kit/run_door.h"
#include "tapdek/version.h"

namespace {

constexpr char kUsage[] =
    "usage: tapdek NODE [--line=LINE] [--config=PATH] [--dropfile=PATH]\n"
    "       tapdek --check NODE [--line=LINE] [--config=PATH] [--dropfile=PATH]\n"
    "  NODE           the node number (0 or none: local mode)\n"
    "  --line=LINE    the caller's line for every port: stdio, fd:N,\n"
    "                 telnet-fd:N, telnet-answer-fd:N, tcp:127.0.0.1:PORT\n"
    "                 or a device path\n"
    "                 (as the setting TAPDEK_LINE)\n"
    "  --config=PATH  the TAPDEK.CFG to read; the door runs in its folder\n"
    "                 (as the setting TAPDEK_CONFIG)\n"
    "  --dropfile=PATH  the caller's drop file as the BBS names it; no node\n"
    "                 file is read (as the setting TAPDEK_DROPFILE)\n"
    "  --check        checks what a call on NODE would use, up to its line,\n"
    "                 and says what is wrong and how to fix it; exit 0 when\n"
    "                 a call would start, else 1 (run by the BBS as a door,\n"
    "                 it shows the report to the caller too)\n"
    "  --preview=FILE.png  writes the keyboard as a RIPscrip terminal draws it\n"
    "                 (needs no settings, files or line)\n"
    "  --version      prints the version\n"
    "Without --config, run it in the folder that holds TAPDEK.CFG.\n"
    "Options take their value after '='; any other word beginning with --\n"
    "stops the door.\n"
    "Exit codes: 0 the call ended, 2 it could not start (the reason on\n"
    "standard error and in TAPDEK.LOG), 128 + N ended by signal N.\n";

}  // namespace

int main(int argc, char** argv) {
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--help") == 0) {
      std::fputs(kUsage, stdout);
      return 0;
    }
    if (std::strcmp(argv[i], "--check") == 0) return tapdek::RunSetupCheck(argc, argv, {tapdek::kTapdekConfigFile});
    if (std::strcmp(argv[i], "--version") == 0) {
      std::printf("tapdek %s\n", tapdek::kVersion);
      return 0;
    }
    if (std::strncmp(argv[i], "--preview=", 10) == 0) return tapdek::WritePreview(argv[i] + 10);
    if (std::strcmp(argv[i], "--preview") == 0) {
      std::fprintf(stderr, "tapdek: option --preview needs its file after '=' (--preview=FILE.png)\n%s", kUsage);
      return 2;
    }
  }
  return tapdek::RunDoor(argc, argv, [](tapdek::DoorContext& ctx) { tapdek::TapdekRun(ctx); }, kUsage);
}
