#include "kit/termio/input.h"
#include "kit/termio/input_internal.h"

#include <array>
#include <cstddef>
#include <optional>
#include <string>

#include "kit/supervision/sysop_keys.h"
#include "kit/supervision/time_watch.h"
#include "kit/termio/keys.h"
#include "kit/termio/output.h"
#include "kit/termio/output_internal.h"

namespace tapdek {
namespace {

constexpr char kBackspace = 8;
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

// The line being typed and the cursor in it, echoed to both ends. At the
// end of the line each edit sends exactly what the plain editor always sent;
// inside it the rest of the line is written again and the cursor walked back
// with backspaces, which every terminal understands.
class LineEdit {
 public:
  LineEdit(DoorContext& ctx, bool mask) : ctx_(ctx), mask_(mask) {}

  const std::string& line() const { return line_; }

  void Insert(char c) {
    line_.insert(line_.begin() + static_cast<std::ptrdiff_t>(at_), c);
    const std::string echo = Shown(at_, at_ + 1);
    ++at_;
    const std::string rest = Shown(at_, line_.size());
    // Accepted characters reach the caller first.
    const std::string out = echo + rest + std::string(rest.size(), kBackspace);
    ctx_.comm.CommSend(out);
    LocalWrite(ctx_, out);
  }
  void Backspace() {
    if (at_ == 0) return;
    --at_;
    line_.erase(at_, 1);
    Redraw("\b");
  }
  void Delete() {
    if (at_ == line_.size()) return;
    line_.erase(at_, 1);
    Redraw("");
  }
  void Left() {
    if (at_ == 0) return;
    Both(std::string(1, kBackspace));
    --at_;
  }
  void Right() {
    if (at_ == line_.size()) return;
    Both(Shown(at_, at_ + 1));
    ++at_;
  }
  void Home() {
    Both(std::string(at_, kBackspace));
    at_ = 0;
  }
  void End() {
    Both(Shown(at_, line_.size()));
    at_ = line_.size();
  }

 private:
  // What the screen shows of line_[from, to).
  std::string Shown(size_t from, size_t to) const {
    return mask_ ? std::string(to - from, kMaskByte) : line_.substr(from, to - from);
  }
  // After a removal at the cursor: `lead` moves onto it, the rest of the
  // line and a blank over its old last column, then back. Local screen first.
  void Redraw(const std::string& lead) {
    const std::string rest = Shown(at_, line_.size()) + " ";
    Both(lead + rest + std::string(rest.size(), kBackspace));
  }
  void Both(const std::string& text) {
    if (text.empty()) return;
    LocalWrite(ctx_, text);
    ctx_.comm.CommSend(text);
  }

  DoorContext& ctx_;
  const bool mask_;
  std::string line_;
  size_t at_ = 0;  // the cursor, 0..line_.size()
};

// The character a key types into the line, or 0 for none: from the caller
// only bytes of the caller's set, from the sysop any byte but a control. The
// byte 127 types itself, whichever key it stands for.
char Typed(const DoorKey& key, const CallerByteSet& caller_bytes) {
  const bool byte_key = key.name == KeyName::kCharacter || (key.name == KeyName::kDel && key.ch == 127);
  if (!byte_key || static_cast<unsigned char>(key.ch) < 32) return 0;
  if (key.side == KeySide::kCaller && !caller_bytes.Contains(static_cast<unsigned char>(key.ch))) return 0;
  return key.ch;
}

}  // namespace

std::string DoorInputLine(DoorContext& ctx, int auto_end, int max_length, int mask) {
  DoorState& s = ctx.s;
  const CallerByteSet caller_bytes;
  s.TimeLeftAtKey = s.TimeLeft;
  LineEdit edit(ctx, mask != 0);
  DoorPurgeCallerInput(ctx);
  for (;;) {
    // Each key is an entry of its own, in the order it came: line-mode
    // clients, pasted text and fast typists send several in one read, and
    // Enter, backspace, the maximum and the mask must hold for each of them.
    const std::optional<DoorKey> key = DoorPollKey(ctx);
    if (!key) {
      // Nothing typed: sleep until input (or a hang-up) may have come, or
      // until the minute changes so that the time watch runs on time.
      DoorWaitForKey(ctx);
      continue;
    }
    if (const char c = Typed(*key, caller_bytes)) {
      if (static_cast<int>(edit.line().size()) >= max_length) continue;
      edit.Insert(c);
      if (auto_end == 1 && static_cast<int>(edit.line().size()) == max_length) break;
      continue;
    }
    switch (key->name) {
      case KeyName::kEnter: break;
      case KeyName::kBackspace: edit.Backspace(); continue;
      case KeyName::kDel: edit.Delete(); continue;
      case KeyName::kLeft: edit.Left(); continue;
      case KeyName::kRight: edit.Right(); continue;
      case KeyName::kHome: edit.Home(); continue;
      case KeyName::kEnd: edit.End(); continue;
      default: continue;  // other keys and controls mean nothing here
    }
    break;
  }
  s.InputText = edit.line();
  s.InputUpper = UpperCase(s.InputText);
  return s.InputText;
}

std::string DoorGetKey(DoorContext& ctx) {
  DoorState& s = ctx.s;
  s.InputUpper.clear();
  s.InputText.clear();
  s.TimeLeftAtKey = s.TimeLeft;
  DoorPurgeCallerInput(ctx);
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

std::string DoorInputLine(DoorContext& ctx, const InputOptions& o) {
  return DoorInputLine(ctx, static_cast<int>(o.auto_end), o.max_length, static_cast<int>(o.mask));
}

std::string DoorPromptInput(DoorContext& ctx, const PromptOptions& o) {
  return DoorPromptInput(ctx, o.width, static_cast<int>(o.auto_end), ColorNumber(o.input_fg), ColorNumber(o.input_bg),
                         static_cast<int>(o.prompt_blink), o.prompt, ColorNumber(o.prompt_fg),
                         ColorNumber(o.prompt_bg), o.row, o.col, static_cast<int>(o.mask));
}

}  // namespace tapdek
