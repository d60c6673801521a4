#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace tapdek {

/// Turns what a terminal sends into the PC's keys (see Keyboard): the
/// function, cursor and paging keys as xterm, VT terminals, the Linux console
/// and ANSI-BBS terminals send them (CSI and SS3 forms), ordinary bytes as
/// they are, and
/// typed characters from UTF-8 (those code page 437 has, as its byte) or
/// from code page 437 as they are. Every other control sequence (keys the
/// door has no use for, modified keys, mouse and focus reports, replies to
/// queries, OSC, DCS and APC strings) is dropped whole, whatever its bytes,
/// and no sequence holds more than a few dozen bytes however long it runs.
///
/// Pure: bytes and the time they arrived in, keys out. A sequence still
/// incomplete after kSequenceTimeoutMs without a byte is taken as it stands:
/// a lone ESC is the ESC key, ESC and one byte is ESC and that key (Alt),
/// and anything longer is dropped.
class KeyDecoder {
 public:
  static constexpr int kSequenceTimeoutMs = 50;

  explicit KeyDecoder(bool utf8 = true) : utf8_(utf8) {}

  /// For a caller's terminal: bytes of code page 437 as they are, and the
  /// byte 127 kept as it came (ANSI-BBS terminals send it for Delete, Unix
  /// ones for Backspace, so only the reader can tell), where the sysop's
  /// decoder takes it for Backspace.
  static KeyDecoder ForCaller() {
    KeyDecoder d(false);
    d.keep_del_ = true;
    return d;
  }

  /// Decodes bytes that arrived at now_ms; the keys they complete, in order
  /// (one byte each, or the byte 0 and a scan code).
  std::vector<std::string> Feed(std::string_view bytes, int64_t now_ms);
  /// The keys a sequence whose time ran out by now_ms stands for.
  std::vector<std::string> Expire(int64_t now_ms);
  /// Milliseconds from now_ms until Expire acts; -1 when nothing is pending.
  int PendingTimeoutMs(int64_t now_ms) const;

 private:
  enum class State { kGround, kEsc, kCsi, kSs3, kLinuxFunction, kMouse, kString, kStringEsc, kUtf8 };

  void Step(unsigned char b, std::vector<std::string>& keys);
  void Ground(unsigned char b, std::vector<std::string>& keys);
  void Collect(unsigned char b);
  // Leaves a sequence that cannot go on; one that had only its introducer
  // is ESC and that key.
  void Abandon(std::vector<std::string>& keys);
  void Reset();
  std::string CsiKey(unsigned char final) const;
  std::string Ss3Key(unsigned char final) const;

  bool utf8_;
  bool keep_del_ = false;
  State state_ = State::kGround;
  unsigned char introducer_ = 0;
  std::string body_;     // parameter and intermediate bytes, bounded
  size_t body_len_ = 0;  // bytes after the introducer, counted past the bound
  bool malformed_ = false;
  int mouse_left_ = 0;
  char32_t code_point_ = 0;
  int utf8_need_ = 0, utf8_len_ = 0;
  int64_t last_byte_ms_ = 0;
};

}  // namespace tapdek
