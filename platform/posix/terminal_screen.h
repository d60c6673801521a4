#pragma once

#include <memory>
#include <string_view>

#include "platform/pure/cp437.h"
#include "platform/local_screen.h"

namespace tapdek {

/// The sysop's screen on a terminal: the door's code page 437 bytes and ANSI
/// sequences go out as the terminal's character set (UTF-8 or 8-bit), with
/// the bytes DOS showed as glyphs (1 as a smiley, 14 as a note) shown as
/// glyphs, and 0 and 255 as blanks. A model of an 80 x 25 DOS console is fed
/// the same bytes so that the cursor can be read back: a terminal-emulation
/// library's parser and cursor, drawing into cells of the screen's own whose
/// rows are a ring (a scroll moves none); runs of plain glyphs, CR and LF
/// drawn straight into the cells, and the door's colours kept in a pen of the
/// screen's own. fd -1 writes nowhere and keeps only the cursor. What is
/// written is queued: it is offered to the terminal once a few kilobytes are
/// queued, what the terminal does not take at once waits for the next offer,
/// and the door waits for the terminal only in Flush or once it is far behind.
class TerminalScreen : public LocalScreen {
 public:
  enum class Charset { kUtf8, kCp437 };
  TerminalScreen(int fd, Charset charset);
  ~TerminalScreen() override;

  void Write(std::string_view bytes) override;
  void WriteGlyphs(std::string_view bytes) override;
  void CursorPosition(int& row, int& col) override;
  /// The output is queued, a few kilobytes at most, and goes to the terminal
  /// here, when the door waits, and when the screen is destroyed.
  void Flush() override;
  bool Shown() const override;

  /// Puts the terminal's colours and attributes back to its own (SGR 0)
  /// unless they are already: for the ways out that do not say so themselves.
  void ResetAttributes();

  /// The model's cell at (row, col), 1-based, as a code page 437 byte.
  unsigned char CellAt(int row, int col) const;

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace tapdek
