#pragma once

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <utility>

namespace tapdek {

/// For tests on real sockets: a listener on a free port of the loopback
/// address of `family` (its port in `port`), or -1 when the host has no such
/// address (IPv6 switched off). `flags` join SOCK_STREAM.
inline int ListenOnLoopback(int& port, int family = AF_INET, int flags = SOCK_CLOEXEC) {
  const int fd = socket(family, SOCK_STREAM | flags, 0);
  sockaddr_storage ss{};
  socklen_t len;
  if (family == AF_INET) {
    auto* in = reinterpret_cast<sockaddr_in*>(&ss);
    in->sin_family = AF_INET;
    in->sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    len = sizeof *in;
  } else {
    auto* in6 = reinterpret_cast<sockaddr_in6*>(&ss);
    in6->sin6_family = AF_INET6;
    in6->sin6_addr = in6addr_loopback;
    len = sizeof *in6;
  }
  if (fd < 0 || bind(fd, reinterpret_cast<sockaddr*>(&ss), len) != 0 || listen(fd, 4) != 0 ||
      getsockname(fd, reinterpret_cast<sockaddr*>(&ss), &len) != 0) {
    if (fd >= 0) close(fd);
    return -1;
  }
  port = ntohs(family == AF_INET ? reinterpret_cast<sockaddr_in*>(&ss)->sin_port
                                 : reinterpret_cast<sockaddr_in6*>(&ss)->sin6_port);
  return fd;
}

/// The two ends of a TCP connection on 127.0.0.1: {the accepted end, the
/// connecting end}, or {-1, -1}.
inline std::pair<int, int> LoopbackPair() {
  int port = 0;
  const int listener = ListenOnLoopback(port);
  if (listener < 0) return {-1, -1};
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  addr.sin_port = htons(static_cast<uint16_t>(port));
  const int connecting = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (connecting < 0 || connect(connecting, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0) {
    if (connecting >= 0) close(connecting);
    close(listener);
    return {-1, -1};
  }
  const int accepted = accept4(listener, nullptr, nullptr, SOCK_CLOEXEC);
  close(listener);
  return {accepted, connecting};
}

}  // namespace tapdek
