#include "kit/supervision/sysop_keys.h"

#include <algorithm>
#include <cstdint>
#include <limits>

#include "kit/chat/chat.h"
#include "kit/connection/port_and_exit.h"
#include "kit/supervision/status_line.h"
#include "kit/supervision/sysop_keys_internal.h"
#include "kit/supervision/time_watch.h"
#include "kit/supervision/time_watch_internal.h"
#include "kit/termio/output.h"
#include "platform/keyboard.h"
#include "kit/connection/port_and_exit_internal.h"
#include "kit/supervision/status_line_internal.h"
#include "kit/termio/output_internal.h"

namespace tapdek {
namespace {

// Five minutes more or less, kept within the 16-bit field rather than let it
// wrap into the opposite sign.
void ChangeAllowance(DoorContext& ctx, int minutes) {
  DoorState& s = ctx.s;
  const int allowed = std::clamp(s.TimeAllowed + minutes, int{std::numeric_limits<int16_t>::min()},
                                 int{std::numeric_limits<int16_t>::max()});
  s.TimeAllowed = static_cast<int16_t>(allowed);
  SetTimeLeft(ctx);
  s.TimeLeftAtKey = s.TimeLeft;
  DoorStatusLine(ctx, StatusView::kUser);
}

void DosShell(DoorContext& ctx) {
  DoorPrint(ctx, "Sysop shelling to DOS....  hold on", 1);
  // The caller reads the notice while the shell runs, not after it.
  ctx.comm.CommFlush();
  ctx.screen.Flush();
  if (!ctx.shell.RunInteractive()) LocalWriteLine(ctx, "Could not start a shell.");
  DoorPrint(ctx, "Sysop returning from Dos...  Howdy!", 1);
}

// The keys of the sysop's table; any other key is left for the input
// routines.
bool IsSysopKey(int scan_code) {
  switch (scan_code) {
    case scan::kF10:
    case scan::kF8:
    case scan::kF2:
    case scan::kF1:
    case scan::kPgUp:
    case scan::kPgDn:
    case scan::kF5:
      return true;
    default:
      return false;
  }
}

}  // namespace

int ReadLocalKey(DoorContext& ctx) { return ctx.keyboard.PeekKey(); }

void DoorSysopKeys(DoorContext& ctx) {
  const int code = ReadLocalKey(ctx);
  if (code >= 0) return;
  int row = 0, col = 0;
  SaveCursor(ctx, row, col);
  LocalBell(ctx);
  // Taken before it is acted on: left in the buffer, the F10 would be the
  // chat's first typed key, and any of them a key the next input reads.
  if (IsSysopKey(-code)) ctx.keyboard.ReadKey();
  switch (-code) {
    case scan::kF10: DoorChat(ctx); break;
    case scan::kF8:
      ctx.call.ending = "sysop's F8";
      DoorExit(ctx, 0);
    case scan::kF2: DoorStatusLine(ctx, StatusView::kUser); break;
    case scan::kF1: DoorStatusLine(ctx, StatusView::kHelp); break;
    case scan::kPgUp: DoorTimePlus(ctx); break;
    case scan::kPgDn: DoorTimeMinus(ctx); break;
    case scan::kF5: DosShell(ctx); break;
    default: break;
  }
  DoorLocate(ctx, row, col);
}

void DoorTimePlus(DoorContext& ctx) { ChangeAllowance(ctx, 5); }

void DoorTimeMinus(DoorContext& ctx) { ChangeAllowance(ctx, -5); }

}  // namespace tapdek
