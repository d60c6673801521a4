#pragma once

#include "platform/shell.h"

namespace tapdek {

class TerminalModes;

/// $SHELL (else /bin/sh) on the sysop's terminal, with its normal mode back
/// while the shell runs. tty_fd -1 (headless) starts nothing.
class PosixShell : public Shell {
 public:
  PosixShell(TerminalModes& modes, int tty_fd) : modes_(modes), tty_fd_(tty_fd) {}
  bool RunInteractive() override;

 private:
  TerminalModes& modes_;
  int tty_fd_;
};

}  // namespace tapdek
