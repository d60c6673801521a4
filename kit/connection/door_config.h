#pragma once

#include <string>
#include <vector>

#include "kit/door_context.h"

namespace tapdek {

/// Reads a door's configuration file of three whole lines: the BBS name into
/// BbsName, the sysop's name into SysopName, and the path of the node file,
/// which it returns. The file is the one --config or TAPDEK_CONFIG named;
/// else the first of `names` found in the door's folder, or the last of them
/// when none is there. A missing or short file throws FatalError naming it
/// as the sysop wrote it.
std::string ReadDoorConfig(DoorContext& ctx, const std::vector<std::string>& names);

}  // namespace tapdek
