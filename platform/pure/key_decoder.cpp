#include "platform/pure/key_decoder.h"

#include <algorithm>

#include "platform/pure/cp437.h"
#include "platform/keyboard.h"

// Written here rather than taken from a key-decoding library: the ones
// Debian ships crash on a CSI with an intermediate byte and misread private
// markers, and what a terminal sends unasked must never take the door down.

namespace tapdek {
namespace {

constexpr unsigned char kEscByte = 0x1b;
// Longer than any key or report a terminal sends; past it a sequence is only
// counted until it ends, so a never-ending one costs no memory.
constexpr size_t kMaxBody = 32;
// The X10 mouse report ESC[M is followed by three raw bytes.
constexpr int kMouseBytes = 3;

std::string Extended(int scan) { return std::string{'\0', static_cast<char>(scan)}; }
std::string Byte(unsigned char b) { return std::string(1, static_cast<char>(b)); }

bool IsParameter(unsigned char b) { return b >= 0x30 && b <= 0x3F; }
bool IsIntermediate(unsigned char b) { return b >= 0x20 && b <= 0x2F; }
bool IsFinal(unsigned char b) { return b >= 0x40 && b <= 0x7E; }
bool IsStringIntroducer(unsigned char b) {
  return b == ']' || b == 'P' || b == '_' || b == '^' || b == 'X';  // OSC DCS APC PM SOS
}

// Up to two numeric parameters ("", "5", "1;5"); false for anything else
// (private markers, sub-parameters, more parameters, huge numbers).
// Missing numbers are 0.
bool Parameters(const std::string& body, int& first, int& second) {
  first = second = 0;
  int count = 1, digits = 0;
  int* value = &first;
  for (char c : body) {
    if (c == ';') {
      if (++count > 2) return false;
      value = &second;
      digits = 0;
    } else if (c >= '0' && c <= '9') {
      if (++digits > 5) return false;
      *value = *value * 10 + (c - '0');
    } else {
      return false;
    }
  }
  return true;
}

// The PC has no shifted or Ctrl forms of these keys that the kit knows, so
// a modified key is dropped; modifier 1 means none.
bool Unmodified(int modifier) { return modifier == 0 || modifier == 1; }

std::string CursorKey(unsigned char final) {
  switch (final) {
    case 'A': return Extended(scan::kUp);
    case 'B': return Extended(scan::kDown);
    case 'C': return Extended(scan::kRight);
    case 'D': return Extended(scan::kLeft);
    case 'H': return Extended(scan::kHome);
    case 'F': return Extended(scan::kEnd);
    // ANSI-BBS terminals' End, Insert and paging keys.
    case 'K': return Extended(scan::kEnd);
    case '@': return Extended(scan::kIns);
    case 'V': return Extended(scan::kPgUp);
    case 'U': return Extended(scan::kPgDn);
    case 'P': return Extended(scan::kF1);
    case 'Q': return Extended(scan::kF1 + 1);
    case 'R': return Extended(scan::kF1 + 2);
    case 'S': return Extended(scan::kF1 + 3);
    default: return {};
  }
}

// ESC[n~ as VT220, xterm, rxvt and the Linux console number their keys.
std::string TildeKey(int n) {
  switch (n) {
    case 1: case 7: return Extended(scan::kHome);
    case 2: return Extended(scan::kIns);
    case 3: return Extended(scan::kDel);
    case 4: case 8: return Extended(scan::kEnd);
    case 5: return Extended(scan::kPgUp);
    case 6: return Extended(scan::kPgDn);
    default: break;
  }
  if (n >= 11 && n <= 15) return Extended(scan::kF1 + n - 11);  // F1..F5
  if (n >= 17 && n <= 21) return Extended(scan::kF1 + 5 + n - 17);  // F6..F10
  if (n == 23) return Extended(scan::kF11);
  if (n == 24) return Extended(scan::kF12);
  return {};
}

}  // namespace

std::vector<std::string> KeyDecoder::Feed(std::string_view bytes, int64_t now_ms) {
  std::vector<std::string> keys = Expire(now_ms);
  for (char c : bytes) Step(static_cast<unsigned char>(c), keys);
  if (!bytes.empty()) last_byte_ms_ = now_ms;
  return keys;
}

std::vector<std::string> KeyDecoder::Expire(int64_t now_ms) {
  std::vector<std::string> keys;
  if (state_ != State::kGround && now_ms - last_byte_ms_ >= kSequenceTimeoutMs) Abandon(keys);
  return keys;
}

int KeyDecoder::PendingTimeoutMs(int64_t now_ms) const {
  if (state_ == State::kGround) return -1;
  const int64_t left = kSequenceTimeoutMs - (now_ms - last_byte_ms_);
  return static_cast<int>(std::clamp<int64_t>(left, 0, kSequenceTimeoutMs));
}

void KeyDecoder::Reset() {
  state_ = State::kGround;
  introducer_ = 0;
  body_.clear();
  body_len_ = 0;
  malformed_ = false;
}

void KeyDecoder::Abandon(std::vector<std::string>& keys) {
  if (state_ == State::kEsc) {
    keys.push_back(Byte(kEscByte));
  } else if (introducer_ != 0 && body_len_ == 0 &&
             (state_ == State::kCsi || state_ == State::kSs3 || state_ == State::kString)) {
    keys.push_back(Byte(kEscByte));  // Alt and the introducer's key
    keys.push_back(Byte(introducer_));
  }
  Reset();
}

void KeyDecoder::Collect(unsigned char b) {
  if (body_.size() < kMaxBody) {
    body_ += static_cast<char>(b);
  } else {
    malformed_ = true;
  }
  ++body_len_;
}

void KeyDecoder::Step(unsigned char b, std::vector<std::string>& keys) {
  switch (state_) {
    case State::kGround:
      Ground(b, keys);
      return;
    case State::kEsc:
      if (b == '[' || b == 'O' || IsStringIntroducer(b)) {
        state_ = b == '[' ? State::kCsi : b == 'O' ? State::kSs3 : State::kString;
        introducer_ = b;
        return;
      }
      // Alt and a key: DOS had no Alt prefix, so ESC and the key both arrive.
      keys.push_back(Byte(kEscByte));
      Reset();
      Ground(b, keys);
      return;
    case State::kCsi:
    case State::kSs3:
      if (IsParameter(b) || IsIntermediate(b)) {
        // No key the door knows has an intermediate byte (and a parameter
        // after one is out of order): such a sequence is only read to its end.
        if (IsIntermediate(b)) malformed_ = true;
        Collect(b);
        return;
      }
      if (IsFinal(b)) {
        if (state_ == State::kCsi && body_len_ == 0 && b == '[') {
          state_ = State::kLinuxFunction;  // ESC[[A..E: the Linux console's F1..F5
          return;
        }
        if (state_ == State::kCsi && body_len_ == 0 && b == 'M') {
          state_ = State::kMouse;
          mouse_left_ = kMouseBytes;
          return;
        }
        std::string key = malformed_ ? std::string() : state_ == State::kCsi ? CsiKey(b) : Ss3Key(b);
        if (!key.empty()) keys.push_back(std::move(key));
        Reset();
        return;
      }
      // A control or 8-bit byte cannot be part of the sequence: it ends it
      // and counts on its own (an Enter is never lost to a broken sequence).
      Abandon(keys);
      Ground(b, keys);
      return;
    case State::kLinuxFunction:
      if (IsFinal(b)) {
        if (b >= 'A' && b <= 'E') keys.push_back(Extended(scan::kF1 + (b - 'A')));
        Reset();
        return;
      }
      Reset();
      Ground(b, keys);
      return;
    case State::kMouse:
      if (--mouse_left_ == 0) Reset();
      return;
    case State::kString:
      if (b == 7) {
        Reset();  // BEL ends an OSC as xterm replies
      } else if (b == kEscByte) {
        state_ = State::kStringEsc;
      } else {
        ++body_len_;
      }
      return;
    case State::kStringEsc:
      Reset();
      if (b != '\\') {
        // Not the string terminator: the string ends unfinished, and this
        // ESC begins something new.
        state_ = State::kEsc;
        Step(b, keys);
      }
      return;
    case State::kUtf8:
      if ((b & 0xC0) == 0x80) {
        code_point_ = (code_point_ << 6) | (b & 0x3F);
        ++utf8_len_;
        if (--utf8_need_ > 0) return;
        state_ = State::kGround;
        // Overlong forms, surrogates and code points past Unicode are not
        // characters; the rest arrive as their code page 437 byte, if any.
        static constexpr char32_t kLeast[] = {0, 0, 0x80, 0x800, 0x10000};
        const char32_t cp = code_point_;
        if (cp < kLeast[utf8_len_] || (cp >= 0xD800 && cp <= 0xDFFF) || cp > 0x10FFFF) return;
        const int pc = UnicodeToCp437(cp);
        if (pc >= 128) keys.push_back(Byte(static_cast<unsigned char>(pc)));
        return;
      }
      state_ = State::kGround;  // a broken character is dropped
      Ground(b, keys);
      return;
  }
}

void KeyDecoder::Ground(unsigned char b, std::vector<std::string>& keys) {
  if (b == kEscByte) {
    state_ = State::kEsc;
    return;
  }
  if (b == 0) return;  // the PC has no key that sends it alone
  if ((b == 0x7F && !keep_del_) || b == 0x08) {
    keys.push_back("\b");  // terminals send either for Backspace
    return;
  }
  if (b < 0x80 || !utf8_) {
    keys.push_back(Byte(b));
    return;
  }
  // A UTF-8 lead byte; C0, C1 and F5..FF never begin a character.
  if (b >= 0xC2 && b <= 0xDF) {
    utf8_need_ = 1;
    code_point_ = b & 0x1F;
  } else if (b >= 0xE0 && b <= 0xEF) {
    utf8_need_ = 2;
    code_point_ = b & 0x0F;
  } else if (b >= 0xF0 && b <= 0xF4) {
    utf8_need_ = 3;
    code_point_ = b & 0x07;
  } else {
    return;
  }
  utf8_len_ = 1;
  state_ = State::kUtf8;
}

std::string KeyDecoder::CsiKey(unsigned char final) const {
  int first, second;
  if (!Parameters(body_, first, second)) return {};
  if (final == '~') return Unmodified(second) ? TildeKey(first) : std::string();
  if (final >= 'P' && final <= 'S') {
    // Only bare: with parameters, ESC[row;colR is a cursor position report
    // and the rest carry modifiers.
    return body_.empty() ? CursorKey(final) : std::string();
  }
  if (final == 'K' || final == '@' || final == 'V' || final == 'U') {
    return body_.empty() ? CursorKey(final) : std::string();  // with parameters: not keys
  }
  if (final == 'A' || final == 'B' || final == 'C' || final == 'D' || final == 'H' || final == 'F') {
    // Bare, or xterm's "1;modifier" form.
    const bool key_form = body_.empty() || (first == 1 && Unmodified(second));
    return key_form ? CursorKey(final) : std::string();
  }
  return {};  // focus reports, other keys and reports
}

std::string KeyDecoder::Ss3Key(unsigned char final) const {
  int first, second;
  // Old xterms put a modifier between SS3 and the final byte.
  if (!Parameters(body_, first, second) || second != 0 || !Unmodified(first)) return {};
  switch (final) {
    case 'A': case 'B': case 'C': case 'D': case 'H': case 'F':
    case 'P': case 'Q': case 'R': case 'S':
      return CursorKey(final);
    default:
      return {};  // the keypad in application mode, which the PC keys lack
  }
}

}  // namespace tapdek
