#include "door/door_run.h"

#include "kit/door_end.h"

namespace tapdek {

void TapdekRun(DoorContext&) { throw DoorEnd{0}; }

}  // namespace tapdek
