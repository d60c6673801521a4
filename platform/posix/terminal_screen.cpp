#include "platform/posix/terminal_screen.h"

#include <errno.h>
#include <fcntl.h>
#include <poll.h>
#include <unistd.h>
#include <vterm.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "platform/posix/signals.h"
#include "platform/pure/cp437.h"

namespace tapdek {
namespace {

constexpr int kRows = 25;
constexpr int kCols = 80;
// A CSI longer than this is not one the door writes; it is shown as text.
constexpr size_t kMaxSequence = 32;
// How long a full terminal (a stuck sysop window) may hold up the door.
constexpr int kWriteStallMs = 1000;
// Output queued past this is offered to the terminal without waiting for
// Flush, and again each time kOfferStep more is queued: what the terminal
// does not take at once stays queued, so that the door goes on while the
// terminal reads. A pseudo-terminal holds some 12 KiB: offered more often,
// it is kept full.
constexpr size_t kOutputQueue = 16384;
constexpr size_t kOfferStep = 4096;
// The terminal may fall this far behind before the door waits for it.
constexpr size_t kOutputBehind = 256 * 1024;

bool Acts(unsigned char b) { return b == 7 || b == 8 || b == 9 || b == 10 || b == 13; }

// A cell as the model holds it: the code page 437 byte its glyph reads back
// as ('?' for none), 0 for an erased one.
unsigned char CellByte(char32_t code_point) {
  if (code_point == 0) return 0;
  const int b = UnicodeToCp437(code_point);
  return b < 0 ? '?' : static_cast<unsigned char>(b);
}

// The cell each byte written as a glyph leaves, as if the model drew it.
const std::array<unsigned char, 256>& GlyphCells() {
  static const std::array<unsigned char, 256> table = [] {
    std::array<unsigned char, 256> t{};
    for (int b = 0; b < 256; ++b) {
      const std::string_view u = Cp437ToUtf8(static_cast<unsigned char>(b));
      const auto c = [&](size_t i) { return static_cast<char32_t>(static_cast<unsigned char>(u[i])); };
      char32_t cp = 0;
      if (u.size() == 1) cp = c(0);
      else if (u.size() == 2) cp = (c(0) & 0x1F) << 6 | (c(1) & 0x3F);
      else if (u.size() == 3) cp = (c(0) & 0x0F) << 12 | (c(1) & 0x3F) << 6 | (c(2) & 0x3F);
      else if (u.size() == 4) cp = (c(0) & 0x07) << 18 | (c(1) & 0x3F) << 12 | (c(2) & 0x3F) << 6 | (c(3) & 0x3F);
      t[b] = CellByte(cp);
    }
    return t;
  }();
  return table;
}

// A CSI after which a glyph lands where the cursor is and moves it one
// column on: colours, moves, erases and the ANSI.SYS modes. Any other (a
// scroll region, insert mode, no wrap) leaves glyphs to the model for good.
bool KeepsGlyphsPlain(std::string_view csi) {
  const char final = csi.back();
  std::string_view params = csi.substr(2, csi.size() - 3);
  if (!params.empty() && params.front() == '=' && (final == 'h' || final == 'l')) return true;
  for (char c : params)
    if (c != ';' && (c < '0' || c > '9')) return false;
  return std::string_view("mHfABCDGJK").find(final) != std::string_view::npos;
}

// The pen as far as putting the terminal back needs it: what the model's pen
// would hold after the same colour sequences, kept by the screen itself so
// that a colour a line costs the model nothing.
struct Pen {
  bool bold = false, italic = false, blink = false, reverse = false;
  int underline = 0;     // 1 single, 2 double
  int fg = -1, bg = -1;  // a colour's index, -1 the terminal's own

  bool Plain() const { return !bold && !italic && !blink && !reverse && underline == 0 && fg < 0 && bg < 0; }

  // Applies the parameters of an SGR; false, and the pen as it was, for one
  // whose effect is left to the model (an extended colour, a number past the
  // known ones, too many parameters, anything but digits and ';').
  bool Apply(std::string_view params) {
    Pen next = *this;
    int value = 0, count = 0;
    for (size_t i = 0; i <= params.size(); ++i) {
      if (i < params.size() && params[i] != ';') {
        if (params[i] < '0' || params[i] > '9') return false;
        value = value * 10 + (params[i] - '0');
        if (value > 107) return false;
        continue;
      }
      if (++count > 16) return false;
      if (!next.Set(value)) return false;
      value = 0;
    }
    *this = next;
    return true;
  }

