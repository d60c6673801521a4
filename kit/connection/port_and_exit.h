#pragma once

#include "kit/door_context.h"

namespace tapdek {

/// Opens the caller's line; ends the door when a FOSSIL driver was asked for
/// and does not answer.
void DoorOpenPort(DoorContext& ctx);

/// The program's single way out: moves the cursors, shows the return text or
/// the lost-carrier notice, waits, closes and releases the port, puts the
/// attributes back and throws DoorEnd{0}. May be re-entered from its own
/// carrier checks; the inner run ends the program.
[[noreturn]] void DoorExit(DoorContext& ctx, int message);

/// The blinking notice on the local screen, then DoorExit.
[[noreturn]] void DoorCarrierLost(DoorContext& ctx);

/// Lets the driver empty its transmit buffer, then releases it.
void FossilRelease(DoorContext& ctx);

}  // namespace tapdek
