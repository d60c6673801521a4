#include "kit/chat/chat.h"

#include <algorithm>
#include <array>
#include <string>
#include <string_view>

#include "kit/supervision/status_line.h"
#include "kit/termio/output.h"
#include "kit/termio/prompts.h"
#include "kit/supervision/status_line_internal.h"
#include "kit/termio/output_internal.h"

namespace tapdek {
namespace {

constexpr int kLines = 10;
constexpr size_t kRowWidth = 79;
constexpr size_t kWrapAfter = 75;  // a line longer than this wraps on the next key
constexpr size_t kSplitAt = 69;    // where a line without blanks is cut
constexpr char kEsc = 27;
constexpr char kBackspace = 8;
constexpr char kEnter = 13;
constexpr char kDoubleLine = static_cast<char>(205);
constexpr int kTitleWidth = 73;

enum Colors { kSysopText = 11, kRule = 4, kNames = 14, kCallerText = 15, kTitle = 13 };

// One half of the window with its own lines, wrap and scroll.
struct Half {
  int first_row;
  int color;
  // Text from the caller is shown to the sysop as glyphs only, so that it
  // cannot drive the sysop's terminal with escape or control sequences.
  bool from_caller;
  std::array<std::string, kLines> lines{};
  int current = 1;  // 1..10
  int count = 0;    // characters typed on the current line

  int Row(int line) const { return first_row + line - 1; }
  std::string& Text() { return lines[current - 1]; }
};

void Locate(DoorContext& ctx, int row, int col) { DoorLocate(ctx, row, col); }

// DoorPrintAt for the caller's own bytes: the sysop's terminal gets them as
// glyphs, the caller's as they are.
void PrintCallersAt(DoorContext& ctx, int row, int col, std::string_view text) {
  Locate(ctx, row, col);
  ctx.screen.WriteGlyphs(text);
  ctx.comm.CommSend(text);
  CarrierCheck(ctx);
}

// DoorPrintAt for text that was typed into a half.
void PrintIn(DoorContext& ctx, const Half& half, int row, int col, std::string_view text) {
  if (half.from_caller) {
    PrintCallersAt(ctx, row, col, text);
  } else {
    DoorPrintAt(ctx, row, col, text);
  }
}

void Pad(std::string& text) {
  if (text.size() < kRowWidth) text.resize(kRowWidth, ' ');
}

void Scroll(DoorContext& ctx, Half& half) {
  DoorColor(ctx, half.color, 0, 0);
  for (int i = 1; i < kLines; ++i) {
    half.lines[i - 1] = half.lines[i];
    PrintIn(ctx, half, half.Row(i), 1, half.lines[i - 1]);
  }
  DoorPrintAt(ctx, half.Row(kLines), 1, std::string(kRowWidth, ' '));
  half.count = 0;
  half.current = kLines;
}

void WordWrap(DoorContext& ctx, Half& half, const std::string& key) {
  std::string& line = half.Text();
  line += key;
  // The last blank before the key just typed; none: cut after the 69th.
  const size_t blank = line.rfind(' ', line.size() - 2);
  const size_t keep = blank == std::string::npos ? kSplitAt : blank + 1;
  const std::string carried = line.substr(keep);
  line.resize(keep);
  Pad(line);
  if (half.current != kLines) {
    PrintIn(ctx, half, half.Row(half.current), 1, line);
    ++half.current;
  } else {
    Scroll(ctx, half);
  }
  half.Text() = carried;
  half.count = static_cast<int>(carried.size());
  PrintIn(ctx, half, half.Row(half.current), 1, carried);
}

void HandleKey(DoorContext& ctx, Half& half, const std::string& key) {
  ++half.count;
  DoorColor(ctx, half.color, 0, 0);
  std::string& line = half.Text();
  const int row = half.Row(half.current);
  if (key.size() == 1 && key[0] == kBackspace) {
    if (half.count >= 2) {
      DoorPrintAt(ctx, row, half.count, "\b \b");
      half.count -= 2;
      line.resize(std::min(line.size(), static_cast<size_t>(half.count)));
    } else {
      // Never back onto the line above.
      half.count = 0;
      line.clear();
    }
  } else if (line.size() > kWrapAfter) {
    WordWrap(ctx, half, key);
  } else if (key.size() == 1 && key[0] == kEnter) {
    half.count = 0;
    Pad(line);
    if (half.current != kLines) {
      ++half.current;
      DoorPrintAt(ctx, half.Row(half.current), 1, "");
    } else {
      Scroll(ctx, half);
      half.Text().clear();
    }
  } else {
    PrintIn(ctx, half, row, half.count, key);
    line += key;
  }
}

std::string Centred(std::string_view text, int width) {
  const int left = (width - static_cast<int>(text.size())) / 2;
  std::string out(std::max(0, left), ' ');
  out += text;
  out.resize(width, ' ');
  return out;
}

void DrawWindow(DoorContext& ctx) {
  const std::string rule(kRowWidth, kDoubleLine);
  DoorColor(ctx, kRule, 0, 0);
  DoorPrintAt(ctx, 11, 1, rule);
  DoorPrintAt(ctx, 22, 1, rule);
  DoorColor(ctx, kNames, 0, 0);
  DoorPrintAt(ctx, 11, 5, " [ " + ctx.s.SysopName + " ] ");
  // The caller chose that name.
  PrintCallersAt(ctx, 22, 5, " [ " + ctx.s.UserName + " ] ");
  // The way out is the sysop's business only.
  LocalTextColor(ctx, 9, 0);
  LocalLocate(ctx, 11, 45);
  LocalWrite(ctx, " [ Press ");
  LocalTextColor(ctx, 4, 7);
  LocalLocate(ctx, 11, 54);
  LocalWrite(ctx, " ESC ");
  LocalTextColor(ctx, 9, 0);
  LocalLocate(ctx, 11, 59);
  LocalWrite(ctx, " To Exit Chat ] ");
  LocalTextColor(ctx, 15, 0);
  DoorColor(ctx, kTitle, 0, 0);
  DoorPrintAt(ctx, 23, 1, Centred("Tapdek Sysop Chat  -  a split-screen chat of the tapdek door kit", kTitleWidth));
}

}  // namespace

void DoorChat(DoorContext& ctx) {
  ctx.comm.CommPurgeInput();
  DoorColor(ctx, 15, 0, 0);
  DoorClearScreen(ctx);
  DoorStatusLine(ctx, StatusView::kUser);
  DrawWindow(ctx);

  Half sysop{1, kSysopText, false};
  Half caller{12, kCallerText, true};
  for (;;) {
    CarrierCheck(ctx);
    const std::string key = ctx.keyboard.ReadKey();
    if (!key.empty()) HandleKey(ctx, sysop, key);
    bool received = false;
    if (ctx.comm.CommCharWaiting()) {
      const int byte = ctx.comm.CommReadChar();
      if (byte >= 0) {
        HandleKey(ctx, caller, std::string(1, static_cast<char>(byte)));
        received = true;
      }
    }
    // ESC has been handled as a typed key, and one received byte after it.
    if (key.size() == 1 && key[0] == kEsc) break;
    // Nothing is timed in the window: sleep until a key or a byte comes.
    if (key.empty() && !received) ctx.Wait(-1);
  }

  DoorPrintAt(ctx, 23, 1, std::string(kRowWidth, ' '));
  DoorPause(ctx, 23);
  DoorColor(ctx, 15, 0, 0);
  DoorClearScreen(ctx);
  DoorStatusLine(ctx, StatusView::kUser);
}

}  // namespace tapdek