  bool Set(int p) {
    switch (p) {
      case 0: *this = Pen{}; return true;
      case 1: bold = true; return true;
      case 3: italic = true; return true;
      case 4: underline = 1; return true;
      case 5: blink = true; return true;
      case 7: reverse = true; return true;
      case 21: underline = 2; return true;
      case 22: bold = false; return true;
      case 23: italic = false; return true;
      case 24: underline = 0; return true;
      case 25: blink = false; return true;
      case 27: reverse = false; return true;
      case 38: case 48: return false;  // their colour takes the parameters after them
      case 39: fg = -1; return true;
      case 49: bg = -1; return true;
      default:
        if (p >= 30 && p <= 37) fg = p - 30;
        else if (p >= 90 && p <= 97) fg = p - 90 + 8;
        else if (p >= 40 && p <= 47) bg = p - 40;
        else if (p >= 100 && p <= 107) bg = p - 100 + 8;
        return true;  // the rest (faint, strike, fonts...) touch none of the above
    }
  }

  // The SGR that gives a model's fresh pen this one.
  std::string Sequence() const {
    std::string sgr = "\x1b[0";
    const auto add = [&](int p) { sgr += ';' + std::to_string(p); };
    if (bold) add(1);
    if (italic) add(3);
    if (underline != 0) add(underline == 1 ? 4 : 21);
    if (blink) add(5);
    if (reverse) add(7);
    if (fg >= 0) add(fg < 8 ? 30 + fg : 90 + fg - 8);
    if (bg >= 0) add(bg < 8 ? 40 + bg : 100 + bg - 8);
    return sgr + 'm';
  }
};

}  // namespace

struct TerminalScreen::Impl {
  Impl(int fd_in, Charset cs) : fd(fd_in), charset(cs) {
    tracking = fd < 0;
    if (fd >= 0) NewModel();
    // With no terminal only the cursor is read back: the door's own moves
    // are followed by hand (below), and the model is made only for a
    // sequence that is not one of them.
  }
  ~Impl() {
    if (vt != nullptr) vterm_free(vt);
  }

  void NewModel() {
    known = false;
    vt = vterm_new(kRows, kCols);
    vterm_set_utf8(vt, 1);
    // The model's answers (to a status request, say) go nowhere.
    vterm_output_set_callback(vt, [](const char*, size_t, void*) {}, nullptr);
    state = vterm_obtain_state(vt);
    if (fd >= 0) {
      static const VTermStateCallbacks kCallbacks = [] {
        VTermStateCallbacks c{};
        c.putglyph = [](VTermGlyphInfo* info, VTermPos pos, void* self) {
          static_cast<Impl*>(self)->PutGlyph(info, pos);
          return 1;
        };
        c.scrollrect = [](VTermRect rect, int down, int right, void* self) {
          static_cast<Impl*>(self)->ScrollRect(rect, down, right);
          return 1;
        };
        c.erase = [](VTermRect rect, int, void* self) {
          static_cast<Impl*>(self)->Erase(rect);
          return 1;
        };
        return c;
      }();
      vterm_state_set_callbacks(state, &kCallbacks, this);
    }
    vterm_state_reset(state, 1);
  }

  // --- The model's cells: the state layer parses and moves the cursor, and
  // tells what it draws. Rows are a ring, so that the screen's scroll at
  // every line's end moves no cells. ---

  unsigned char* Row(int r) { return &cells[static_cast<size_t>((top + r) % kRows) * kCols]; }

  void PutGlyph(const VTermGlyphInfo* info, VTermPos pos) {
    if (pos.row < 0 || pos.row >= kRows || pos.col < 0 || pos.col >= kCols) return;
    unsigned char* r = Row(pos.row);
    r[pos.col] = CellByte(info->chars[0]);
    for (int i = 1; i < info->width && pos.col + i < kCols; ++i) r[pos.col + i] = 0;
  }

  void Erase(VTermRect rect) {
    for (int r = std::max(rect.start_row, 0); r < std::min(rect.end_row, kRows); ++r) {
      unsigned char* row_cells = Row(r);
      std::fill(row_cells + std::clamp(rect.start_col, 0, kCols), row_cells + std::clamp(rect.end_col, 0, kCols), 0);
    }
  }

