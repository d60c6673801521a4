#pragma once

#include <string>

#include "platform/error.h"

namespace tapdek {

// The types that end a call derive from no standard exception on purpose: a
// door body's `catch (const std::exception&)` lets them pass on to RunDoor.
// A body must not catch them with `catch (...)` either without rethrowing.

/// Thrown by DoorExit once its steps are done: the program unwinds to
/// RunDoor, which returns `code` as the program's exit code (errorlevel).
/// `failure`, when set, is the start-up failure RunDoor reports on standard
/// error.
struct DoorEnd {
  int code;
  std::string failure;
};

/// A failure the sysop must fix (a missing or short file): RunDoor reports it
/// on standard error, with the file and the failure, and ends with exit code 2.
class FatalError {
 public:
  FatalError(ErrorKind kind, const std::string& file, const std::string& failure)
      : kind_(kind), file_(file), failure_(failure), what_(file + ": " + failure) {}
  /// The error as read, named by `file` (which may be the path as the sysop
  /// wrote it rather than as it was found).
  FatalError(const std::string& file, const Error& error) : FatalError(error.kind, file, error.failure) {}
  ErrorKind kind() const { return kind_; }
  const std::string& file() const { return file_; }
  const std::string& failure() const { return failure_; }
  /// "file: failure".
  const char* what() const { return what_.c_str(); }

 private:
  ErrorKind kind_;
  std::string file_;
  std::string failure_;
  std::string what_;
};

/// The exit code of every start-up failure.
constexpr int kFatalExitCode = 2;

}  // namespace tapdek
