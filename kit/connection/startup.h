#pragma once

#include <string>

#include "kit/door_context.h"

namespace tapdek {

/// The kit's start-up: node number, node record and drop file (or local
/// mode), the caller's line (ChooseLine, from ctx.call.named_line, the drop
/// file and TAPDEK_COMn), the port, the call log's start line, the screen
/// reset, the start time, cleared screens with the status line. Waits for
/// nothing from the caller. A failure it can name (a bad node number, no node
/// file or record, an unknown drop file, no line or driver) is shown on the
/// local screen for a few seconds or until a local key, and ends the call
/// through DoorExit with exit code 2 and the failure in ctx.call.failure; a
/// missing or short file throws FatalError naming it.
void DoorInit(DoorContext& ctx, const std::string& node_file);

/// Whether a regular file of that path exists (found as DOS found it: a
/// path that does not exist as written is looked up without regard to case).
bool FileExists(DoorContext& ctx, const std::string& path);

}  // namespace tapdek