  // Content in `rect` moves up by `down` rows and left by `right` columns
  // (back for negative ones); what is left behind is erased.
  void ScrollRect(VTermRect rect, int down, int right) {
    rect.start_row = std::max(rect.start_row, 0), rect.end_row = std::min(rect.end_row, kRows);
    rect.start_col = std::max(rect.start_col, 0), rect.end_col = std::min(rect.end_col, kCols);
    const int height = rect.end_row - rect.start_row, width = rect.end_col - rect.start_col;
    if (height <= 0 || width <= 0) return;
    if (std::abs(down) >= height || std::abs(right) >= width) return Erase(rect);
    if (right == 0 && height == kRows && width == kCols) {
      top = ((top + down) % kRows + kRows) % kRows;  // the whole screen: the ring alone
    } else if (right == 0 && width == kCols) {
      // Whole rows: turn the ring and put back the rows outside the region.
      std::array<unsigned char, kRows * kCols> kept;
      for (int r = 0; r < kRows; ++r)
        if (r < rect.start_row || r >= rect.end_row) std::copy_n(Row(r), kCols, &kept[r * kCols]);
      top = ((top + down) % kRows + kRows) % kRows;
      for (int r = 0; r < kRows; ++r)
        if (r < rect.start_row || r >= rect.end_row) std::copy_n(&kept[r * kCols], kCols, Row(r));
    } else {
      std::array<unsigned char, kRows * kCols> old;
      for (int r = 0; r < kRows; ++r) std::copy_n(Row(r), kCols, &old[r * kCols]);
      for (int r = rect.start_row; r < rect.end_row; ++r)
        for (int c = rect.start_col; c < rect.end_col; ++c) {
          const int from_r = r + down, from_c = c + right;
          if (from_r >= rect.start_row && from_r < rect.end_row && from_c >= rect.start_col && from_c < rect.end_col)
            Row(r)[c] = old[from_r * kCols + from_c];
        }
    }
    VTermRect gone = rect;
    if (down > 0) gone.start_row = rect.end_row - down;
    if (down < 0) gone.end_row = rect.start_row - down;
    if (down != 0) Erase(gone);
    gone = rect;
    if (right > 0) gone.start_col = rect.end_col - right;
    if (right < 0) gone.end_col = rect.start_col - right;
    if (right != 0) Erase(gone);
  }

  // The model's cursor is behind the glyphs, CRs and LFs drawn past it
  // (Glyphs, Controls): it is put where they left it before the model takes
  // anything else, unless that is a CR on the row it is on already.
  void Hold(std::string_view bytes) {
    if (behind) {
      behind = false;
      if (glyph_row == model_row) {
        if (bytes.empty() || bytes.front() != '\r') held += "\x1b[" + std::to_string(glyph_col + 1) + "G";
      } else {
        held += "\x1b[" + std::to_string(glyph_row + 1) + ";" + std::to_string(glyph_col + 1) + "H";
      }
    }
    // A colour leaves the cursor where it is; anything else may move it.
    const bool colour = bytes.size() >= 3 && bytes.back() == 'm' && bytes[0] == '\x1b' && KeepsGlyphsPlain(bytes);
    known = known && colour;
    held.append(bytes);
  }

  // --- The cursor followed by hand, as the model moves it, for a screen
  // with no terminal: the moves the door itself writes. ---

  // Applies one CSI of the door's (digits and ';' only); false for any other.
  bool TrackCsi(std::string_view csi) {
    const char final = csi.back();
    std::string_view params = csi.substr(2, csi.size() - 3);
    if (!params.empty() && params.front() == '=' && (final == 'h' || final == 'l')) return true;  // ANSI.SYS modes
    int value[2] = {0, 0};
    int count = 0;  // separators seen
    for (char c : params) {
      if (c == ';') {
        ++count;
      } else if (c < '0' || c > '9') {
        return false;
      } else if (count < 2) {
        value[count] = value[count] > 999 ? value[count] : value[count] * 10 + (c - '0');
      }
    }
    const int n = value[0] == 0 ? 1 : value[0];
    switch (final) {
      case 'H':
      case 'f':
        if (count > 1) return false;
        row = std::min(n, kRows) - 1;
        col = std::min(value[1] == 0 ? 1 : value[1], kCols) - 1;
        return true;
      case 'A':
        if (count > 0) return false;
        row = std::max(row - n, 0);
        return true;
      case 'B':
        if (count > 0) return false;
        row = std::min(row + n, kRows - 1);
        return true;
      case 'C':
        if (count > 0) return false;
        col = std::min(col + n, kCols - 1);
        return true;
      case 'D':
        if (count > 0) return false;
        col = std::max(col - n, 0);
        return true;
      case 'J':
      case 'K':
      case 'm':
        return true;  // erases and colours leave the cursor where it is
      default:
        return false;
    }
  }

