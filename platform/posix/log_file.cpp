#include "platform/posix/log_file.h"

#include <errno.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <ctime>

#include "platform/posix/own_descriptors.h"

namespace tapdek {

PosixLogFile::PosixLogFile(const std::string& path) {
  // Non-blocking, so that a FIFO nobody reads cannot hold up the call; a
  // symbolic link is followed, as the sysop may point the log elsewhere.
  fd_ = ::open(path.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC | O_NOCTTY | O_NONBLOCK, 0644);
  struct stat st;
  if (fd_ >= 0 && (::fstat(fd_, &st) != 0 || !S_ISREG(st.st_mode))) {
    ::close(fd_);
    fd_ = -1;
  }
  fd_ = KeepAsOwn(fd_, path);
}

PosixLogFile::~PosixLogFile() {
  if (fd_ < 0) return;
  ForgetOwn(fd_);
  ::close(fd_);
}

void PosixLogFile::Append(std::string_view line) {
  if (fd_ < 0) return;
  // One write: a short one is not continued, since a second write could land
  // after another node's line. Log lines are far below any such limit.
  ssize_t n;
  do {
    n = ::write(fd_, line.data(), line.size());
  } while (n < 0 && errno == EINTR);
}

std::string LocalTimeStamp() {
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  if (::localtime_r(&now, &local) == nullptr) return "0000-00-00 00:00:00";
  char text[32];
  std::strftime(text, sizeof text, "%Y-%m-%d %H:%M:%S", &local);
  return text;
}

}  // namespace tapdek
