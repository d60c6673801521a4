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
/// as the sysop wrote it. When the drop file is named (--dropfile or
/// TAPDEK_DROPFILE) the third line may be left out, and a configuration
/// file that was not named and is not there is no failure: it returns empty
/// and sets ctx.call.names_from_drop to its name, and DoorInit takes the names from the
/// drop file.
std::string ReadDoorConfig(DoorContext& ctx, const std::vector<std::string>& names);

}  // namespace tapdek
