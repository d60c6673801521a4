// askdoor's program: RunDoor runs the door's body for one call.

#include "ask_door.h"

int main(int argc, char** argv) { return tapdek::RunDoor(argc, argv, tapdek::AskDoor); }
