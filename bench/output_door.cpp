// output_door: a door on the kit that prints call_bench's 1 MiB of ANSI
// text (bench/output_text.h) a line at a time with DoorPrint, as a door
// shows a long text, and ends. call_bench times it on a socket line with the
// sysop's screen on (TAPDEK_CONSOLE naming a terminal) and off ("none").
//
//   output_door NODE     in a folder set up for tapdek (TAPDEK.CFG)

#include <string>
#include <string_view>

#include "bench/output_text.h"
#include "kit/tapdek_kit.h"

int main(int argc, char** argv) {
  return tapdek::RunDoor(argc, argv, [](tapdek::DoorContext& ctx) {
    ctx.s.DoorName = "OUTPUT";
    tapdek::DoorInit(ctx, tapdek::ReadDoorConfig(ctx, {"TAPDEK.CFG"}));
    const std::string text = tapdek::bench::OutputText();
    const std::string_view all = text;
    for (size_t at = 0; at < all.size(); at += tapdek::bench::kOutputLineBytes)
      tapdek::DoorPrint(ctx, all.substr(at, tapdek::bench::kOutputLineBytes));
    ctx.call.ending = "text printed";
    tapdek::DoorExitAndReturn(ctx, tapdek::kNoExitMessage);
  });
}
