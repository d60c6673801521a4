// menudoor: a hot-key menu over display files, written on the kit. The
// caller's terminal picks the screens: RIPscrip, ANSI (the terminal answers
// a cursor position report) or plain text. An ANSI or RIPscrip caller moves a
// bar through the menu with the arrow keys and Enter; any caller may press a
// choice's key.
//
// Its screens (MENU, NEWS, BULLETIN as .RIP, .ANS, .ASC or .TXT, in any
// case) are in menudoor-screens/ beside the program. Start it as a BBS would, in a folder
// holding MENUDOOR.CFG (three lines: BBS name, sysop name, path of the node
// configuration file) or, when there is none, TAPDEK.CFG:  menudoor N

#include <string>

#include "examples/menudoor/menu_door.h"
#include "kit/run_door.h"

int main(int argc, char** argv) {
  // The screens travel with the program, wherever the BBS starts it.
  const std::string self = argc > 0 ? argv[0] : "";
  const size_t slash = self.rfind('/');
  const std::string screens = (slash == std::string::npos ? "" : self.substr(0, slash + 1)) + "menudoor-screens";
  return tapdek::RunDoor(argc, argv, [&](tapdek::DoorContext& ctx) { menudoor::MenuDoor(ctx, screens); });
}
