#pragma once

#include <termios.h>

#include <vector>

namespace tapdek {

/// What SetRawMode does to the character format.
enum class CharacterFormat { kEightBitsNoParity, kUnchanged };

/// Raw mode in `mode`: bytes pass as they are both ways (no echo, no line
/// editing, no signals from keys, no XON/XOFF, no translation, a break read
/// as a NUL) and a read returns at once with what there is (VMIN and VTIME
/// 0). With kUnchanged the character format and the modem flags are left
/// to the caller (a serial line keeps its own).
void SetRawMode(termios& mode, CharacterFormat format);

/// Whether two modes are the same in every flag and control character.
bool SameModes(const termios& a, const termios& b);

/// Sets fd's mode at once, as tcsetattr(TCSANOW) does, in one system call:
/// the C library reads the mode before and after, to check a change of
/// parity or character size that a pseudo-terminal may ignore. For a mode
/// read from the terminal itself (raw or as found), which needs no check.
bool SetTerminalMode(int fd, const termios& mode);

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
