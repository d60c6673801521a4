// The smallest door on the installed kit: it names itself and ends, which
// runs the kit's start and end on the real services.

#include <tapdek/tapdek_kit.h>
#include <tapdek/version.h>

#include <cstdio>

int main(int argc, char** argv) {
  std::printf("outside door on kit %s\n", tapdek::kVersion);
  return tapdek::RunDoor(argc, argv, [](tapdek::DoorContext& ctx) { ctx.s.DoorName = "OutsideDoor"; });
}
