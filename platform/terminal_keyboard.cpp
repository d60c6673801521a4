#include "platform/terminal_keyboard.h"

#include <errno.h>
#include <poll.h>
#include <termkey.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <deque>

#include "platform/terminal_screen.h"

namespace tapdek {
namespace {

// The PC's keyboard buffer held 15 keys; keys past this many are dropped,
// as a full buffer dropped them, so the terminal is always read dry.
constexpr size_t kMaxKeys = 256;
constexpr size_t kDecoderBuffer = 4096;

int64_t NowMs() {
  timespec ts;
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return static_cast<int64_t>(ts.tv_sec) * 1000 + ts.tv_nsec / 1000000;
}

std::string Extended(int scan) { return std::string{'\0', static_cast<char>(scan)}; }

// The PC key for a decoded key without Alt, or empty when the PC has none
// the kit knows.
std::string MapKey(const TermKeyKey& key) {
  const int mods = key.modifiers;
  switch (key.type) {
    case TERMKEY_TYPE_UNICODE: {
      const long cp = key.code.codepoint;
      if (mods & TERMKEY_KEYMOD_CTRL) {
        if (cp >= 0x40 && cp <= 0x7F && (cp & 0x1F) != 0) {
          return std::string(1, static_cast<char>(cp & 0x1F));
        }
        return {};
      }
      if (cp < 0x80) return std::string(1, static_cast<char>(cp));
      const int b = UnicodeToCp437(static_cast<char32_t>(cp));
      return b >= 128 ? std::string(1, static_cast<char>(b)) : std::string();
    }
    case TERMKEY_TYPE_FUNCTION:
      if (mods == 0 && key.code.number >= 1 && key.code.number <= 10) {
        return Extended(scan::kF1 - 1 + key.code.number);
      }
      return {};
    case TERMKEY_TYPE_KEYSYM:
      break;
    default:
      return {};  // mouse, position reports, unknown sequences
  }
  if (mods != 0) return {};  // the PC's shifted and Ctrl forms are keys the kit ignores
  switch (key.code.sym) {
    case TERMKEY_SYM_ENTER: return "\r";
    case TERMKEY_SYM_TAB: return "\t";
    case TERMKEY_SYM_ESCAPE: return "\x1b";
    case TERMKEY_SYM_SPACE: return " ";
    case TERMKEY_SYM_BACKSPACE:
    case TERMKEY_SYM_DEL: return "\b";
    case TERMKEY_SYM_SUSPEND: return "\x1a";  // terminfo's linux entry names Ctrl-Z so
    case TERMKEY_SYM_HOME:
    case TERMKEY_SYM_FIND: return Extended(scan::kHome);  // ESC[1~ on the Linux console
    case TERMKEY_SYM_UP: return Extended(scan::kUp);
    case TERMKEY_SYM_PAGEUP: return Extended(scan::kPgUp);
    case TERMKEY_SYM_LEFT: return Extended(scan::kLeft);
    case TERMKEY_SYM_RIGHT: return Extended(scan::kRight);
    case TERMKEY_SYM_END:
    case TERMKEY_SYM_SELECT: return Extended(scan::kEnd);  // ESC[4~
    case TERMKEY_SYM_DOWN: return Extended(scan::kDown);
    case TERMKEY_SYM_PAGEDOWN: return Extended(scan::kPgDn);
    case TERMKEY_SYM_INSERT: return Extended(scan::kIns);
    case TERMKEY_SYM_DELETE: return Extended(scan::kDel);
    default: return {};
  }
}

}  // namespace

struct TerminalKeyboard::Impl {
  Impl(int fd_in, bool utf8_in) : fd(fd_in), utf8(utf8_in) {
    if (fd < 0) return;
    // An abstract instance: termkey reading the descriptor itself would take
    // the empty read of a raw terminal (VMIN 0) for end of file, and would
    // touch the terminal's modes and input queue, which stay as they are.
    // Always UTF-8: termkey's raw mode takes 128..159 for C1 controls, which on
    // a code page 437 terminal are letters (Ç, ü, é); their bytes are handed
    // over as the UTF-8 of their glyphs instead.
    const char* term = std::getenv("TERM");
    tk = termkey_new_abstract(term ? term : "", TERMKEY_FLAG_NOTERMIOS | TERMKEY_FLAG_UTF8);
    if (tk == nullptr) {
      fd = -1;
      return;
    }
    termkey_set_buffer_size(tk, kDecoderBuffer);
  }
  ~Impl() {
    if (tk != nullptr) termkey_destroy(tk);
  }

