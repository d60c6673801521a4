#include "kit/supervision/status_line.h"
#include "kit/supervision/status_line_internal.h"

#include <cmath>
#include <cstdint>
#include <string>
#include <string_view>

#include "kit/connection/port_and_exit.h"
#include "kit/connection/port_and_exit_internal.h"
#include "kit/termio/output.h"
#include "kit/termio/output_internal.h"

namespace tapdek {
namespace {

const std::string kBlankRow(79, ' ');

std::string Number(int64_t value) { return TrimUpper(std::to_string(value)); }

// The door's name centred in bright red; a name too long for the bar gets no
// blanks rather than a negative count.
std::string PaddedName(const std::string& name) {
  const double n = std::floor(0.5 * (30.0 - 0.5 * static_cast<double>(name.size())));
  const std::string pad(n > 0 ? static_cast<size_t>(n) : 0, ' ');
  return pad + name + pad;
}

// The caller's name is the caller's own choice: its control bytes are shown
// as glyphs, so that an escape sequence in it cannot drive the sysop's
// terminal.
void WriteCallerText(DoorContext& ctx, const std::string& text) {
  size_t start = 0;
  for (size_t i = 0; i <= text.size(); ++i) {
    if (i < text.size() && static_cast<unsigned char>(text[i]) >= 32) continue;
    if (i > start) LocalWrite(ctx, std::string_view(text).substr(start, i - start));
    if (i < text.size()) ctx.screen.WriteGlyphs(std::string_view(text).substr(i, 1));
    start = i + 1;
  }
}

// The bar's texts, on the sysop's screen alone.
void DrawBarTexts(DoorContext& ctx, int mode) {
  const DoorState& s = ctx.s;
  if (mode == static_cast<int>(StatusView::kHelp)) {
    LocalWrite(ctx, "\x1b[24;2H\x1b[0;1;33;44mF2=User Information   ");
    LocalWrite(ctx, "\x1b[24;64HPgDn=Time -");
    LocalWrite(ctx,
               "\x1b[25;2HF5=DOS Shell      F8=Return Caller To BBS      F10=Chat       PgUp=Time + ");
  } else if (mode == static_cast<int>(StatusView::kUser)) {
    LocalWrite(ctx, "\x1b[24;2H\x1b[0;1;33;44mUser:");
    LocalWrite(ctx, "\x1b[24;69HF1=Help");
    LocalWrite(ctx,
               "\x1b[25;1H Level:          Baud:         Node:        Time Left:         Time Used:    ");
    LocalWrite(ctx, "\x1b[24;8H");
    WriteCallerText(ctx, s.UserName);
    LocalWrite(ctx, "\x1b[25;9H" + Number(s.SecurityLevel));
    LocalWrite(ctx, "\x1b[25;24H" + Number(s.BaudRate));
    LocalWrite(ctx, "\x1b[25;38H" + Number(s.NodeNumber));
    LocalWrite(ctx, "\x1b[25;56H" + Number(static_cast<int32_t>(int64_t{s.TimeAllowed} - s.TimeUsed)));
    LocalWrite(ctx, "\x1b[25;75H" + Number(s.TimeUsed));
  }
}

}  // namespace

void DoorStatusLine(DoorContext& ctx, int mode) {
  const DoorState& s = ctx.s;
  int row = 0, col = 0;
  SaveCursor(ctx, row, col);
  if (row > 23) row = 24;
  if (row < 1) row = 1;
  // With no terminal to show the bar on (a headless door), only what the
  // caller gets is sent: the bar's texts would move a cursor that the moves
  // below put back in any case.
  const bool shown = ctx.screen.Shown();

  if (shown) {
    LocalWrite(ctx, "\x1b[24;1H\x1b[0;1;33;44m" + kBlankRow);
    LocalWrite(ctx, "\x1b[25;1H" + kBlankRow);
  }
  DoorLocate(ctx, 1, 1);
  if (shown) DrawBarTexts(ctx, mode);

  DoorLocate(ctx, 24, 40);
  if (shown) {
    LocalWrite(ctx, "\x1b[0m");
    if (s.AnsiOn == 1) LocalWrite(ctx, s.PadField);
  }
  SentCarrierCheck(ctx);
  if (shown) LocalWrite(ctx, "\x1b[24;25H\x1b[0;1;31;44m" + PaddedName(s.DoorName));
  DoorLocate(ctx, row, col);
  if (shown) LocalWrite(ctx, s.LastColor);
  ctx.comm.CommSend(s.LastColor);
}

void DoorStatusLine(DoorContext& ctx, StatusView view) { DoorStatusLine(ctx, static_cast<int>(view)); }

}  // namespace tapdek
