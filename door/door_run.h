#pragma once

#include "kit/door_context.h"

namespace tapdek {

/// The door's configuration file, found in the folder it runs in.
inline constexpr char kTapdekConfigFile[] = "TAPDEK.CFG";

/// The door's main procedure: configuration, start-up, graphics detection,
/// the keyboard scene or the plain path, and the end. Returns once the call
/// has ended (DoorExitAndReturn); ends by DoorEnd after a lost carrier or a
/// failed start, or by FatalError before the kit has started.
void TapdekRun(DoorContext& ctx);

}  // namespace tapdek
