#pragma once

#include <tapdek/tapdek_kit.h>

namespace tapdek {

/// The door's body, which RunDoor runs for a call and the door's test runs
/// on a FakeDoor.
void AskDoor(DoorContext& ctx);

}  // namespace tapdek