  // Follows what goes to the model; hands the rest of `bytes` to a model
  // made for them at the first byte that is not one of the door's moves.
  void Track(std::string_view bytes) {
    for (size_t i = 0; i < bytes.size(); ++i) {
      const char c = bytes[i];
      size_t used = 1;
      bool known = true;
      if (c == '\r') {
        col = 0;
      } else if (c == '\n') {
        row = std::min(row + 1, kRows - 1);  // the bottom line scrolls
      } else if (c == '\b') {
        col = std::max(col - 1, 0);
      } else if (c == '\t') {
        col = std::min((col / 8 + 1) * 8, kCols - 1);
      } else if (c == '\a') {
      } else if (c == '\x1b' && i + 1 < bytes.size() && bytes[i + 1] == '7') {
        saved_row = row, saved_col = col, saved = true, used = 2;
      } else if (c == '\x1b' && i + 1 < bytes.size() && bytes[i + 1] == '8' && saved) {
        row = saved_row, col = saved_col, used = 2;
      } else if (c == '\x1b' && i + 1 < bytes.size() && bytes[i + 1] == '[') {
        size_t end = i + 2;
        while (end < bytes.size() && !(bytes[end] >= 0x40 && bytes[end] <= 0x7E)) ++end;
        known = end < bytes.size() && TrackCsi(bytes.substr(i, end - i + 1));
        used = end - i + 1;
      } else {
        known = false;
      }
      if (!known) {
        LeaveTracking();
        held.append(bytes.substr(i));
        return;
      }
      i += used - 1;
    }
  }

  void LeaveTracking() {
    tracking = false;
    NewModel();
    std::string where;
    if (saved) where = "\x1b[" + std::to_string(saved_row + 1) + ";" + std::to_string(saved_col + 1) + "H\x1b" "7";
    where += "\x1b[" + std::to_string(row + 1) + ";" + std::to_string(col + 1) + "H";
    vterm_input_write(vt, where.data(), where.size());
  }

  // `n` glyphs at once, as Glyph moves the tracked cursor for each: a glyph
  // in the last column wraps, and the bottom row stays the bottom row.
  void TrackGlyphs(size_t n) {
    const size_t ahead = static_cast<size_t>(col) + n;
    col = static_cast<int>(ahead % kCols);
    row = static_cast<int>(std::min<size_t>(row + ahead / kCols, kRows - 1));
  }

  bool tracking = false;  // set for a screen with no terminal
  int row = 0, col = 0;
  int saved_row = 0, saved_col = 0;
  bool saved = false;

  // The model takes its input in runs, not a glyph at a time (a call's scene
  // is some 2000 glyphs): what is held is handed to it before it is read and
  // at the end of every write.
  void Model(std::string_view bytes) {
    if (tracking) return Track(bytes);
    Hold(bytes);
    column = -1;
  }
  void Settle() {
    if (behind) Hold({});
    if (tracking) return;
    if (!held.empty()) {
      vterm_input_write(vt, held.data(), held.size());
      held.clear();
      known = false;
    }
    if (!known) {
      VTermPos pos;
      vterm_state_get_cursorpos(state, &pos);
      glyph_row = pos.row, glyph_col = pos.col, known = true;
    }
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
    if (tracking) return col;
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
    if (tracking) {  // nothing to show it on: the cursor alone, wrapping as DOS did
      col = last_column ? 0 : at + 1;
      if (last_column) row = std::min(row + 1, kRows - 1);
      return;
    }
    const std::string_view utf8 = Cp437ToUtf8(b);
    Hold(utf8);
    column = at + 1;
    if (fd < 0) {
      // nothing to translate for
    } else if (charset == Charset::kUtf8) {
      out.append(utf8);
    } else {
      const bool control = b < 32 || b == 127 || b == 255;
      out += control ? ' ' : static_cast<char>(b);
    }
    if (last_column) Controls("\r\n");
  }

