// askdoor: a small door written on the kit. It greets the caller in a box,
// asks a question in a prompt field, pages a short text with the MORE prompt,
// reads a masked line, waits for a key and hands the caller back. This is its
// body; askdoor.cpp is its program, ask_door_test.cpp its test.
//
// Start it as a BBS would, in a folder holding ASKDOOR.CFG (three lines: BBS
// name, sysop name, path of the node configuration file) or, when there is
// none, the door's own TAPDEK.CFG of the same lines:  askdoor N
// (--config=PATH names the file wherever the door is started).

#include "ask_door.h"

#include <string>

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

}  // namespace

void AskDoor(DoorContext& ctx) {
  DoorState& s = ctx.s;
  s.DoorName = "AskDoor";
  const std::string node_file = ReadDoorConfig(ctx, {kConfigFile, kFallbackConfigFile});
  DoorInit(ctx, node_file);

  DrawBox(ctx, {.top = 2,
                .left = 10,
                .height = 3,
                .width = 50,
                .top_left_color = Color::kLightCyan,
                .bottom_right_color = Color::kCyan});
  DoorColor(ctx, Color::kYellow, Color::kBlack);
  DoorPrintAt(ctx, {.row = 4, .col = 13}, "Welcome to AskDoor, " + s.UserName + "!");

  const std::string colour = DoorPromptInput(ctx, {.row = 8,
                                                   .col = 3,
                                                   .prompt = "Your favourite colour?",
                                                   .prompt_fg = Color::kLightGreen,
                                                   .width = 20,
                                                   .input_fg = Color::kWhite,
                                                   .input_bg = Color::kBlue});
  DoorColor(ctx, Color::kLightGray, Color::kBlack);
  DoorLocate(ctx, {.row = 10, .col = 1});
  DoorPrint(ctx, "So it is " + (colour.empty() ? std::string("a secret") : colour) + ".", kNewLine);

  DoorNewLines(ctx, 1);
  for (const char* fact : kFacts) DoorPrint(ctx, fact, kNewLine);
  const MoreChoice more = DoorMore(ctx);
  DoorColor(ctx, Color::kLightGray, Color::kBlack);
  if (more == MoreChoice::kNo) {
    DoorPrint(ctx, "Fine, no more facts.", kNewLine);
  } else {
    DoorPrint(ctx, "Last one: the kit's chat window has two halves.", kNewLine);
  }

  DoorPrint(ctx, "A password nobody sees: ");
  const std::string password = DoorInputLine(ctx, {.max_length = 8, .mask = kMasked});
  DoorPrint(ctx, "", kNewLine);
  DoorPrint(ctx, "That was " + std::to_string(password.size()) + " characters.", kNewLine);

  DoorPause(ctx);
  DoorExitAndReturn(ctx, kReturningMessage);
}

}  // namespace tapdek

