#include "kit/termio/output.h"
#include "kit/termio/output_internal.h"

#include <cstdint>
#include <string>

#include "kit/connection/port_and_exit.h"
#include "kit/connection/port_and_exit_internal.h"
#include "kit/supervision/status_line.h"
#include "platform/pure/text_fields.h"
#include "kit/supervision/status_line_internal.h"

namespace tapdek {
namespace {

constexpr std::string_view kEsc = "\x1b";
constexpr std::string_view kRipReset = "!|1K|*|w0000270M02|#|#|#";

// The cursor bytes of video page 0 hold position minus 1 in one byte each, so
// a value outside 1..256 comes back reduced modulo 256.
int ThroughCursorByte(int value) {
  const int byte = ((value - 1) % 256 + 256) % 256;
  return byte + 1;
}

// DoorInit sets CrLf before anything is printed with a line end; routines
// run ahead of it still end their lines properly.
std::string_view LineEnd(const DoorContext& ctx) {
  return ctx.s.CrLf.empty() ? std::string_view("\r\n") : std::string_view(ctx.s.CrLf);
}

// PC colour order (black, blue, green, cyan, red, magenta, brown, white) to
// the ANSI colour digit.
constexpr char kAnsiDigit[8] = {'0', '4', '2', '6', '1', '5', '3', '7'};

int Wrap(int value, int range) { return (value % range + range) % range; }

}  // namespace

void LocalWrite(DoorContext& ctx, std::string_view text) {
  // DOS's direct console output took 255 as a request to read.
  if (text.find('\xff') == std::string_view::npos) return ctx.screen.Write(text);
  std::string bytes(text);
  for (char& c : bytes)
    if (static_cast<unsigned char>(c) == 255) c = ' ';
  ctx.screen.Write(bytes);
}

void LocalLocate(DoorContext& ctx, int row, int col) {
  std::string seq(kEsc);
  seq += '[';
  seq += std::to_string(row & 0xFF);
  seq += ';';
  seq += std::to_string(col & 0xFF);
  seq += 'H';
  LocalWrite(ctx, seq);
}

void DoorLocate(DoorContext& ctx, int& row, int& col) {
  LocalLocate(ctx, row, col);
  row = ThroughCursorByte(row);
  col = ThroughCursorByte(col);
  ctx.comm.CommSend(std::string(kEsc) + "[" + std::to_string(row) + ";" + std::to_string(col) + "H");
}

void CarrierCheck(DoorContext& ctx) {
  if (ctx.comm.CommCarrierLost() && ctx.s.ComPort != 0) DoorCarrierLost(ctx);
}

void SentCarrierCheck(DoorContext& ctx) {
  // A print only queues: a hang-up since the last look shows at the next
  // flush, read or wait, which look for real, and a look here would cost a
  // system call a print.
  if (ctx.comm.CommCarrierKnownLost() && ctx.s.ComPort != 0) DoorCarrierLost(ctx);
}

void DoorPrint(DoorContext& ctx, std::string_view text, int newline) {
  // A copy only to add the line's end: a door printing a long text pays for
  // its bytes, not for an allocation a line.
  if (newline == 0) {
    LocalWrite(ctx, text);
    ctx.comm.CommSend(text);
    SentCarrierCheck(ctx);
    return;
  }
  std::string bytes(text);
  bytes += LineEnd(ctx);
  LocalWrite(ctx, bytes);
  ctx.comm.CommSend(bytes);
  SentCarrierCheck(ctx);
}

void DoorPrintAt(DoorContext& ctx, int row, int col, std::string_view text) {
  DoorLocate(ctx, row, col);
  LocalWrite(ctx, text);
  ctx.comm.CommSend(text);
  SentCarrierCheck(ctx);
}

void DoorNewLines(DoorContext& ctx, int count) {
  for (int i = 1; i <= count; ++i) DoorPrint(ctx, "", 1);
}

void DoorColor(DoorContext& ctx, int fg, int bg, int blink) {
  if (ctx.s.AnsiOn == 0) return;
  // No caller passes colours outside the PC ranges; wrap them rather than
  // send a code that is no colour.
  fg = Wrap(fg, 16);
  bg = Wrap(bg, 8);
  std::string attribute = std::string(kEsc) + (blink == 1 ? "[5m" : "[0m");
  std::string foreground = std::string(kEsc) + "[";
  if (fg > 7) foreground += "1;";
  foreground += '3';
  foreground += kAnsiDigit[fg % 8];
  foreground += 'm';
  std::string background = std::string(kEsc) + "[4";
  background += kAnsiDigit[bg];
  background += 'm';
  ctx.s.LastColor.clear();
  for (const std::string* seq : {&attribute, &foreground, &background}) {
    LocalWrite(ctx, *seq);
    ctx.comm.CommSend(*seq);
    ctx.s.LastColor += *seq;
  }
}

void DoorClearScreen(DoorContext& ctx) {
  DoorLocate(ctx, 1, 1);
  DoorNewLines(ctx, 1);
  ctx.comm.CommSend(kRipReset);
  DoorNewLines(ctx, 1);
  DoorPrint(ctx, "\x1b[2J", 0);
  DoorStatusLine(ctx, StatusView::kUser);
  DoorLocate(ctx, 1, 1);
}

void SaveCursor(DoorContext& ctx, int& row, int& col) { ctx.screen.CursorPosition(row, col); }

void LocalLocate(DoorContext& ctx, Position at) { LocalLocate(ctx, at.row, at.col); }
void DoorLocate(DoorContext& ctx, Position at) { DoorLocate(ctx, at.row, at.col); }
Position DoorCursor(DoorContext& ctx) {
  Position at;
  SaveCursor(ctx, at.row, at.col);
  return at;
}
void DoorPrint(DoorContext& ctx, std::string_view text, NewLine end) { DoorPrint(ctx, text, static_cast<int>(end)); }
void DoorPrintAt(DoorContext& ctx, Position at, std::string_view text) { DoorPrintAt(ctx, at.row, at.col, text); }
void DoorColor(DoorContext& ctx, Color fg, Color bg, Blink blink) {
  DoorColor(ctx, ColorNumber(fg), ColorNumber(bg), static_cast<int>(blink));
}
void LocalTextColor(DoorContext& ctx, Color fg, Color bg, Blink blink) {
  LocalTextColor(ctx, ColorNumber(fg) + (blink == kBlink ? 16 : 0), ColorNumber(bg));
}

std::string UpperCase(std::string_view text) {
  std::string out(text);
  for (char& c : out)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  return out;
}

std::string TrimUpper(std::string_view text) { return UpperCase(TrimBlanks(text)); }

void DoorDelay(DoorContext& ctx, int seconds) {
  if (seconds < 0) seconds = 0;
  // The wait ends when the time of day, rounded, reaches the rounded start
  // plus `seconds`. That length is measured once and waited out on the
  // monotonic clock, so it also ends across midnight and for 0 seconds.
  // In whole microseconds, so that the length comes out exact (in doubles
  // a start at .1 s ceils 1400 ms to 1401) and the door needs no libm.
  const int64_t now_us = static_cast<int64_t>(ctx.clock.SecondsSinceMidnight() * 1e6 + 0.5);
  const int64_t start_us = (now_us + 500'000) / 1'000'000 * 1'000'000;
  const int64_t length_us = start_us + int64_t{seconds} * 1'000'000 - 500'000 - now_us;
  const int64_t deadline = ctx.clock.MonotonicMs() + (length_us > 0 ? (length_us + 999) / 1000 : 0);
  // A caller who hangs up during the delay is let go at once, not after it.
  // The wait watches the line and ends at a hang-up, so the looks around it
  // take what it found; a delay without a wait looks for real.
  bool waited = false;
  for (int64_t left = deadline - ctx.clock.MonotonicMs(); left > 0; left = deadline - ctx.clock.MonotonicMs()) {
    SentCarrierCheck(ctx);
    ctx.Wait(static_cast<int>(left));
    waited = true;
  }
  if (waited) {
    SentCarrierCheck(ctx);
  } else {
    CarrierCheck(ctx);
  }
}

void LocalTextColor(DoorContext& ctx, int fg, int bg) {
  const bool blink = fg >= 16;
  fg = Wrap(fg, 16);
  std::string seq = std::string(kEsc) + "[0;";
  if (blink) seq += "5;";
  if (fg > 7) seq += "1;";
  seq += '3';
  seq += kAnsiDigit[fg % 8];
  seq += ";4";
  seq += kAnsiDigit[Wrap(bg, 8)];
  seq += 'm';
  ctx.screen.Write(seq);
}

void LocalClearScreen(DoorContext& ctx) { ctx.screen.Write("\x1b[2J"); }

void LocalWriteLine(DoorContext& ctx, std::string_view text) {
  LocalWrite(ctx, text);
  ctx.screen.Write("\r\n");
}

void LocalBell(DoorContext& ctx) { ctx.screen.Write("\a"); }

void LocalPause(DoorContext& ctx, int ms) {
  const int64_t deadline = ctx.clock.MonotonicMs() + (ms > 0 ? ms : 0);
  for (;;) {
    if (ctx.keyboard.PeekKey() != 0) {
      ctx.keyboard.ReadKey();
      return;
    }
    const int64_t left = deadline - ctx.clock.MonotonicMs();
    if (left <= 0) return;
    ctx.Wait(static_cast<int>(left));
  }
}

}  // namespace tapdek
