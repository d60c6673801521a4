#include "kit/termio/input.h"

#include <array>
#include <string>

#include "kit/supervision/sysop_keys.h"
#include "kit/supervision/time_watch.h"
#include "kit/termio/output.h"

namespace tapdek {
namespace {

constexpr char kBackspace = 8;
constexpr char kEnter = 13;
constexpr char kMaskByte = static_cast<char>(254);

// The bytes a caller may type into a line: backspace, carriage return and 32
// to 254. Tab, line feed, ESC and 255 are dropped as they are read.
class CallerByteSet {
 public:
  CallerByteSet() {
    for (int b = 35; b <= 254; ++b) allowed_[b] = true;
    for (int b : {13, 8, 32, 33, 34}) allowed_[b] = true;
  }
  bool Contains(int byte) const {
    return byte >= 0 && byte < 256 && allowed_[byte];
  }

 private:
  std::array<bool, 256> allowed_{};
};

}  // namespace

std::string DoorInputLine(DoorContext& ctx, int auto_end, int max_length, int mask) {
  DoorState& s = ctx.s;
  const CallerByteSet caller_bytes;
  s.TimeLeftAtKey = s.TimeLeft;
  std::string line;
  ctx.comm.CommPurgeInput();
  for (;;) {
    DoorCheckTime(ctx);
    DoorSysopKeys(ctx);
    std::string entry = ctx.keyboard.ReadKey();
    CarrierCheck(ctx);
    if (entry.empty()) {
      if (!ctx.comm.CommCharWaiting()) {
        // Nothing typed: sleep until input (or a hang-up) may have come, or
        // until the minute changes so that the time watch runs on time.
        ctx.Wait(MsToNextMinute(ctx));
        continue;
      }
      // Each received byte is an entry of its own, in the order it came:
      // line-mode clients, pasted text and fast typists send several in one
      // read, and Enter, backspace, the maximum and the mask must hold for
      // each of them.
      const int byte = ctx.comm.CommReadChar();
      if (!caller_bytes.Contains(byte)) continue;
      entry.assign(1, static_cast<char>(byte));
    }
    if (entry.size() == 1 && entry[0] == kBackspace) {
      if (!line.empty()) {
        LocalWrite(ctx, "\b \b");
        ctx.comm.CommSend("\b \b");
        line.pop_back();
      }
      continue;
    }
    if (entry.size() == 1 && entry[0] == kEnter) break;
    if (!entry.empty() && static_cast<unsigned char>(entry[0]) >= 32 &&
        static_cast<int>(line.size()) < max_length) {
      const std::string echo = mask ? std::string(1, kMaskByte) : entry;
      ctx.comm.CommSend(echo);
      LocalWrite(ctx, echo);
      line += entry;
      if (auto_end == 1 && static_cast<int>(line.size()) == max_length) break;
    }
  }
  s.InputText = line;
  s.InputUpper = UpperCase(line);
  return s.InputText;
}

std::string DoorGetKey(DoorContext& ctx) {
  DoorState& s = ctx.s;
  s.InputUpper.clear();
  s.InputText.clear();
  s.TimeLeftAtKey = s.TimeLeft;
  ctx.comm.CommPurgeInput();
  DoorCheckTime(ctx);
  DoorSysopKeys(ctx);
  CarrierCheck(ctx);
  s.InputText = ctx.keyboard.ReadKey();
  if (ctx.comm.CommCharWaiting()) s.InputText = std::string(1, static_cast<char>(ctx.comm.CommReadChar()));
  if (!s.InputText.empty()) s.InputUpper = UpperCase(s.InputText);
  return s.InputText;
}

std::string DoorPromptInput(DoorContext& ctx, int width, int auto_end, int input_fg, int input_bg,
                            int prompt_blink, const std::string& prompt, int prompt_fg, int prompt_bg, int row,
                            int col, int mask) {
  DoorColor(ctx, prompt_fg, prompt_bg, prompt_blink);
  DoorLocate(ctx, row, col);
  LocalWrite(ctx, prompt);
  ctx.comm.CommSend(prompt);
  DoorColor(ctx, input_fg, input_bg, 0);
  // One column between the prompt and the field stays untouched.
  int field_col = col + static_cast<int>(prompt.size()) + 1;
  DoorPrintAt(ctx, row, field_col, std::string(width > 0 ? width : 0, ' '));
  DoorLocate(ctx, row, field_col);
  return DoorInputLine(ctx, auto_end, width, mask);
}

}  // namespace tapdek
