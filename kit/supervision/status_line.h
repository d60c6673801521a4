#pragma once

#include "kit/door_context.h"

namespace tapdek {

/// The status line's views.
enum class StatusView : int {
  kNameOnly = 0,  ///< the bar with the door's name alone
  kHelp = 1,      ///< the sysop keys' legend
  kUser = 2,      ///< the caller's details
};

/// Paints local rows 24 and 25 in the given view; the cursors and the last
/// colour are put back. Waits for nothing; ends the call through DoorExit on
/// a lost carrier.
void DoorStatusLine(DoorContext& ctx, StatusView view);

}  // namespace tapdek
