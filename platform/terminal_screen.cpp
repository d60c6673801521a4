#include "platform/terminal_screen.h"

#include <errno.h>
#include <fcntl.h>
#include <poll.h>
#include <unistd.h>
#include <vterm.h>

#include <string>

#include "platform/cp437.h"

namespace tapdek {
namespace {

constexpr int kRows = 25;
constexpr int kCols = 80;
// A CSI longer than this is not one the door writes; it is shown as text.
constexpr size_t kMaxSequence = 32;
// How long a full terminal (a stuck sysop window) may hold up the door.
constexpr int kWriteStallMs = 1000;

bool Acts(unsigned char b) { return b == 7 || b == 8 || b == 9 || b == 10 || b == 13; }

}  // namespace

struct TerminalScreen::Impl {
  Impl(int fd_in, Charset cs) : fd(fd_in), charset(cs) {
    vt = vterm_new(kRows, kCols);
    vterm_set_utf8(vt, 1);
    // The model's answers (to a status request, say) go nowhere.
    vterm_output_set_callback(vt, [](const char*, size_t, void*) {}, nullptr);
    state = vterm_obtain_state(vt);
    if (fd >= 0) {
      screen = vterm_obtain_screen(vt);
      vterm_screen_reset(screen, 1);
    } else {
      // With no terminal only the cursor is read back, which the state
      // alone keeps exactly as the whole model does: no cells to store.
      vterm_state_reset(state, 1);
    }
  }
  ~Impl() { vterm_free(vt); }

  // The model takes its input in runs, not a glyph at a time (a call's scene
  // is some 2000 glyphs): what is held is handed to it before it is read and
  // at the end of every write.
  void Model(std::string_view bytes) {
    held.append(bytes);
    column = -1;
  }
  void Settle() {
    if (held.empty()) return;
    vterm_input_write(vt, held.data(), held.size());
    held.clear();
  }

  // Same bytes to the terminal and the model.
  void Both(std::string_view bytes) {
    if (fd >= 0) out.append(bytes);
    Model(bytes);
  }

  // After a glyph `column` is only a bound: every CP437 glyph takes one cell,
  // and a margin can only bring the cursor back. Near the last column, or
  // after anything but a glyph, the model is asked.
  int Column() {
    if (column < 0 || column >= kCols - 1) {
      Settle();
      VTermPos pos;
      vterm_state_get_cursorpos(state, &pos);
      column = pos.col;
    }
    return column;
  }

  void Glyph(unsigned char b) {
    // The DOS console wraps as soon as column 80 is written (and scrolls at
    // the bottom); terminals defer the wrap to the next character and may be
    // wider than 80. An explicit CR LF makes the terminal, the model and the
    // cursor the door reads back agree with DOS.
    const int at = Column();
    const bool last_column = at == kCols - 1;
    const std::string_view utf8 = Cp437ToUtf8(b);
    held.append(utf8);
    column = at + 1;
    if (fd < 0) {
      // nothing to translate for
    } else if (charset == Charset::kUtf8) {
      out.append(utf8);
    } else {
      const bool control = b < 32 || b == 127 || b == 255;
      out += control ? ' ' : static_cast<char>(b);
    }
    if (last_column) Both("\r\n");
  }

  void Sequence() {
    if (seq == "\x1b[2J") {
      Both("\x1b[2J\x1b[H");  // DOS homes the cursor on a clear; terminals do not
    } else if (seq == "\x1b[s") {
      Both("\x1b" "7");  // the DOS save and restore, in the form every terminal knows
    } else if (seq == "\x1b[u") {
      Both("\x1b" "8");
    } else {
      Both(seq);
    }
  }

  void Feed(unsigned char b) {
    for (;;) {
      switch (parse) {
        case kText:
          if (b == 27) {
            parse = kEsc;
            seq.assign(1, '\x1b');
          } else if (Acts(b)) {
            Both(std::string_view(reinterpret_cast<const char*>(&b), 1));
          } else {
            Glyph(b);
          }
          return;
        case kEsc:
          if (b == '[') {
            seq += '[';
            parse = kCsi;
            return;
          }
          break;
        case kCsi:
          if (b >= 0x40 && b <= 0x7E) {
            seq += static_cast<char>(b);
            Sequence();
            parse = kText;
            return;
          }
          if (b >= 0x20 && b <= 0x3F && seq.size() < kMaxSequence) {
            seq += static_cast<char>(b);
            return;
          }
          break;
      }
      // Not a sequence the console knows: show what was held, then look at
      // this byte afresh.
      parse = kText;
      for (char c : seq) Glyph(static_cast<unsigned char>(c));
      seq.clear();
    }
  }