  // A run of glyphs: those short of the last column go straight into the
  // cells, past the model, whose cursor is put after them when it is next
  // fed (Hold); the last column's glyph, and any while a CSI other than the
  // door's plain ones is in force, take the model's way.
  void Glyphs(std::string_view run, bool ascii) {
    const std::array<unsigned char, 256>& glyph_cells = GlyphCells();
    size_t i = 0;
    while (i < run.size()) {
      if (!plain_glyphs || tracking) {
        Glyph(static_cast<unsigned char>(run[i++]));
        continue;
      }
      if (!known) Settle();
      column = glyph_col;
      const size_t room = column < kCols - 1 ? static_cast<size_t>(kCols - 1 - column) : 0;
      const size_t n = std::min(room, run.size() - i);
      if (n == 0) {
        Glyph(static_cast<unsigned char>(run[i++]));
        continue;
      }
      unsigned char* cell = Row(glyph_row) + column;
      const auto* bytes = reinterpret_cast<const unsigned char*>(run.data() + i);
      if (ascii) {
        std::copy_n(bytes, n, cell);
      } else {
        for (size_t k = 0; k < n; ++k) cell[k] = glyph_cells[bytes[k]];
      }
      if (fd < 0) {
      } else if (ascii) {
        out.append(run.substr(i, n));
      } else {
        for (size_t k = 0; k < n; ++k) {
          const auto b = static_cast<unsigned char>(run[i + k]);
          if (charset == Charset::kUtf8) {
            out.append(Cp437ToUtf8(b));
          } else {
            const bool control = b < 32 || b == 127 || b == 255;
            out += control ? ' ' : static_cast<char>(b);
          }
        }
      }
      GoBehind();
      glyph_col = column += static_cast<int>(n);
      i += n;
    }
  }

  // The model's cursor stays where it is (known) while the cells move on.
  void GoBehind() {
    if (!behind) model_row = glyph_row;
    behind = true;
  }

  // Controls that act: CR and LF, while nothing has changed where they take
  // the cursor (a scroll region, a newline mode), move the cells' cursor and
  // turn the ring at the bottom as the model would; the rest go to the model.
  void Controls(std::string_view run) {
    if (fd >= 0) out.append(run);
    for (const char c : run) {
      if (!plain_glyphs || tracking || (c != '\r' && c != '\n')) {
        Model(std::string_view(&c, 1));
        continue;
      }
      if (!known) Settle();
      GoBehind();
      if (c == '\r') {
        glyph_col = 0;
      } else if (glyph_row < kRows - 1) {
        ++glyph_row;
      } else {
        top = (top + 1) % kRows;
        Erase(VTermRect{kRows - 1, kRows, 0, kCols});
      }
      column = glyph_col;
    }
  }

  // From here on the model keeps the pen: it is given the screen's own.
  void LeavePen() {
    if (!own_pen) return;
    own_pen = false;
    if (!pen.Plain()) Hold(pen.Sequence());
  }

  void Sequence(std::string_view csi) {
    if (!tracking && own_pen && csi.back() == 'm') {
      if (pen.Apply(csi.substr(2, csi.size() - 3))) {
        if (fd >= 0) out.append(csi);
        return;
      }
      LeavePen();
    }
    if (!KeepsGlyphsPlain(csi)) {
      if (!tracking) LeavePen();
      plain_glyphs = false;
    }
    if (csi == "\x1b[2J") {
      Both("\x1b[2J\x1b[H");  // DOS homes the cursor on a clear; terminals do not
    } else if (csi == "\x1b[s") {
      Both("\x1b" "7");  // the DOS save and restore, in the form every terminal knows
    } else if (csi == "\x1b[u") {
      Both("\x1b" "8");
    } else {
      Both(csi);
    }
  }

  // The length of the CSI that `bytes` starts with, as Feed would take it
  // (at most kMaxSequence bytes before its final one); 0 when it is not one
  // whole within them.
  static size_t WholeCsi(std::string_view bytes) {
    if (bytes.size() < 3 || bytes[0] != '\x1b' || bytes[1] != '[') return 0;
    size_t end = 2;
    while (end < bytes.size() && end < kMaxSequence && bytes[end] >= 0x20 && bytes[end] <= 0x3F) ++end;
    return end < bytes.size() && bytes[end] >= 0x40 && bytes[end] <= 0x7E ? end + 1 : 0;
  }

