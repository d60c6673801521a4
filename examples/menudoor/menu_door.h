#pragma once

#include <string>

#include "kit/door_context.h"

namespace menudoor {

/// The whole door: starts the call, learns the caller's terminal, then runs
/// the menu. `screens` is the folder of its display files.
void MenuDoor(tapdek::DoorContext& ctx, const std::string& screens);

/// The menu and the screens it leads to, until the caller says goodbye;
/// ends the call through DoorExit.
void RunMenu(tapdek::DoorContext& ctx, const std::string& screens);

}  // namespace menudoor