  void Flush() {
    if (fd < 0 || !fd_ok || out.empty()) {
      out.clear();
      return;
    }
    // The terminal is the door's to wait on only so long: a sysop's window
    // that stops reading (Scroll Lock, a dead session) must not hold up the
    // caller, so writes never block, and a terminal that stalled once is not
    // waited for again until it takes a whole write.
    const int flags = fcntl(fd, F_GETFL);
    const bool toggled = flags >= 0 && !(flags & O_NONBLOCK) && fcntl(fd, F_SETFL, flags | O_NONBLOCK) == 0;
    size_t done = 0;
    while (done < out.size()) {
      const ssize_t n = ::write(fd, out.data() + done, out.size() - done);
      if (n > 0) {
        done += static_cast<size_t>(n);
      } else if (n < 0 && errno == EINTR) {
        continue;
      } else if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
        pollfd p{fd, POLLOUT, 0};
        if (stalled || ::poll(&p, 1, kWriteStallMs) <= 0) break;  // drop the rest, try again next time
      } else {
        fd_ok = false;  // the sysop's terminal is gone; the model carries on
        break;
      }
    }
    stalled = done < out.size();
    if (toggled) fcntl(fd, F_SETFL, flags);
    out.clear();
  }

  int fd;
  Charset charset;
  bool fd_ok = true;
  bool stalled = false;
  VTerm* vt;
  VTermScreen* screen = nullptr;
  VTermState* state;
  std::string held;  // for the model, not yet handed to it
  int column = -1;   // the model's cursor column, or a bound on it; -1 unknown
  enum { kText, kEsc, kCsi } parse = kText;
  std::string seq;
  std::string out;
};

TerminalScreen::TerminalScreen(int fd, Charset charset)
    : impl_(std::make_unique<Impl>(fd, charset)) {}

TerminalScreen::~TerminalScreen() = default;

void TerminalScreen::Write(std::string_view bytes) {
  for (char c : bytes) impl_->Feed(static_cast<unsigned char>(c));
  impl_->Settle();
  impl_->Flush();
}

void TerminalScreen::WriteGlyphs(std::string_view bytes) {
  for (char c : bytes) impl_->Glyph(static_cast<unsigned char>(c));
  impl_->Settle();
  impl_->Flush();
}

void TerminalScreen::ResetAttributes() {
  impl_->Settle();
  VTermValue v{};
  bool plain = true;
  for (VTermAttr attr : {VTERM_ATTR_BOLD, VTERM_ATTR_ITALIC, VTERM_ATTR_BLINK, VTERM_ATTR_REVERSE}) {
    vterm_state_get_penattr(impl_->state, attr, &v);
    plain = plain && !v.boolean;
  }
  vterm_state_get_penattr(impl_->state, VTERM_ATTR_UNDERLINE, &v);
  plain = plain && v.number == 0;
  vterm_state_get_penattr(impl_->state, VTERM_ATTR_FOREGROUND, &v);
  plain = plain && VTERM_COLOR_IS_DEFAULT_FG(&v.color);
  vterm_state_get_penattr(impl_->state, VTERM_ATTR_BACKGROUND, &v);
  plain = plain && VTERM_COLOR_IS_DEFAULT_BG(&v.color);
  if (!plain) Write("\x1b[0m");
}

void TerminalScreen::CursorPosition(int& row, int& col) {
  impl_->Settle();
  VTermPos pos;
  vterm_state_get_cursorpos(impl_->state, &pos);
  row = pos.row + 1;
  col = pos.col + 1;
}

unsigned char TerminalScreen::CellAt(int row, int col) const {
  impl_->Settle();
  if (impl_->screen == nullptr || row < 1 || row > kRows || col < 1 || col > kCols) return ' ';
  VTermScreenCell cell;
  if (!vterm_screen_get_cell(impl_->screen, VTermPos{row - 1, col - 1}, &cell)) return ' ';
  if (cell.chars[0] == 0) return ' ';
  const int b = UnicodeToCp437(cell.chars[0]);
  return b < 0 ? '?' : static_cast<unsigned char>(b);
}

}  // namespace tapdek
