#include "platform/error.h"

#include <errno.h>

#include <cstring>
#include <utility>

namespace tapdek {

ErrorKind KindOfErrno(int error_number) {
  switch (error_number) {
    case ENOENT: return ErrorKind::kNotFound;
    case ENOTDIR: return ErrorKind::kFolderNotFound;
    case EACCES:
    case EPERM: return ErrorKind::kPermission;
    case EISDIR: return ErrorKind::kNotAFile;
    case EFBIG: return ErrorKind::kTooLarge;
    case ENOTTY: return ErrorKind::kNotATerminal;
    case EBADF: return ErrorKind::kNotOpen;
    default: return ErrorKind::kSystem;
  }
}

const char* ErrorKindName(ErrorKind kind) {
  switch (kind) {
    case ErrorKind::kNotFound: return "not-found";
    case ErrorKind::kFolderNotFound: return "folder-not-found";
    case ErrorKind::kPermission: return "permission";
    case ErrorKind::kNotAFile: return "not-a-file";
    case ErrorKind::kTooLarge: return "too-large";
    case ErrorKind::kTooShort: return "too-short";
    case ErrorKind::kBadValue: return "bad-value";
    case ErrorKind::kNotATerminal: return "not-a-terminal";
    case ErrorKind::kNotOpen: return "not-open";
    case ErrorKind::kSystem: break;
  }
  return "system";
}

Error ErrnoError(std::string subject, int error_number) {
  return Error{KindOfErrno(error_number), std::move(subject), std::strerror(error_number)};
}

}  // namespace tapdek
