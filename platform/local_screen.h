#pragma once

#include <string_view>

namespace tapdek {

/// The sysop's screen. Bytes are code page 437 text with the ANSI sequences
/// the door writes; the screen behaves as the DOS ANSI console did (80 x 25,
/// ESC[2J clears and homes the cursor) and keeps a model of itself so that
/// the cursor position can be read back after any output.
class LocalScreen {
 public:
  virtual ~LocalScreen() = default;

  virtual void Write(std::string_view bytes) = 0;

  /// Shows every byte as its code page 437 glyph, control bytes and ESC
  /// included, so that text from a caller cannot drive the sysop's terminal.
  virtual void WriteGlyphs(std::string_view bytes) = 0;

  /// The cursor position, 1-based.
  virtual void CursorPosition(int& row, int& col) = 0;

  /// Hands what was written to the terminal now. A screen may queue its
  /// output, as the caller's line does, until the door waits (the waiter
  /// flushes it), until a few kilobytes are queued, or until it is flushed.
  virtual void Flush() {}

  /// False when nothing written is seen (no terminal): a routine that only
  /// draws on the sysop's screen may leave the drawing out, as long as the
  /// cursor it leaves is the same.
  virtual bool Shown() const { return true; }
};

}  // namespace tapdek
