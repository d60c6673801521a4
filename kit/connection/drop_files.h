#pragma once

#include <string>
#include <string_view>

#include "kit/connection/line_choice.h"
#include "kit/door_context.h"

namespace tapdek {

/// The reader a drop file is handed to, by its upper-cased name: a name
/// beginning with DOOR32 is DOOR32.SYS, any other DOOR one DOOR.SYS, DORI
/// DORINFO, TRIB TRIBBS.SYS, CHAIN CHAIN.TXT, CALLINFO CALLINFO.BBS,
/// SFDOORS SFDOORS.DAT, PCBOARD PCBOARD.SYS and EXITINFO EXITINFO.BBS.
/// The one place a name is mapped to a reader.
enum class DropReader {
  kDoor32,
  kDoorSys,
  kDorinfo,
  kTribbs,
  kChain,
  kCallinfo,
  kSfdoors,
  kPcboard,
  kExitinfo,
  kNone
};
DropReader DropReaderFor(std::string_view upper_name);

/// The format a reader reads, for messages ("DOOR.SYS", "DORINFO", ...);
/// empty for kNone.
const char* DropReaderName(DropReader reader);

/// The names the door reads, for messages.
inline constexpr const char* kDropFileNamesRead =
    "DOOR32.SYS, DOOR.SYS, DORINFO*.DEF, TRIBBS.SYS, CHAIN.TXT, CALLINFO.BBS, SFDOORS.DAT, PCBOARD.SYS "
    "or EXITINFO.BBS";

/// Reads the drop file with `reader` (not kNone) as the readers below do;
/// what it says of the line. The caller's record is the drop file's, with
/// the BBS and sysop names ReadDoorConfig put there where the file has none.
DropFileLine ReadDropFileWith(DropReader reader, DoorContext& ctx, const std::string& dir);

/// Drop-file readers, DoorInit's steps (doors do not call them): each reads
/// directory + "/" + the drop file's name as the node record wrote it (ctx.call.drop_name; DropFileName when that is
/// empty), found as written or else without regard to case, and fills the
/// caller's part of DoorState and the caller's record (ctx.caller). A
/// missing or short file throws FatalError naming the file and the failure.
/// The file's bytes, and any password among them, are zeroed once read.
void ReadDoorSys(DoorContext& ctx, const std::string& dir);
void ReadDorinfo(DoorContext& ctx, const std::string& dir);
void ReadTribbs(DoorContext& ctx, const std::string& dir);
/// DOOR32.SYS; returns what the file says of the line (comm type and
/// handle, checked by ChooseLine only when no line is named).
DropFileLine ReadDoor32(DoorContext& ctx, const std::string& dir);

/// The formats the door's first readers did not know fill DoorState from
/// the caller's record: the caller's name (else alias), level (capped as
/// the others cap it), minutes, ANSI for any emulation but ASCII, the COM
/// port of a remote caller (EXITINFO.BBS names none: the first) and its
/// speed, 8N1. A file too short for those facts throws FatalError (kTooShort)
/// naming the file and the line or byte it lacks.
void ReadChain(DoorContext& ctx, const std::string& dir);
void ReadCallinfo(DoorContext& ctx, const std::string& dir);
void ReadSfdoors(DoorContext& ctx, const std::string& dir);
void ReadPcboard(DoorContext& ctx, const std::string& dir);
void ReadExitinfo(DoorContext& ctx, const std::string& dir);

}  // namespace tapdek
