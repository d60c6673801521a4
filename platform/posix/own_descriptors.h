#pragma once

#include <string>
#include <string_view>

namespace tapdek {

/// The descriptors the door opens for itself (its log, the sysop's console)
/// live above every descriptor a BBS may hand over, so that a line named by
/// number can never be one of them, and are closed on exec.

/// Lowest number the door's own descriptors take: 10, or one above the
/// highest descriptor the start-up named (--line, TAPDEK_LINE, TAPDEK_COMn).
void SetOwnDescriptorFloor(int highest_named);

/// Moves `fd` above the floor (closing the original) and remembers it as the
/// door's own, with what it is ("TAPDEK_CONSOLE=/dev/pts/3"); a `terminal`
/// is remembered by its device too (one fstat). Returns the new number, or
/// `fd` itself where it could not be moved. -1 stays -1.
int KeepAsOwn(int fd, std::string_view what, bool terminal = false);

/// Forgets an own descriptor about to be closed.
void ForgetOwn(int fd);

/// What the door opened as `fd` ("TAPDEK.LOG"), or empty when `fd` is none
/// of its own.
std::string OwnDescriptorName(int fd);

/// What the door opened for itself on the same terminal as `fd`, or as the
/// device at `path` (the console named by TAPDEK_CONSOLE), or empty: a
/// caller's line there would receive the sysop's screen.
std::string OwnTerminalLike(int fd);
std::string OwnTerminalAt(const std::string& path);

/// Why the descriptor a line names cannot be the caller's, or empty when it
/// can: not open (the BBS handed over none of that number), or one the door
/// opened for itself. One fcntl for a door without a console of its own.
std::string NotHandedOver(int fd);

}  // namespace tapdek
