#pragma once

#include <memory>
#include <string>

#include "platform/keyboard.h"

namespace tapdek {

/// The sysop's keyboard on a terminal (already in raw mode, see
/// TerminalModes): what it sends decoded by KeyDecoder into ordinary keys
/// and the PC's extended keys. A lone ESC arrives as ESC once the sequence
/// timeout has passed. fd -1 is a keyboard where nothing is ever pressed.
/// With utf8 false the terminal sends code page 437 bytes as they are;
/// otherwise typed characters are decoded as UTF-8 and those that code page
/// 437 has arrive as its byte (others are dropped).
class TerminalKeyboard : public Keyboard {
 public:
  explicit TerminalKeyboard(int fd, bool utf8 = true);
  ~TerminalKeyboard() override;

  int PeekKey() override;
  std::string ReadKey() override;

  /// The descriptor to wait on; -1 when headless or once the terminal is gone.
  int fd() const;
  /// Takes the bytes the terminal holds into the decoder's buffer, so that the
  /// descriptor polls readable again only when new keys are typed. True
  /// when it took anything new.
  bool Absorb();
  /// Milliseconds until a half-received sequence must be taken as it is
  /// (a lone ESC), or -1 when nothing is pending.
  int PendingTimeoutMs();

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace tapdek
