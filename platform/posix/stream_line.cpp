#include "platform/posix/stream_line.h"

#include <errno.h>
#include <fcntl.h>

#include <cstring>

#include "platform/posix/fd_line.h"

namespace tapdek {

std::unique_ptr<Line> OpenStdioLine(Error& error) {
  // The line's look at each descriptor (one fstat) is also the look that it
  // is open.
  auto line = std::make_unique<FdLine>(0, 1, /*owned=*/false);
  for (int fd : {0, 1}) {
    if (const int failed = line->DescriptorError(fd == 1); failed != 0) {
      error = {KindOfErrno(failed), "COM line stdio",
               std::string(fd == 0 ? "standard input: " : "standard output: ") + std::strerror(failed)};
      return nullptr;
    }
  }
  line->MakeTerminalsRaw();
  return line;
}

std::unique_ptr<Line> OpenFdLine(int fd, Error& error) {
  // Only the door holds it from here: a program the sysop starts from the
  // door must not keep the caller's connection open. Setting the flag is
  // also the look that it is open (close-on-exec is the only fd flag).
  if (fd < 0 || fcntl(fd, F_SETFD, FD_CLOEXEC) == -1) {
    error = ErrnoError("COM line fd:" + std::to_string(fd), fd < 0 ? EBADF : errno);
    return nullptr;
  }
  auto line = std::make_unique<FdLine>(fd, fd, /*owned=*/true);
  line->MakeTerminalsRaw();
  return line;
}

}  // namespace tapdek
