#pragma once

#include <optional>

#include "platform/error.h"

namespace tapdek {

// The types that end a call derive from no standard exception on purpose: a
// door body's `catch (const std::exception&)` lets them pass on to RunDoor.
// A body must not catch them with `catch (...)` either without rethrowing.

/// Thrown by DoorExit once its steps are done: the program unwinds to
/// RunDoor, which returns `code` as the program's exit code (errorlevel).
/// `failure`, when set, is the start-up failure RunDoor reports on standard
/// error and in the call log.
struct DoorEnd {
  int code;
  std::optional<Error> failure;
};

/// The exit code of every start-up failure (a FatalError).
constexpr int kFatalExitCode = 2;

}  // namespace tapdek
