#pragma once

#include <string>
#include <utility>

namespace tapdek {

/// What went wrong, for code that must act on it (a hint, a branch); the
/// words of `Error::failure` are for people and may be reworded.
enum class ErrorKind {
  kNotFound,        ///< no file of that name
  kFolderNotFound,  ///< a folder on the way to it is missing
  kPermission,      ///< the door's user may not open it
  kNotAFile,        ///< a folder, FIFO or device where a file belongs
  kTooLarge,        ///< more than the door will read
  kTooShort,        ///< ends before a field the reader needs
  kBadValue,        ///< a setting, option or field that cannot be used
  kNotATerminal,    ///< a terminal was needed
  kNotOpen,         ///< a descriptor that was never handed over
  kSystem,          ///< any other failure the operating system reported
};

/// The kind of a failure the system reported by an errno value (ENOENT is
/// kNotFound, EACCES kPermission, EBADF kNotOpen, ...).
ErrorKind KindOfErrno(int error_number);

/// The kind's name for logs and reports: "not-found", "folder-not-found",
/// "permission", "not-a-file", "too-large", "too-short", "bad-value",
/// "not-a-terminal", "not-open", "system". These names stay as they are.
const char* ErrorKindName(ErrorKind kind);

/// A failure the sysop or the caller can cause, and what it concerns.
struct Error {
  ErrorKind kind = ErrorKind::kSystem;
  /// The file, setting or option it concerns, as the sysop wrote it.
  std::string subject;
  /// What went wrong, in words ("File not found").
  std::string failure;

  /// "subject: failure", or the failure alone when nothing is named.
  std::string Message() const { return subject.empty() ? failure : subject + ": " + failure; }
};

/// The system's failure `error_number` concerning `subject`, in the system's
/// words.
Error ErrnoError(std::string subject, int error_number);

/// The one error the kit and the platform throw: a failure the sysop or the
/// caller can cause (a missing or short file, a bad setting), with its kind
/// and what it concerns. RunDoor reports it on standard error and in the call
/// log and ends with exit code 2. Like the ends of a call, it derives from no
/// standard exception.
class FatalError {
 public:
  explicit FatalError(Error error) : error_(std::move(error)), what_(error_.Message()) {}
  FatalError(ErrorKind kind, const std::string& file, const std::string& failure)
      : FatalError(Error{kind, file, failure}) {}
  /// The error as read, named by `file` (which may be the path as the sysop
  /// wrote it rather than as it was found).
  FatalError(const std::string& file, const Error& error) : FatalError(error.kind, file, error.failure) {}
  const Error& error() const { return error_; }
  ErrorKind kind() const { return error_.kind; }
  /// The file or setting it concerns.
  const std::string& file() const { return error_.subject; }
  const std::string& failure() const { return error_.failure; }
  /// "file: failure".
  const char* what() const { return what_.c_str(); }

 private:
  Error error_;
  std::string what_;
};

}  // namespace tapdek