  void Feed(unsigned char b) {
    for (;;) {
      switch (parse) {
        case kText:
          if (b == 27) {
            parse = kEsc;
            seq.assign(1, '\x1b');
          } else if (Acts(b)) {
            Controls(std::string_view(reinterpret_cast<const char*>(&b), 1));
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
            Sequence(seq);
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

  void Flush() { Send(0, true); }

  // After a write: what is queued is offered to the terminal now and then,
  // and waited for only once the terminal is far behind.
  void Offer() {
    if (out.size() < offer_at) return;
    if (out.size() - sent >= kOutputBehind) {
      Send(kOutputBehind / 2, true);
    } else if (out.size() - sent >= kOutputQueue) {
      Send(0, false);
    }
    offer_at = out.size() + kOfferStep;
  }

  // Writes what is queued until no more than `keep` bytes are left, waiting
  // for the terminal when `wait`, else taking only what it takes at once.
  void Send(size_t keep, bool wait) {
    if (fd < 0 || !fd_ok || out.size() - sent <= keep) {
      if (fd < 0 || !fd_ok) Drop();
      return;
    }
    // The terminal is the door's to wait on only so long: a sysop's window
    // that stops reading (Scroll Lock, a dead session) must not hold up the
    // caller, so writes never block, and a terminal that stalled once is not
    // waited for again until it takes all that is queued.
    const int flags = fcntl(fd, F_GETFL);
    const bool toggled = flags >= 0 && !(flags & O_NONBLOCK) && fcntl(fd, F_SETFL, flags | O_NONBLOCK) == 0;
    bool dropped = false;
    while (out.size() - sent > keep) {
      const ssize_t n = ::write(fd, out.data() + sent, out.size() - sent);
      if (n > 0) {
        sent += static_cast<size_t>(n);
      } else if (n < 0 && errno == EINTR) {
        continue;
      } else if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
        if (!wait) break;
        // A signal (a hang-up, a request to end) ends the wait as a stall
        // does; the door's next wait takes it.
        const int signal_fd = SignalFd();
        pollfd p[2] = {{fd, POLLOUT, 0}, {signal_fd, POLLIN, 0}};
        if (stalled || ::poll(p, signal_fd >= 0 ? 2 : 1, kWriteStallMs) <= 0 || p[0].revents == 0) {
          dropped = true;  // drop the rest, try again next time
          break;
        }
      } else {
        fd_ok = false;  // the sysop's terminal is gone; the model carries on
        dropped = true;
        break;
      }
    }
    if (toggled) fcntl(fd, F_SETFL, flags);
    if (dropped) {
      stalled = true;
      Drop();
    } else if (sent == out.size()) {
      stalled = false;
      Drop();
    } else if (sent >= kOutputQueue && sent * 2 >= out.size()) {
      out.erase(0, sent);  // what went out goes, at most as often as as much is queued
      offer_at -= std::min(offer_at, sent);
      sent = 0;
    }
  }

  void Drop() {
    out.clear();
    sent = 0;
    offer_at = 0;
  }

  int fd;
  Charset charset;
  bool fd_ok = true;
  bool stalled = false;
  VTerm* vt = nullptr;
  VTermState* state = nullptr;
  std::array<unsigned char, kRows * kCols> cells{};
  int top = 0;                // the ring's first row
  bool plain_glyphs = true;   // no CSI yet that changes where a glyph lands
  // The pen is the screen's own (the model's stays at its first) until a
  // colour or sequence that it leaves to the model.
  bool own_pen = true;
  Pen pen;
  // The cursor once what is held is fed, when `known`: past the glyphs drawn
  // past the model when `behind`.
  bool known = false;
  bool behind = false;
  int glyph_row = 0, glyph_col = 0;
  int model_row = 0;  // where the model's cursor is, when `behind`
  std::string held;  // for the model, not yet handed to it
  int column = -1;   // the model's cursor column, or a bound on it; -1 unknown
  enum { kText, kEsc, kCsi } parse = kText;
  std::string seq;
  std::string out;    // for the terminal: what is before `sent` has gone
  size_t sent = 0;
  size_t offer_at = 0;  // the size of `out` at which it is next offered
};

TerminalScreen::TerminalScreen(int fd, Charset charset)
    : impl_(std::make_unique<Impl>(fd, charset)) {}

TerminalScreen::~TerminalScreen() { impl_->Flush(); }

void TerminalScreen::Flush() { impl_->Flush(); }

bool TerminalScreen::Shown() const { return impl_->fd >= 0; }

void TerminalScreen::Write(std::string_view bytes) {
  Impl& s = *impl_;
  size_t i = 0;
  // Headless, a run of glyphs only moves the cursor: in one step, not a byte
  // at a time (the status line alone is hundreds of blanks a call), and a
  // whole sequence is followed without being gathered byte by byte. Until a
  // model is made, which is for good.
  while (s.tracking && i < bytes.size()) {
    size_t end = i;
    size_t csi = 0;
    if (s.parse == Impl::kText) {
      while (end < bytes.size() && bytes[end] != '\x1b' && !Acts(static_cast<unsigned char>(bytes[end]))) ++end;
      if (end == i) csi = Impl::WholeCsi(bytes.substr(i));
    }
    if (end > i) {
      s.TrackGlyphs(end - i);
      i = end;
    } else if (csi > 0) {
      s.Sequence(bytes.substr(i, csi));
      i += csi;
    } else {
      s.Feed(static_cast<unsigned char>(bytes[i++]));
    }
  }
  while (i < bytes.size()) {
    if (s.parse != Impl::kText) {
      s.Feed(static_cast<unsigned char>(bytes[i++]));
      continue;
    }
    size_t end = i;
    bool ascii = true;  // printable ASCII, shown as it is in either character set
    for (; end < bytes.size(); ++end) {
      // Eight bytes at a time while all are printable ASCII (the bulk of
      // any text): a byte past 126, or under 32, sets its top bit here.
      uint64_t w;
      while (bytes.size() - end >= 8 && (std::memcpy(&w, bytes.data() + end, 8),
                                         ((w | (w + 0x0101010101010101) | ((w - 0x2020202020202020) & ~w)) &
                                          0x8080808080808080) == 0))
        end += 8;
      if (end == bytes.size()) break;
      const auto c = static_cast<unsigned char>(bytes[end]);
      if (static_cast<unsigned char>(c - 32) < 95) continue;
      if (c == 27 || Acts(c)) break;
      ascii = false;
    }
    if (end > i) {
      s.Glyphs(bytes.substr(i, end - i), ascii);
      i = end;
      continue;
    }
    while (end < bytes.size() && Acts(static_cast<unsigned char>(bytes[end]))) ++end;
    if (end > i) {
      s.Controls(bytes.substr(i, end - i));
      i = end;
    } else if (const size_t csi = Impl::WholeCsi(bytes.substr(i)); csi > 0) {
      s.Sequence(bytes.substr(i, csi));
      i += csi;
    } else {
      s.Feed(static_cast<unsigned char>(bytes[i++]));
    }
  }
  if (!s.held.empty()) s.Settle();
  s.Offer();
}

void TerminalScreen::WriteGlyphs(std::string_view bytes) {
  if (impl_->tracking) return impl_->TrackGlyphs(bytes.size());  // nothing held, nothing to flush
  impl_->Glyphs(bytes, std::all_of(bytes.begin(), bytes.end(),
                                   [](char c) { return static_cast<unsigned char>(c - 32) < 95; }));
  if (!impl_->held.empty()) impl_->Settle();
  impl_->Offer();
}

void TerminalScreen::ResetAttributes() {
  if (impl_->fd < 0) return;  // no terminal to put back
  impl_->Settle();
  if (impl_->own_pen) {
    if (!impl_->pen.Plain()) Write("\x1b[0m");
    return;
  }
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
  if (impl_->tracking) {
    row = impl_->row + 1;
    col = impl_->col + 1;
    return;
  }
  impl_->Settle();
  VTermPos pos;
  vterm_state_get_cursorpos(impl_->state, &pos);
  row = pos.row + 1;
  col = pos.col + 1;
}

unsigned char TerminalScreen::CellAt(int row, int col) const {
  impl_->Settle();
  if (impl_->fd < 0 || row < 1 || row > kRows || col < 1 || col > kCols) return ' ';
  const unsigned char c = impl_->Row(row - 1)[col - 1];
  return c == 0 ? ' ' : c;
}

}  // namespace tapdek
