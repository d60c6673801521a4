#include "door/door_run.h"

#include <string>

#include "door/keyboard_scene.h"
#include "kit/connection/door_config.h"
#include "kit/connection/graphics_detect.h"
#include "kit/connection/port_and_exit.h"
#include "kit/connection/startup.h"
#include "kit/door_end.h"
#include "kit/termio/output.h"

namespace tapdek {

void TapdekRun(DoorContext& ctx) {
  ctx.s.DoorName = "TAPDEK v3.02";
  // The node file's path lives only until DoorInit has it.
  DoorInit(ctx, ReadDoorConfig(ctx, {kTapdekConfigFile}));
  DetectGraphics(ctx);
  DoorColor(ctx, 13, 0, 0);
  if (ctx.s.RipCapable == 0) {
    DoorClearScreen(ctx);
    ctx.call.ending = "plain caller";
    DoorExitAndReturn(ctx, 0);
    return;
  }
  LocalTextColor(ctx, 15, 0);
  DoorClearScreen(ctx);
  LocalClearScreen(ctx);
  LocalTextColor(ctx, 12, 0);
  LocalLocate(ctx, 3, 1);
  LocalWriteLine(ctx, "Activating Tapdek...");
  ctx.call.ending = "scene sent";
  // RIPscrip commands count only at the start of a line, and the clear left
  // the caller's cursor after ESC[1;1H: the scene starts on a line of its
  // own. One send: a caller who hangs up in it loses the rest there, and
  // the end tells the sysop.
  std::string scene = ctx.s.CrLf;
  scene.reserve(2400);
  for (const std::string& line : KeyboardScene()) scene.append(line).append(ctx.s.CrLf);
  ctx.comm.CommSend(scene);
  DoorExitAndReturn(ctx, 0);
}

}  // namespace tapdek
