#pragma once

// A door's tests in one header: FakeDoor, which runs a door body on fakes of
// the line, the keyboard, the screen, the clock and the files.

#include "kit/testing/fake_door.h"
