#pragma once

#include <stdexcept>
#include <string>

namespace tapdek {

/// Thrown by DoorExit once its steps are done: the program unwinds to main,
/// which returns `code`. Nothing else catches it.
struct DoorEnd {
  int code;
};

/// A failure the sysop must fix (a missing or short file): main reports it on
/// standard error, with the file and the failure, and ends with exit code 2.
class FatalError : public std::runtime_error {
 public:
  FatalError(const std::string& file, const std::string& failure)
      : std::runtime_error(file + ": " + failure), file_(file), failure_(failure) {}
  const std::string& file() const { return file_; }
  const std::string& failure() const { return failure_; }

 private:
  std::string file_;
  std::string failure_;
};

constexpr int kFatalExitCode = 2;

}  // namespace tapdek
