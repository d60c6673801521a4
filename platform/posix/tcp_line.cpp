#include "platform/posix/tcp_line.h"

#include <arpa/inet.h>
#include <errno.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstring>
#include <string_view>
#include <vector>

#include "platform/posix/fd_line.h"
#include "platform/pure/text_fields.h"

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
bool SplitAddress(const std::string& address, std::string& host, uint16_t& port) {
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
  int number = 0;
  if (host.empty() || !ParseDigits(std::string_view(address).substr(colon + 1), 5, number) || number < 1 ||
      number > 65535)
    return false;
  port = static_cast<uint16_t>(number);
  return true;
}

struct Address {
  sockaddr_storage storage{};
  socklen_t size = 0;
  const sockaddr* get() const { return reinterpret_cast<const sockaddr*>(&storage); }
};

Address Ipv4(const in_addr& ip, uint16_t port) {
  Address a;
  auto* in = reinterpret_cast<sockaddr_in*>(&a.storage);
  in->sin_family = AF_INET;
  in->sin_addr = ip;
  in->sin_port = htons(port);
  a.size = sizeof *in;
  return a;
}

Address Ipv6(const in6_addr& ip, uint16_t port) {
  Address a;
  auto* in6 = reinterpret_cast<sockaddr_in6*>(&a.storage);
  in6->sin6_family = AF_INET6;
  in6->sin6_addr = ip;
  in6->sin6_port = htons(port);
  a.size = sizeof *in6;
  return a;
}

// localhost and the names under it are loopback by definition (RFC 6761).
bool IsLocalhostName(std::string host) {
  for (char& c : host)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  std::string_view name = host;
  if (name.ends_with('.')) name.remove_suffix(1);
  return name == "localhost" || name.ends_with(".localhost");
}

// The addresses HOST stands for, without the resolver: only loopback is
// accepted, and every loopback form is a literal or localhost. The resolver
// would also need the name-service libraries at run time, which a door
// linked whole does not load. Empty when HOST is some other name.
std::vector<Address> Resolve(const std::string& host, uint16_t port) {
  in_addr ip4{};
  if (inet_pton(AF_INET, host.c_str(), &ip4) == 1) return {Ipv4(ip4, port)};
  in6_addr ip6{};
  if (inet_pton(AF_INET6, host.c_str(), &ip6) == 1) return {Ipv6(ip6, port)};
  if (!IsLocalhostName(host)) return {};
  ip4.s_addr = htonl(INADDR_LOOPBACK);
  return {Ipv4(ip4, port), Ipv6(in6addr_loopback, port)};
}

// Connects without blocking longer than kConnectTimeoutMs; -1 with errno set.
int Connect(const Address& address) {
  const int fd = socket(address.storage.ss_family, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
  if (fd < 0) return -1;
  if (connect(fd, address.get(), address.size) != 0) {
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

// The loopback addresses a tcp: line names; empty, with the reason in
// `error`, when it names none.
std::vector<Address> LoopbackAddresses(const std::string& address, Error& error) {
  const std::string name = "tcp:" + address;
  std::string host;
  uint16_t port = 0;
  if (!SplitAddress(address, host, port)) {
    error = {ErrorKind::kBadValue, name, "not an address of the form 127.0.0.1:PORT"};
    return {};
  }
  std::vector<Address> found = Resolve(host, port);
  if (found.empty()) {
    error = {ErrorKind::kBadValue, name,
             "a name other than localhost is not looked up: give 127.0.0.1, [::1] or localhost"};
    return {};
  }
  std::erase_if(found, [](const Address& a) { return !IsLoopback(a.get()); });
  if (found.empty()) error = {ErrorKind::kBadValue, name, "only loopback addresses are accepted"};
  return found;
}

}  // namespace


std::unique_ptr<Line> OpenLoopbackTcp(const std::string& address, Error& error) {
  const std::vector<Address> found = LoopbackAddresses(address, error);
  if (found.empty()) return nullptr;
  int fd = -1;
  int last_errno = 0;
  for (const Address& a : found) {
    fd = Connect(a);
    if (fd >= 0) break;
    last_errno = errno;
  }
  if (fd < 0) {
    error = ErrnoError("tcp:" + address, last_errno);
    return nullptr;
  }
  return std::make_unique<FdLine>(fd, fd, /*owned=*/true);
}

bool CheckLoopbackAddress(const std::string& address, Error& error) {
  return !LoopbackAddresses(address, error).empty();
}

}  // namespace tapdek
