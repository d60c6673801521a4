#pragma once

#include "kit/door_context.h"

namespace tapdek {

/// The door's configuration file, found in the folder it runs in.
inline constexpr char kTapdekConfigFile[] = "TAPDEK.CFG";

/// The door's main procedure: configuration, start-up, graphics detection,
/// the keyboard scene or the plain path, and the end. Returns once the call
/// has ended (DoorExitAndReturn); ends by DoorEnd when a failed start or a
/// carrier check ends the call (in the graphics detection, or in the end's
/// own print or delay), or by FatalError before the kit has started.
void TapdekRun(DoorContext& ctx);

}  // namespace tapdek
