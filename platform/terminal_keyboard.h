#pragma once

#include <memory>
#include <string>

#include "platform/keyboard.h"

namespace tapdek {

/// The sysop's keyboard on a terminal (already in raw mode, see
/// TerminalModes): key sequences decoded by a key-decoding library into
/// ordinary keys and the PC's extended keys. A lone ESC arrives as ESC once
/// the sequence timeout has passed. fd -1 is a keyboard where nothing is
/// ever pressed.
class TerminalKeyboard : public Keyboard {
 public:
  explicit TerminalKeyboard(int fd);
  ~TerminalKeyboard() override;

  int PeekKey() override;
  std::string ReadKey() override;

  int fd() const;
  /// Takes the bytes the terminal holds into the decoder's buffer, so that the
  /// descriptor polls readable again only when new keys are typed.
  void Absorb();
  /// Milliseconds until a half-received sequence must be taken as it is
  /// (a lone ESC), or -1 when nothing is pending.
  int PendingTimeoutMs();

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace tapdek
