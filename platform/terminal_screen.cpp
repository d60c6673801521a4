#include "platform/terminal_screen.h"

#include <errno.h>
#include <fcntl.h>
#include <poll.h>
#include <unistd.h>
#include <vterm.h>

#include <algorithm>
#include <array>
#include <string>
#include <utility>
#include <vector>

namespace tapdek {
namespace {

constexpr int kRows = 25;
constexpr int kCols = 80;
// A CSI longer than this is not one the door writes; it is shown as text.
constexpr size_t kMaxSequence = 32;
// How long a full terminal (a stuck sysop window) may hold up the door.
constexpr int kWriteStallMs = 1000;

// Code page 437 as the PC showed it; 0 and 255 are drawn as a blank.
constexpr std::array<char32_t, 256> kCp437 = {
    U' ',    U'\u263A', U'\u263B', U'\u2665', U'\u2666', U'\u2663', U'\u2660', U'\u2022',
    U'\u25D8', U'\u25CB', U'\u25D9', U'\u2642', U'\u2640', U'\u266A', U'\u266B', U'\u263C',
    U'\u25BA', U'\u25C4', U'\u2195', U'\u203C', U'\u00B6', U'\u00A7', U'\u25AC', U'\u21A8',
    U'\u2191', U'\u2193', U'\u2192', U'\u2190', U'\u221F', U'\u2194', U'\u25B2', U'\u25BC',
    U' ', U'!', U'"', U'#', U'$', U'%', U'&', U'\'', U'(', U')', U'*', U'+', U',', U'-', U'.', U'/',
    U'0', U'1', U'2', U'3', U'4', U'5', U'6', U'7', U'8', U'9', U':', U';', U'<', U'=', U'>', U'?',
    U'@', U'A', U'B', U'C', U'D', U'E', U'F', U'G', U'H', U'I', U'J', U'K', U'L', U'M', U'N', U'O',
    U'P', U'Q', U'R', U'S', U'T', U'U', U'V', U'W', U'X', U'Y', U'Z', U'[', U'\\', U']', U'^', U'_',
    U'`', U'a', U'b', U'c', U'd', U'e', U'f', U'g', U'h', U'i', U'j', U'k', U'l', U'm', U'n', U'o',
    U'p', U'q', U'r', U's', U't', U'u', U'v', U'w', U'x', U'y', U'z', U'{', U'|', U'}', U'~',
    U'\u2302',
    U'\u00C7', U'\u00FC', U'\u00E9', U'\u00E2', U'\u00E4', U'\u00E0', U'\u00E5', U'\u00E7',
    U'\u00EA', U'\u00EB', U'\u00E8', U'\u00EF', U'\u00EE', U'\u00EC', U'\u00C4', U'\u00C5',
    U'\u00C9', U'\u00E6', U'\u00C6', U'\u00F4', U'\u00F6', U'\u00F2', U'\u00FB', U'\u00F9',
    U'\u00FF', U'\u00D6', U'\u00DC', U'\u00A2', U'\u00A3', U'\u00A5', U'\u20A7', U'\u0192',
    U'\u00E1', U'\u00ED', U'\u00F3', U'\u00FA', U'\u00F1', U'\u00D1', U'\u00AA', U'\u00BA',
    U'\u00BF', U'\u2310', U'\u00AC', U'\u00BD', U'\u00BC', U'\u00A1', U'\u00AB', U'\u00BB',
    U'\u2591', U'\u2592', U'\u2593', U'\u2502', U'\u2524', U'\u2561', U'\u2562', U'\u2556',
    U'\u2555', U'\u2563', U'\u2551', U'\u2557', U'\u255D', U'\u255C', U'\u255B', U'\u2510',
    U'\u2514', U'\u2534', U'\u252C', U'\u251C', U'\u2500', U'\u253C', U'\u255E', U'\u255F',
    U'\u255A', U'\u2554', U'\u2569', U'\u2566', U'\u2560', U'\u2550', U'\u256C', U'\u2567',
    U'\u2568', U'\u2564', U'\u2565', U'\u2559', U'\u2558', U'\u2552', U'\u2553', U'\u256B',
    U'\u256A', U'\u2518', U'\u250C', U'\u2588', U'\u2584', U'\u258C', U'\u2590', U'\u2580',
    U'\u03B1', U'\u00DF', U'\u0393', U'\u03C0', U'\u03A3', U'\u03C3', U'\u00B5', U'\u03C4',
    U'\u03A6', U'\u0398', U'\u03A9', U'\u03B4', U'\u221E', U'\u03C6', U'\u03B5', U'\u2229',
    U'\u2261', U'\u00B1', U'\u2265', U'\u2264', U'\u2320', U'\u2321', U'\u00F7', U'\u2248',
    U'\u00B0', U'\u2219', U'\u00B7', U'\u221A', U'\u207F', U'\u00B2', U'\u25A0', U' ',
};

std::string EncodeUtf8(char32_t cp) {
  std::string s;
  if (cp < 0x80) {
    s += static_cast<char>(cp);
  } else if (cp < 0x800) {
    s += static_cast<char>(0xC0 | (cp >> 6));
    s += static_cast<char>(0x80 | (cp & 0x3F));
  } else {
    s += static_cast<char>(0xE0 | (cp >> 12));
    s += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    s += static_cast<char>(0x80 | (cp & 0x3F));
  }
  return s;
}

const std::array<std::string, 256>& Utf8Table() {
  static const std::array<std::string, 256> table = [] {
    std::array<std::string, 256> t;
    for (int b = 0; b < 256; ++b) t[b] = EncodeUtf8(kCp437[b]);
    return t;
  }();
  return table;
}

// Sorted (code point, byte) pairs for the way back; the blank is 32.
const std::vector<std::pair<char32_t, unsigned char>>& ReverseTable() {
  static const std::vector<std::pair<char32_t, unsigned char>> table = [] {
    std::vector<std::pair<char32_t, unsigned char>> t;
    for (int b = 1; b < 255; ++b) t.emplace_back(kCp437[b], static_cast<unsigned char>(b));
    t.emplace_back(U'\u00A0', 255);
    std::sort(t.begin(), t.end());
    return t;
  }();
  return table;
}

bool Acts(unsigned char b) { return b == 7 || b == 8 || b == 9 || b == 10 || b == 13; }

}  // namespace

std::string_view Cp437ToUtf8(unsigned char byte) { return Utf8Table()[byte]; }

int UnicodeToCp437(char32_t cp) {
  const auto& t = ReverseTable();
  auto it = std::lower_bound(t.begin(), t.end(), std::make_pair(cp, static_cast<unsigned char>(0)));
  return it != t.end() && it->first == cp ? it->second : -1;
}

struct TerminalScreen::Impl {
  Impl(int fd_in, Charset cs) : fd(fd_in), charset(cs) {
    vt = vterm_new(kRows, kCols);
    vterm_set_utf8(vt, 1);
    // The model's answers (to a status request, say) go nowhere.
    vterm_output_set_callback(vt, [](const char*, size_t, void*) {}, nullptr);
    screen = vterm_obtain_screen(vt);
    vterm_screen_reset(screen, 1);
    state = vterm_obtain_state(vt);
  }
  ~Impl() { vterm_free(vt); }

