#pragma once

#include <poll.h>
#include <unistd.h>

#include <string>

namespace tapdek {

/// For tests on real descriptors: what the peer has received until 100 ms
/// pass with nothing more.
inline std::string ReadAvailable(int fd) {
  std::string out;
  char buf[4096];
  pollfd p{fd, POLLIN, 0};
  while (poll(&p, 1, 100) > 0) {
    const ssize_t n = read(fd, buf, sizeof buf);
    if (n <= 0) break;
    out.append(buf, static_cast<size_t>(n));
  }
  return out;
}

}  // namespace tapdek
