#pragma once

#include "kit/door_context.h"

namespace tapdek {

/// The status line's views. Plain numbers still work where a view is taken:
/// any number but 1 and 2 is the door's name alone.
enum StatusView : int {
  kStatusNameOnly = 0,
  kStatusHelp = 1,
  kStatusUser = 2,
};

/// Paints local rows 24 and 25 in the given view: the help legend, the
/// caller's details, or the bar with the door's name only; the cursors and
/// the last colour are put back. Waits for nothing; ends the call through
/// DoorExit on a lost carrier.
void DoorStatusLine(DoorContext& ctx, int view);

}  // namespace tapdek
