#pragma once

#include "kit/door_context.h"

namespace tapdek {

/// The door's configuration file, found in the folder it runs in.
inline constexpr char kTapdekConfigFile[] = "TAPDEK.CFG";

/// The door's main procedure: configuration, start-up, graphics detection,
/// the keyboard scene or the plain path, and the end. Does not return: it
/// ends by DoorEnd (or FatalError before the kit has started).
[[noreturn]] void TapdekRun(DoorContext& ctx);

}  // namespace tapdek
