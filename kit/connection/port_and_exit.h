#pragma once

#include "kit/door_context.h"

namespace tapdek {

/// Opens the caller's line; ends the door when a FOSSIL driver was asked for
/// and does not answer. A line that cannot be opened is noted as a start-up
/// failure: the call then ends as a lost carrier does, with exit code 2.
void DoorOpenPort(DoorContext& ctx);

/// The program's single way out: moves the cursors, shows the return text
/// (message not 0) or the lost-carrier notice, waits, closes and releases the
/// port, puts the attributes back and throws DoorEnd, which unwinds to
/// RunDoor: the program then ends with `exit_code` (the errorlevel the BBS
/// reads, 0 to 255), or 2 after a start-up failure. DoorEnd is no
/// std::exception, so a door's `catch (const std::exception&)` lets it pass;
/// a door must not catch it otherwise. May be re-entered from its own carrier
/// checks; the inner run ends the program.
[[noreturn]] void DoorExit(DoorContext& ctx, int message, int exit_code = 0);

/// The blinking notice on the local screen, then DoorExit.
[[noreturn]] void DoorCarrierLost(DoorContext& ctx);

/// Lets the driver empty its transmit buffer, then releases it.
void FossilRelease(DoorContext& ctx);

}  // namespace tapdek
