// askdoor: a small door written on the kit. It greets the caller in a box,
// asks a question in a prompt field, pages a short text with the MORE prompt,
// reads a masked line, waits for a key and hands the caller back.
//
// Start it as a BBS would, in a folder holding ASKDOOR.CFG (three lines: BBS
// name, sysop name, path of the node configuration file) or, when there is
// none, the door's own TAPDEK.CFG of the same lines:  askdoor N
// (--config=PATH names the file wherever the door is started).

#include <string>

#include "kit/tapdek_kit.h"

namespace tapdek {
namespace {

constexpr char kConfigFile[] = "ASKDOOR.CFG";
// Any folder set up for tapdek serves as well.
constexpr char kFallbackConfigFile[] = "TAPDEK.CFG";

const char* const kFacts[] = {
    "A door is a program the BBS starts for one caller on one node.",
    "It reads the caller's drop file to learn who is calling.",
    "Everything it writes goes to the sysop's screen and to the caller.",
    "The sysop may break in with F10 and chat with the caller.",
    "When it ends, the caller is handed back to the BBS.",
};

void AskDoor(DoorContext& ctx) {
  DoorState& s = ctx.s;
  s.DoorName = "AskDoor";
  const std::string node_file = ReadDoorConfig(ctx, {kConfigFile, kFallbackConfigFile});
  DoorInit(ctx, node_file);

  DrawBox(ctx, 2, 10, 11, 3, 3, 50);
  DoorColor(ctx, 14, 0, 0);
  DoorPrintAt(ctx, 4, 13, "Welcome to AskDoor, " + s.UserName + "!");

  DoorPromptInput(ctx, 20, 0, 15, 1, 0, "Your favourite colour?", 10, 0, 8, 3, 0);
  const std::string colour = s.InputText;
  DoorColor(ctx, 7, 0, 0);
  DoorLocate(ctx, 10, 1);
  DoorPrint(ctx, "So it is " + (colour.empty() ? std::string("a secret") : colour) + ".", 1);

  DoorNewLines(ctx, 1);
  for (const char* fact : kFacts) DoorPrint(ctx, fact, 1);
  DoorMore(ctx);
  DoorColor(ctx, 7, 0, 0);
  if (s.MoreAnswer == 2) {
    DoorPrint(ctx, "Fine, no more facts.", 1);
  } else {
    DoorPrint(ctx, "Last one: the kit's chat window has two halves.", 1);
  }

  DoorPrint(ctx, "A password nobody sees: ", 0);
  DoorInputLine(ctx, 0, 8, 1);
  DoorPrint(ctx, "", 1);
  DoorPrint(ctx, "That was " + std::to_string(s.InputText.size()) + " characters.", 1);

  DoorPause(ctx, 23);
  DoorExit(ctx, 1);
}

}  // namespace
}  // namespace tapdek

int main(int argc, char** argv) { return tapdek::RunDoor(argc, argv, tapdek::AskDoor); }
