#include "platform/tcp_line.h"

#include <arpa/inet.h>
#include <errno.h>
#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstring>

#include "platform/fd_line.h"

namespace tapdek {
namespace {

// A listener whose queue is full drops the handshake instead of refusing it;
// the door then gives up rather than hang for the kernel's two minutes.
constexpr int kConnectTimeoutMs = 10'000;

bool IsLoopback(const sockaddr* addr) {
  if (addr->sa_family == AF_INET) {
    const auto* in = reinterpret_cast<const sockaddr_in*>(addr);
    return (ntohl(in->sin_addr.s_addr) >> 24) == 127;
  }
  if (addr->sa_family == AF_INET6) {
    const auto* in6 = reinterpret_cast<const sockaddr_in6*>(addr);
    return IN6_IS_ADDR_LOOPBACK(&in6->sin6_addr);
  }
  return false;
}

// "HOST:PORT" or "[HOST]:PORT".
bool SplitAddress(const std::string& address, std::string& host, std::string& port) {
  size_t colon;
  if (!address.empty() && address[0] == '[') {
    const size_t close = address.find(']');
    if (close == std::string::npos || close + 1 >= address.size() || address[close + 1] != ':')
      return false;
    host = address.substr(1, close - 1);
    colon = close + 1;
  } else {
    colon = address.rfind(':');
    if (colon == std::string::npos) return false;
    host = address.substr(0, colon);
    if (host.find(':') != std::string::npos) return false;  // IPv6 needs brackets
  }
  port = address.substr(colon + 1);
  if (host.empty() || port.empty() || port.size() > 5) return false;
  for (char c : port)
    if (c < '0' || c > '9') return false;
  return std::stoi(port) >= 1 && std::stoi(port) <= 65535;
}

// Connects without blocking longer than kConnectTimeoutMs; -1 with errno set.
int Connect(const addrinfo& ai) {
  const int fd = socket(ai.ai_family, ai.ai_socktype | SOCK_CLOEXEC | SOCK_NONBLOCK, ai.ai_protocol);
  if (fd < 0) return -1;
  if (connect(fd, ai.ai_addr, ai.ai_addrlen) != 0) {
    if (errno != EINPROGRESS) {
      const int saved = errno;
      close(fd);
      errno = saved;
      return -1;
    }
    pollfd p{fd, POLLOUT, 0};
    int ready;
    do {
      ready = poll(&p, 1, kConnectTimeoutMs);
    } while (ready < 0 && errno == EINTR);
    int so_error = 0;
    socklen_t len = sizeof so_error;
    if (ready == 0) {
      so_error = ETIMEDOUT;
    } else if (ready < 0) {
      so_error = errno;
    } else if (getsockopt(fd, SOL_SOCKET, SO_ERROR, &so_error, &len) != 0) {
      so_error = errno;
    }
    if (so_error != 0) {
      close(fd);
      errno = so_error;
      return -1;
    }
  }
  // The line itself makes its sends wait with poll; the descriptor goes back
  // to blocking like an inherited one.
  const int flags = fcntl(fd, F_GETFL);
  if (flags >= 0) fcntl(fd, F_SETFL, flags & ~O_NONBLOCK);
  return fd;
}

}  // namespace

std::unique_ptr<Line> OpenLoopbackTcp(const std::string& address, std::string& error) {
  const std::string name = "tcp:" + address + ": ";
  std::string host, port;
  if (!SplitAddress(address, host, port)) {
    error = name + "not an address of the form 127.0.0.1:PORT";
    return nullptr;
  }
  addrinfo hints{};
  hints.ai_family = AF_UNSPEC;
  hints.ai_socktype = SOCK_STREAM;
  hints.ai_flags = AI_NUMERICSERV;
  addrinfo* found = nullptr;
  const int rc = getaddrinfo(host.c_str(), port.c_str(), &hints, &found);
  if (rc != 0) {
    error = name + gai_strerror(rc);
    return nullptr;
  }
  int fd = -1;
  int last_errno = 0;
  bool any_loopback = false;
  for (const addrinfo* ai = found; ai && fd < 0; ai = ai->ai_next) {
    if (!IsLoopback(ai->ai_addr)) continue;
    any_loopback = true;
    fd = Connect(*ai);
    if (fd < 0) last_errno = errno;
  }
  freeaddrinfo(found);
  if (!any_loopback) {
    error = name + "only loopback addresses are accepted";
    return nullptr;
  }
  if (fd < 0) {
    error = name + std::strerror(last_errno);
    return nullptr;
  }
  return std::make_unique<FdLine>(fd, fd, /*owned=*/true);
}

bool CheckLoopbackAddress(const std::string& address, std::string& error) {
  const std::string name = "tcp:" + address + ": ";
  std::string host, port;
  if (!SplitAddress(address, host, port)) {
    error = name + "not an address of the form 127.0.0.1:PORT";
    return false;
  }
  addrinfo hints{};
  hints.ai_family = AF_UNSPEC;
  hints.ai_socktype = SOCK_STREAM;
  hints.ai_flags = AI_NUMERICSERV;
  addrinfo* found = nullptr;
  const int rc = getaddrinfo(host.c_str(), port.c_str(), &hints, &found);
  if (rc != 0) {
    error = name + gai_strerror(rc);
    return false;
  }
  bool any_loopback = false;
  for (const addrinfo* ai = found; ai && !any_loopback; ai = ai->ai_next) any_loopback = IsLoopback(ai->ai_addr);
  freeaddrinfo(found);
  if (!any_loopback) {
    error = name + "only loopback addresses are accepted";
    return false;
  }
  return true;
}

}  // namespace tapdek
