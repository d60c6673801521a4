#pragma once

#include <string>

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
  FatalError(const std::string& file, const std::string& failure)
      : file_(file), failure_(failure), what_(file + ": " + failure) {}
  const std::string& file() const { return file_; }
  const std::string& failure() const { return failure_; }
  /// "file: failure".
  const char* what() const { return what_.c_str(); }

 private:
  std::string file_;
  std::string failure_;
  std::string what_;
};

/// The exit code of every start-up failure.
constexpr int kFatalExitCode = 2;

}  // namespace tapdek
