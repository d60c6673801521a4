#pragma once

#include <termios.h>

#include <vector>

namespace tapdek {

/// Saves the modes of terminals and puts them back when destroyed (and on
/// Restore), so that every way out leaves them as they were found.
class TerminalModes {
 public:
  TerminalModes() = default;
  ~TerminalModes();
  TerminalModes(const TerminalModes&) = delete;
  TerminalModes& operator=(const TerminalModes&) = delete;

  /// Saves fd's mode and puts it in raw mode (no echo, no line editing, no
  /// signals from keys, no output translation). Pending input is kept.
  /// Does nothing for a descriptor that is not a terminal.
  void MakeRaw(int fd);
  /// Puts every saved mode back (without discarding pending input).
  void Restore();
  /// Raw mode again after Restore (around a shell).
  void Reapply();

 private:
  struct Saved {
    int fd;
    termios original;
    termios raw;
  };
  std::vector<Saved> saved_;
};

}  // namespace tapdek
