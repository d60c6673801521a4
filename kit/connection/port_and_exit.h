#pragma once

#include "kit/door_context.h"

namespace tapdek {

/// What DoorExit shows the caller before it ends the call.
enum class ExitMessage : int { kNone = 0, kReturning = 1 };
/// Nothing but the end.
inline constexpr ExitMessage kNoExitMessage = ExitMessage::kNone;
/// " Returning you to " and the BBS name.
inline constexpr ExitMessage kReturningMessage = ExitMessage::kReturning;

/// The program's single way out: moves the cursors, shows the return text
/// (message not 0) or, after a lost carrier, a notice on the local screen,
/// waits two seconds while the caller is still there, closes and releases
/// the port, puts the attributes back and throws DoorEnd{0}, which unwinds
/// to RunDoor. May be re-entered from its own carrier checks; the inner run
/// ends the program.
[[noreturn]] void DoorExit(DoorContext& ctx, int message);
[[noreturn]] inline void DoorExit(DoorContext& ctx, ExitMessage message) {
  DoorExit(ctx, static_cast<int>(message));
}

}  // namespace tapdek
