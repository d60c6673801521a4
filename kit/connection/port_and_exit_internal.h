#pragma once

// The kit's own steps of opening and ending a call; doors open the port
// through DoorInit and end the call through DoorExit or CarrierCheck.

#include "kit/door_context.h"

namespace tapdek {

/// Opens the caller's line; ends the call through DoorExit when a FOSSIL
/// driver was asked for and does not answer. A line that cannot be opened is
/// noted as a start-up failure: the call then ends as a lost carrier does,
/// with exit code 2.
void DoorOpenPort(DoorContext& ctx);

/// DoorExit and DoorExitAndReturn by the message's number (not 0: the
/// return text).
[[noreturn]] void DoorExit(DoorContext& ctx, int message, int exit_code = 0);
void DoorExitAndReturn(DoorContext& ctx, int message, int exit_code = 0);

/// The blinking notice on the local screen, then DoorExit.
[[noreturn]] void DoorCarrierLost(DoorContext& ctx);

/// Lets the driver empty its transmit buffer (a second between looks, two
/// minutes at most), then releases it.
void FossilRelease(DoorContext& ctx);

}  // namespace tapdek