  // True when it read bytes, found the terminal gone, or completed a key (a
  // lone ESC whose wait ran out): news that must end a wait.
  bool Absorb() {
    const size_t before = keys.size();
    const bool took = ReadTerminal();
    Decode();  // also once the terminal is gone
    return took || keys.size() > before;
  }

  bool ReadTerminal() {
    if (fd < 0) return false;
    bool took = false;
    char buf[1024];
    for (;;) {
      Decode();
      pollfd p{fd, POLLIN, 0};
      const int r = ::poll(&p, 1, 0);
      if (r < 0 && errno == EINTR) continue;
      if (r <= 0) return took;
      if (!(p.revents & POLLIN)) {
        if (!(p.revents & (POLLHUP | POLLERR | POLLNVAL))) return took;
        fd = -1;  // the terminal is gone
        return true;
      }
      // Code page 437 bytes grow to up to three bytes of UTF-8.
      const size_t room = termkey_get_buffer_remaining(tk) / (utf8 ? 1 : 3);
      if (room == 0) return took;  // cannot happen while Decode empties the buffer
      const ssize_t n = ::read(fd, buf, std::min(room, sizeof buf));
      if (n > 0) {
        Push(std::string_view(buf, static_cast<size_t>(n)));
        took = true;
      } else if (n < 0 && errno == EINTR) {
        continue;
      } else if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
        return took;
      } else {
        fd = -1;  // readable with nothing to read: end of file, or EIO after a hang-up
        return true;
      }
    }
  }

  void Decode() {
    TermKeyKey key;
    for (;;) {
      TermKeyResult r = termkey_getkey(tk, &key);
      if (r == TERMKEY_RES_AGAIN) {
        const int64_t now = NowMs();
        if (pending_since < 0) pending_since = now;
        if (now - pending_since < termkey_get_waittime(tk)) return;
        r = termkey_getkey_force(tk, &key);
      }
      if (r != TERMKEY_RES_KEY) {
        if (r != TERMKEY_RES_AGAIN) pending_since = -1;
        return;
      }
      pending_since = -1;
      if (key.modifiers & TERMKEY_KEYMOD_ALT) {
        // Alt is ESC before the key; DOS had no such key, so both arrive.
        key.modifiers &= ~TERMKEY_KEYMOD_ALT;
        const std::string k = MapKey(key);
        if (!k.empty()) {
          PushKey("\x1b");
          PushKey(k);
        }
      } else {
        const std::string k = MapKey(key);
        if (!k.empty()) PushKey(k);
      }
    }
  }

  void Push(std::string_view bytes) {
    if (utf8) {
      termkey_push_bytes(tk, bytes.data(), bytes.size());
      return;
    }
    std::string text;
    for (char c : bytes) {
      const unsigned char b = static_cast<unsigned char>(c);
      if (b < 0x80) {
        text += c;
      } else {
        text += b == 255 ? std::string_view("\xc2\xa0") : Cp437ToUtf8(b);  // 255 is the no-break space
      }
    }
    termkey_push_bytes(tk, text.data(), text.size());
  }

  void PushKey(const std::string& k) {
    if (keys.size() < kMaxKeys) keys.push_back(k);
  }

  void Refresh() {
    if (tk == nullptr) return;
    Absorb();
    Decode();
  }

  int fd;
  bool utf8;
  TermKey* tk = nullptr;
  std::deque<std::string> keys;
  int64_t pending_since = -1;
};

TerminalKeyboard::TerminalKeyboard(int fd, bool utf8) : impl_(std::make_unique<Impl>(fd, utf8)) {}

TerminalKeyboard::~TerminalKeyboard() = default;

int TerminalKeyboard::PeekKey() {
  impl_->Refresh();
  if (impl_->keys.empty()) return 0;
  const std::string& k = impl_->keys.front();
  return k[0] == '\0' ? -static_cast<unsigned char>(k[1]) : static_cast<unsigned char>(k[0]);
}

std::string TerminalKeyboard::ReadKey() {
  impl_->Refresh();
  if (impl_->keys.empty()) return {};
  std::string k = std::move(impl_->keys.front());
  impl_->keys.pop_front();
  return k;
}

int TerminalKeyboard::fd() const { return impl_->fd; }

bool TerminalKeyboard::Absorb() {
  return impl_->tk != nullptr && impl_->Absorb();
}

int TerminalKeyboard::PendingTimeoutMs() {
  if (impl_->tk == nullptr || impl_->pending_since < 0) return -1;
  const int64_t left = termkey_get_waittime(impl_->tk) - (NowMs() - impl_->pending_since);
  return left < 0 ? 0 : static_cast<int>(left);
}

}  // namespace tapdek
