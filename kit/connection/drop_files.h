#pragma once

#include <string>

#include "kit/door_context.h"

namespace tapdek {

/// Drop-file readers, DoorInit's steps (doors do not call them): each reads
/// directory + "/" + DropFileName (found as DOS found it) and fills the
/// caller's part of DoorState. A missing or short file throws FatalError
/// naming the file and the failure.
void ReadDoorSys(DoorContext& ctx, const std::string& dir);
void ReadDorinfo(DoorContext& ctx, const std::string& dir);
void ReadTribbs(DoorContext& ctx, const std::string& dir);
/// DOOR32.SYS; comm type 1 or 2 makes its handle the caller's line
/// (fd:N, telnet-fd:N) through ctx.comm.driver().SetLineOverride.
void ReadDoor32(DoorContext& ctx, const std::string& dir);

}  // namespace tapdek