  void Model(std::string_view bytes) { vterm_input_write(vt, bytes.data(), bytes.size()); }

  // Same bytes to the terminal and the model.
  void Both(std::string_view bytes) {
    out.append(bytes);
    Model(bytes);
  }

  int Column() const {
    VTermPos pos;
    vterm_state_get_cursorpos(state, &pos);
    return pos.col;
  }

  void Glyph(unsigned char b) {
    // The DOS console wraps as soon as column 80 is written (and scrolls at
    // the bottom); terminals defer the wrap to the next character and may be
    // wider than 80. An explicit CR LF makes the terminal, the model and the
    // cursor the door reads back agree with DOS.
    const bool last_column = Column() == kCols - 1;
    const std::string_view utf8 = Cp437ToUtf8(b);
    Model(utf8);
    if (charset == Charset::kUtf8) {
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
  VTermScreen* screen;
  VTermState* state;
  enum { kText, kEsc, kCsi } parse = kText;
  std::string seq;
  std::string out;
};

TerminalScreen::TerminalScreen(int fd, Charset charset)
    : impl_(std::make_unique<Impl>(fd, charset)) {}

TerminalScreen::~TerminalScreen() = default;

void TerminalScreen::Write(std::string_view bytes) {
  for (char c : bytes) impl_->Feed(static_cast<unsigned char>(c));
  impl_->Flush();
}

void TerminalScreen::WriteGlyphs(std::string_view bytes) {
  for (char c : bytes) impl_->Glyph(static_cast<unsigned char>(c));
  impl_->Flush();
}

void TerminalScreen::CursorPosition(int& row, int& col) {
  VTermPos pos;
  vterm_state_get_cursorpos(impl_->state, &pos);
  row = pos.row + 1;
  col = pos.col + 1;
}

unsigned char TerminalScreen::CellAt(int row, int col) const {
  if (row < 1 || row > kRows || col < 1 || col > kCols) return ' ';
  VTermScreenCell cell;
  if (!vterm_screen_get_cell(impl_->screen, VTermPos{row - 1, col - 1}, &cell)) return ' ';
  if (cell.chars[0] == 0) return ' ';
  const int b = UnicodeToCp437(cell.chars[0]);
  return b < 0 ? '?' : static_cast<unsigned char>(b);
}

}  // namespace tapdek
