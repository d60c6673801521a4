#pragma once

#include <string>
#include <string_view>

#include "kit/connection/line_choice.h"
#include "kit/door_context.h"

namespace tapdek {

/// The reader a drop file is handed to, by its upper-cased name: a name
/// beginning with DOOR32 is DOOR32.SYS, any other DOOR one DOOR.SYS, DORI
/// DORINFO and TRIB TRIBBS.SYS.
enum class DropReader { kDoor32, kDoorSys, kDorinfo, kTribbs, kNone };
DropReader DropReaderFor(std::string_view upper_name);

/// Drop-file readers, DoorInit's steps (doors do not call them): each reads
/// directory + "/" + the drop file's name as the node record wrote it (ctx.call.drop_name; DropFileName when that is
/// empty), found as written or else without regard to case, and fills the
/// caller's part of DoorState. A missing or short file throws FatalError
/// naming the file and the failure.
void ReadDoorSys(DoorContext& ctx, const std::string& dir);
void ReadDorinfo(DoorContext& ctx, const std::string& dir);
void ReadTribbs(DoorContext& ctx, const std::string& dir);
/// DOOR32.SYS; returns what the file says of the line (comm type and
/// handle, checked by ChooseLine only when no line is named).
DropFileLine ReadDoor32(DoorContext& ctx, const std::string& dir);

}  // namespace tapdek
