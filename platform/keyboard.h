#pragma once

#include <string>

namespace tapdek {

/// The sysop's keyboard, as the PC's BIOS keyboard buffer was: keys wait in
/// order, and the extended keys arrive as the byte 0 and the PC scan code
/// (F1 59 ... F10 68, Home 71, Up 72, PgUp 73, Left 75, Right 77, End 79,
/// Down 80, PgDn 81, Ins 82, Del 83, F11 133, F12 134).
class Keyboard {
 public:
  virtual ~Keyboard() = default;

  /// Looks at the next key without removing it and without waiting:
  /// 0 none, 1..255 an ordinary key, negative the minus scan code of an
  /// extended key.
  virtual int PeekKey() = 0;

  /// Removes and returns the next key without waiting: empty when none, one
  /// byte, or the byte 0 followed by the scan code.
  virtual std::string ReadKey() = 0;
};

/// Scan codes the kit acts on.
namespace scan {
constexpr int kF1 = 59, kF2 = 60, kF5 = 63, kF8 = 66, kF10 = 68;
constexpr int kHome = 71, kUp = 72, kPgUp = 73, kLeft = 75, kRight = 77;
constexpr int kEnd = 79, kDown = 80, kPgDn = 81, kIns = 82, kDel = 83;
constexpr int kF11 = 133, kF12 = 134;
}  // namespace scan

}  // namespace tapdek
