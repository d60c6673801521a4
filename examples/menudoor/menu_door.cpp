#include "examples/menudoor/menu_door.h"

#include <string>

#include "kit/tapdek_kit.h"

namespace menudoor {
namespace {

// The kit's names read as a door author uses them; only this file sees them.
using namespace tapdek;  // NOLINT(google-build-using-namespace)

constexpr char kConfigFile[] = "MENUDOOR.CFG";
constexpr char kFallbackConfigFile[] = "TAPDEK.CFG";
constexpr int kMenuRow = 8;
constexpr int kMenuCol = 30;

// The screen `name`; a missing one is said to both ends rather than ending
// the call.
void Screen(DoorContext& ctx, const std::string& screens, const std::string& name) {
  Error error;
  if (!DoorShowFile(ctx, screens + "/" + name, error)) {
    DoorColor(ctx, Color::kLightRed, Color::kBlack);
    DoorPrint(ctx, "This screen is missing (" + error.Message() + ").", kNewLine);
    DoorColor(ctx, Color::kLightGray, Color::kBlack);
  }
}

}  // namespace

void MenuDoor(DoorContext& ctx, const std::string& screens) {
  DoorState& s = ctx.s;
  s.DoorName = "MenuDoor";
  DoorInit(ctx, ReadDoorConfig(ctx, {kConfigFile, kFallbackConfigFile}));
  // A RIPscrip terminal is an ANSI one; any other is asked, whatever the
  // drop file guessed.
  if (DetectGraphics(ctx)) {
    s.AnsiOn = 1;
  } else {
    const bool ansi = DetectAnsi(ctx);
    s.AnsiOn = ansi ? 1 : 0;
    ctx.caller.emulation.Set(ansi ? Emulation::kAnsi : Emulation::kAscii, kTerminalAnswer);
  }
  RunMenu(ctx, screens);
}

void RunMenu(DoorContext& ctx, const std::string& screens) {
  const MenuOptions menu{.choices = {{'N', "News"}, {'B', "Bulletins"}, {'G', "Goodbye"}},
                         .row = kMenuRow,
                         .col = kMenuCol,
                         .lightbar = Lightbar::kYes,
                         .prompt = "Your choice: "};
  const char* const pages[] = {"NEWS", "BULLETIN"};
  for (;;) {
    DoorClearScreen(ctx);
    Screen(ctx, screens, "MENU");
    const size_t choice = DoorMenu(ctx, menu);
    if (choice == 2) break;
    DoorClearScreen(ctx);
    Screen(ctx, screens, pages[choice]);
    DoorPause(ctx);
  }
  DoorExitAndReturn(ctx, kReturningMessage);
}

}  // namespace menudoor
