#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "kit/caller.h"
#include "kit/connection/drop_files.h"

namespace tapdek {

/// The caller's record that a drop file's bytes give, read by `reader` (the
/// one DropReaderFor picks by the file's name); every fact names `path` as
/// its source. A fact the file lacks (it is short, or its format has no such
/// field) stays unsaid; a password is skipped, never copied.
///
/// Where the file shows which BBS wrote it, the fields that BBS writes
/// oddly are read as it means them: WWIV's DOOR32.SYS (line 4 "WWIV ...")
/// says comm type 0 for the caller's raw telnet socket on line 2 and gives
/// seconds on line 9; WWIV's PCBOARD.SYS (a NUL where the sysop flag
/// belongs) gives seconds in its minute fields; ENiGMA's DOOR.SYS (its
/// "X:\MAIN\" and "X:\GEN\" folders) holds a fixed number, not the
/// caller's time, so its minutes stay unsaid.
///
/// `now_seconds` (seconds since midnight) serves EXITINFO.BBS, which gives
/// the call's time limit and the time of log-on rather than the minutes left.
Caller CallerFromDropFile(DropReader reader, std::string_view bytes, const std::string& path,
                          int32_t now_seconds);

/// Each format's reading (CallerFromDropFile picks one).
Caller CallerFromDoorSys(std::string_view bytes, const std::string& path);
Caller CallerFromDorinfo(std::string_view bytes, const std::string& path);
Caller CallerFromTribbs(std::string_view bytes, const std::string& path);
Caller CallerFromDoor32(std::string_view bytes, const std::string& path);
Caller CallerFromChain(std::string_view bytes, const std::string& path);
Caller CallerFromCallinfo(std::string_view bytes, const std::string& path);
Caller CallerFromSfdoors(std::string_view bytes, const std::string& path);
Caller CallerFromPcboard(std::string_view bytes, const std::string& path);
Caller CallerFromExitinfo(std::string_view bytes, const std::string& path, int32_t now_seconds);

}  // namespace tapdek
