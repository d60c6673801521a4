#pragma once

#include <string>
#include <string_view>

#include "kit/door_context.h"

namespace tapdek {

/// The kit's start-up: node number, node record and drop file (or local
/// mode), the caller's line (ChooseLine, from ctx.call.named_line, the drop
/// file and TAPDEK_COMn), the port, the call log's start line, the screen
/// reset, the start time, cleared screens with the status line. Ends the
/// door itself, with exit code 2 and the failure in ctx.call.failure, when
/// it cannot go on.
void DoorInit(DoorContext& ctx, const std::string& node_file);

/// The node number DoorInit takes from a command tail: the value of its
/// first two characters after the blanks; 0 (local mode) for none.
int NodeNumberFromTail(std::string_view tail);

/// -1 when a regular file of that path exists (found as DOS found it), else 0.
int FileExists(DoorContext& ctx, const std::string& path);

/// Keeps the break key without effect; raw mode already makes Ctrl-C and
/// Ctrl-Break ordinary keys, so there is nothing left to install.
void BreakGuard(DoorContext& ctx, int restore);

}  // namespace tapdek
