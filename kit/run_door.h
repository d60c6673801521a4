#pragma once

#include <functional>

#include "kit/door_context.h"

namespace tapdek {

/// Runs a door body on the real services: the sysop's terminal (raw while
/// the door runs) as local screen and keyboard, the lines named by the
/// TAPDEK_COMn / TAPDEK_LINE settings, the system clock, the files as DOS
/// found them and the sysop's shell. The arguments form the command tail,
/// except --line=LINE, which names the caller's line for every port (as
/// TAPDEK_LINE does). The body normally ends through DoorExit.
/// Returns the exit code: DoorExit's (0), 2 after a fatal error (reported on
/// standard error after the program's name), 128 + the signal when a
/// termination signal ended the door. Every way out puts the terminal back
/// and closes the caller's line.
int RunDoor(int argc, char** argv, const std::function<void(DoorContext&)>& body);

}  // namespace tapdek
