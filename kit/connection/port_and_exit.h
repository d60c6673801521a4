#pragma once

#include "kit/door_context.h"

namespace tapdek {

/// What DoorExit shows the caller before it ends the call.
enum class ExitMessage : int { kNone = 0, kReturning = 1 };
/// Nothing but the end.
inline constexpr ExitMessage kNoExitMessage = ExitMessage::kNone;
/// " Returning you to " and the BBS name.
inline constexpr ExitMessage kReturningMessage = ExitMessage::kReturning;

/// The program's way out from anywhere: moves the cursors, shows the return text
/// (kReturningMessage) or, after a lost carrier, a notice on the local screen,
/// waits two seconds while the caller is still there, closes and releases
/// the port, puts the attributes back and throws DoorEnd, which unwinds to
/// RunDoor: the program then ends with `exit_code` (the errorlevel the BBS
/// reads, 0 to 255), or 2 after a start-up failure. DoorEnd is no
/// std::exception, so a door's `catch (const std::exception&)` lets it pass;
/// a door must not catch it otherwise. May be re-entered from its own carrier
/// checks; the inner run ends the program.
[[noreturn]] void DoorExit(DoorContext& ctx, ExitMessage message, int exit_code = 0);

/// DoorExit's steps without the throw, for the end of a door's body, which
/// returns right after: RunDoor then ends the program as DoorExit would have.
/// The same call, without unwinding the stack. A carrier lost in its print or its delay still ends by DoorExit. The
/// kit is not to be used after it: a routine that would end the call again
/// throws DoorEnd with the end already made.
void DoorExitAndReturn(DoorContext& ctx, ExitMessage message, int exit_code = 0);

}  // namespace tapdek
