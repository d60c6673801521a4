#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "kit/door_context.h"

namespace tapdek {

/// Runs a door body on the real services: the sysop's terminal (raw while
/// the door runs) as local screen and keyboard, the lines of the TAPDEK_COMn
/// settings, the system clock, the files (a path that does not exist as
/// written is looked up without regard to case, as BBS packages write names
/// in either) and the sysop's shell. The arguments form the command tail,
/// except the kit's options: --line=LINE names the caller's line for every
/// port (as TAPDEK_LINE does; the argument wins), --config=PATH names the
/// door's configuration file (as TAPDEK_CONFIG does), whose folder the door
/// then runs in, and --dropfile=PATH names the caller's drop file (as
/// TAPDEK_DROPFILE does), read in place of the node record. Each call is
/// logged in TAPDEK.LOG in the door's folder (TAPDEK_LOG names another file,
/// or "none").
/// The body ends the call with DoorExitAndReturn as its last statement (or
/// DoorExit from anywhere). Returns the exit code: the one the body chose
/// (0 unless it chose another), 2 after a start-up failure or a FatalError
/// (reported in one line on standard error after the program's name, and in
/// the call log), 128 + the signal when a termination signal ended the door.
/// Every way out puts the terminal back and closes the caller's line.
/// Any other argument beginning with "--" (and one of the kit's options
/// without its "=VALUE"), and a setting of a fixed set of values that the
/// door does not know (TAPDEK_CHARSET), end it before it opens anything:
/// exit 2, the reason on standard error and in the log, then `usage` (the
/// kit's options line when empty).
int RunDoor(int argc, char** argv, const std::function<void(DoorContext&)>& body, std::string_view usage = {});

/// The setup check (`door --check N`): takes the command line and the
/// settings as RunDoor does, with the first "--check" argument left out,
/// checks everything a call would use up to its line (CheckSetup) without
/// opening the console or reading the line, and prints the report on
/// standard output; where the line is a connection that is there (the
/// check run by the BBS as a door), the report is shown on it too. `config_names` are the configuration file's names, as the body
/// gives them to ReadDoorConfig. Returns 0 when a call would start, 1 when
/// it would not.
int RunSetupCheck(int argc, char** argv, const std::vector<std::string>& config_names);

}  // namespace tapdek
