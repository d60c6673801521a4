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
namespace {

// Where the sysop's screen says the scene is on its way.
constexpr Position kActivatingAt{.row = 3, .col = 1};

}  // namespace

void TapdekRun(DoorContext& ctx) {
  ctx.s.DoorName = "TAPDEK v3.02";
  // The node file's path lives only until DoorInit has it.
  DoorInit(ctx, ReadDoorConfig(ctx, {kTapdekConfigFile}));
  DetectGraphics(ctx);
  DoorColor(ctx, Color::kLightMagenta, Color::kBlack);
  if (ctx.s.RipCapable == 0) {
    DoorClearScreen(ctx);
    ctx.call.ending = "plain caller";
    DoorExitAndReturn(ctx, kNoExitMessage);
    return;
  }
  LocalTextColor(ctx, Color::kWhite, Color::kBlack);
  DoorClearScreen(ctx);
  LocalClearScreen(ctx);
  LocalTextColor(ctx, Color::kLightRed, Color::kBlack);
  LocalLocate(ctx, kActivatingAt);
  LocalWriteLine(ctx, "Activating Tapdek...");
  ctx.call.ending = "scene sent";
  // RIPscrip commands count only at the start of a line, and the clear left
  // the caller's cursor after ESC[1;1H: the scene starts on a line of its
  // own. One send: a caller who hangs up in it loses the rest there, and
  // the end tells the sysop.
  if (ctx.s.CrLf == "\r\n") {
    ctx.comm.CommSend(KeyboardSceneText());
  } else {
    std::string scene = ctx.s.CrLf;
    for (const std::string& line : KeyboardScene()) scene.append(line).append(ctx.s.CrLf);
    ctx.comm.CommSend(scene);
  }
  DoorExitAndReturn(ctx, kNoExitMessage);
}

}  // namespace tapdek
