#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "kit/door_context.h"

namespace tapdek {

/// A key by what it is, whichever terminal sent it.
enum class KeyName {
  kCharacter,  ///< a character (or a Ctrl key's control byte) in DoorKey::ch
  kUp, kDown, kLeft, kRight, kHome, kEnd, kPgUp, kPgDn, kIns, kDel,
  kF1, kF2, kF3, kF4, kF5, kF6, kF7, kF8, kF9, kF10, kF11, kF12,
  kEnter, kBackspace, kTab, kEsc,
};

/// Which keyboard a key came from.
enum class KeySide { kCaller, kSysop };

/// One key of the caller or of the sysop.
struct DoorKey {
  KeyName name = KeyName::kCharacter;
  /// The character (code page 437) of a kCharacter key; for a key that came
  /// as a single byte (Enter 13, Backspace 8, Tab 9, Esc 27, Del 127) that
  /// byte; 0 for keys sent as sequences.
  char ch = 0;
  KeySide side = KeySide::kCaller;

  /// The character `c`, a to z matching A to Z.
  bool IsKey(char c) const;
  friend bool operator==(const DoorKey&, const DoorKey&) = default;
};

/// A key in the PC's form (one byte, or the byte 0 and a scan code, as the
/// sysop's Keyboard and the decoder give it) by name. The bytes 13, 8, 9 and
/// 27 are Enter, Backspace, Tab and Esc; 127 is Del (what ANSI-BBS terminals
/// send for it), keeping its byte; an unknown scan code is an empty
/// character key.
DoorKey NameKey(std::string_view pc_key, KeySide side);

/// "Up", "F11", "Enter", or the character itself; for messages and tests.
std::string KeyText(const DoorKey& key);

/// One look at both keyboards without waiting: the next key, or none. The
/// sysop's keyboard comes first; of the caller's bytes only those a key needs
/// are read, through the decoder of what ANSI, VT100/VT220, xterm and
/// ANSI-BBS terminals send (a lone ESC is Esc once the decoder's short wait
/// is over). Runs the time watch, the sysop keys and the carrier check once,
/// which may end the call.
std::optional<DoorKey> DoorPollKey(DoorContext& ctx);

/// Sleeps until a key may have come: input on either keyboard, the end of a
/// part sequence's wait, or the next minute for the time watch.
void DoorWaitForKey(DoorContext& ctx);

/// Waits for the next key of either keyboard and returns it by name. What
/// the caller typed ahead is kept. Ends the call as DoorInputLine does (a
/// lost carrier, an idle caller, no time left, the sysop's F8).
DoorKey DoorReadKey(DoorContext& ctx);

/// Discards what the caller sent and has not been read, decoded or not.
void DoorPurgeCallerInput(DoorContext& ctx);

}  // namespace tapdek
