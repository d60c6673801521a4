#pragma once

#include "kit/door_context.h"

namespace tapdek {

/// Acts on an extended key the sysop has pressed (F1, F2 the status line's
/// views; F5 the shell, F10 the chat, which wait until they are left;
/// PgUp, PgDn five minutes more or less) and takes it from the keyboard;
/// every other key is left alone. Never waits for a key. F8 ends the call
/// through DoorExit, and the chat may end it as DoorChat does.
void DoorSysopKeys(DoorContext& ctx);

}  // namespace tapdek
