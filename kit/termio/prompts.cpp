#include "kit/termio/prompts.h"

#include <string>

#include "kit/supervision/time_watch.h"
#include "kit/termio/input.h"
#include "kit/termio/output.h"
#include "kit/termio/input_internal.h"
#include "kit/termio/output_internal.h"

namespace tapdek {
namespace {

constexpr char kAnsiMore[] =
    "\x1b[1;32;40mMORE - \x1b[37m[\x1b[31mY\x1b[37m]\x1b[32mes, \x1b[37m[\x1b[31mN\x1b[37m]\x1b[32mo, "
    "\x1b[37m[\x1b[31mC\x1b[37m]\x1b[32montinuous\x1b[0m ";
// The plain prompt's spelling is the system's own; callers may match it.
constexpr char kPlainMore[] = "MORE - [Y]es, [N]o, [C]ontinous ";
constexpr char kAnsiPause[] =
    "\x1b[1;32;40mPress \x1b[37m[\x1b[31mAny Key\x1b[32m\x1b[37m]\x1b[32m To Continue\x1b[0m ";
constexpr char kPlainPause[] = "Press [Any Key] To Continue";

// Just after the ANSI MORE prompt's 33 visible characters; the answer is
// re-read there in both forms.
constexpr int kMoreAnswerCol = 34;
constexpr int kMoreEraseWidth = 34;
constexpr int kPauseCol = 26;
constexpr int kPauseEraseWidth = 29;

void Locate(DoorContext& ctx, int row, int col) { DoorLocate(ctx, row, col); }

}  // namespace

MoreChoice DoorMore(DoorContext& ctx) {
  DoorState& s = ctx.s;
  DoorCheckTime(ctx);
  int row = 0, col = 0;
  SaveCursor(ctx, row, col);
  const int prompt_row = row + 1;
  Locate(ctx, prompt_row, 1);
  const bool ansi = s.AnsiOn == 1;
  DoorPrint(ctx, ansi ? kAnsiMore : kPlainMore, 0);
  if (ansi) {
    DoorPrint(ctx, s.PadField, 0);
    Locate(ctx, prompt_row, kMoreAnswerCol);
  }
  for (;;) {
    DoorInputLine(ctx, 1, 1, 0);
    const std::string answer = UpperCase(s.InputText);
    if (answer == "C") {
      s.MoreAnswer = 1;
    } else if (answer == "N") {
      s.MoreAnswer = 2;
    } else if (answer.empty() || answer == "Y") {
      s.MoreAnswer = 0;
    } else {
      DoorPrintAt(ctx, prompt_row, kMoreAnswerCol, " ");
      Locate(ctx, prompt_row, kMoreAnswerCol);
      continue;
    }
    break;
  }
  Locate(ctx, prompt_row, 1);
  DoorPrint(ctx, std::string(kMoreEraseWidth, ' '), 0);
  Locate(ctx, prompt_row, 1);
  DoorNewLines(ctx, 1);
  CarrierCheck(ctx);
  return static_cast<MoreChoice>(s.MoreAnswer);
}

void DoorPause(DoorContext& ctx, int row) {
  DoorState& s = ctx.s;
  DoorCheckTime(ctx);
  Locate(ctx, row, kPauseCol);
  DoorPrint(ctx, s.AnsiOn == 1 ? kAnsiPause : kPlainPause, 0);
  DoorInputLine(ctx, 1, 1, 0);
  DoorPrintAt(ctx, row, kPauseCol, std::string(kPauseEraseWidth, ' '));
  // Gives the caller back the colours in force before the prompt.
  LocalWrite(ctx, s.LastColor);
  ctx.comm.CommSend(s.LastColor);
  CarrierCheck(ctx);
}

}  // namespace tapdek
