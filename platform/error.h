#pragma once

#include <string>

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

}  // namespace tapdek
