#include "testing/telnet_caller.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>

namespace tapdek::e2e {
namespace {

constexpr unsigned char kIac = 255, kDont = 254, kDo = 253, kWont = 252, kWill = 251, kSb = 250,
                        kSe = 240;
constexpr unsigned char kBinary = 0, kEcho = 1, kSga = 3;

int64_t NowMs() {
  return std::chrono::duration_cast<std::chrono::milliseconds>(
             std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

const char* VerbName(unsigned char verb) {
  switch (verb) {
    case kWill: return "WILL";
    case kWont: return "WONT";
    case kDo: return "DO";
    default: return "DONT";
  }
}

}  // namespace

TelnetCaller TelnetCaller::Connect(int port) {
  const int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  addr.sin_port = htons(static_cast<uint16_t>(port));
  if (fd >= 0 && connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0) return TelnetCaller(fd);
  if (fd >= 0) close(fd);
  return TelnetCaller(-1);
}

TelnetCaller::TelnetCaller(TelnetCaller&& other) noexcept
    : fd_(other.fd_),
      telnet_(other.telnet_),
      data_(std::move(other.data_)),
      negotiation_(std::move(other.negotiation_)),
      closed_(other.closed_),
      state_(other.state_),
      verb_(other.verb_) {
  other.fd_ = -1;
}

TelnetCaller::~TelnetCaller() {
  if (fd_ >= 0) close(fd_);
}

bool TelnetCaller::SendRaw(std::string_view bytes) {
  while (!bytes.empty()) {
    ssize_t n = send(fd_, bytes.data(), bytes.size(), MSG_NOSIGNAL);
    if (n < 0 && errno == ENOTSOCK) n = write(fd_, bytes.data(), bytes.size());
    if (n <= 0) return false;
    bytes.remove_prefix(static_cast<size_t>(n));
  }
  return true;
}

bool TelnetCaller::Send(std::string_view data) {
  std::string out;
  for (char c : data) {
    out.push_back(c);
    if (telnet_ && static_cast<unsigned char>(c) == kIac) out.push_back(c);
  }
  return SendRaw(out);
}

void TelnetCaller::Decode(unsigned char byte) {
  if (!telnet_) {
    data_.push_back(static_cast<char>(byte));
    return;
  }
  switch (state_) {
    case 0:
      if (byte == kIac) {
        state_ = 1;
      } else {
        data_.push_back(static_cast<char>(byte));
      }
      return;
    case 1:
      if (byte == kIac) {
        data_.push_back(static_cast<char>(byte));
        state_ = 0;
      } else if (byte >= kWill && byte <= kDont) {
        verb_ = byte;
        state_ = 2;
      } else {
        state_ = byte == kSb ? 3 : 0;
      }
      return;
    case 2: {
      if (!negotiation_.empty()) negotiation_ += ", ";
      negotiation_ += std::string(VerbName(verb_)) + " " + std::to_string(byte);
      const bool wanted = byte == kBinary || byte == kSga || (byte == kEcho && verb_ == kWill);
      unsigned char answer = 0;
      if (verb_ == kDo) answer = wanted ? kWill : kWont;
      if (verb_ == kWill) answer = wanted ? kDo : kDont;
      if (answer) SendRaw(std::string{static_cast<char>(kIac), static_cast<char>(answer), static_cast<char>(byte)});
      state_ = 0;
      return;
    }
    case 3:
      if (byte == kIac) state_ = 4;
      return;
    default:
      state_ = byte == kSe ? 0 : 3;
      return;
  }
}

bool TelnetCaller::ReadSome(int timeout_ms) {
  if (closed_ || fd_ < 0) return false;
  pollfd p{fd_, POLLIN, 0};
  if (poll(&p, 1, timeout_ms < 0 ? 0 : timeout_ms) <= 0) return true;
  char buf[4096];
  // read(), not recv(): the line may be a pseudo-terminal, whose master
  // reads EIO once the door's side is closed.
  const ssize_t n = read(fd_, buf, sizeof buf);
  if (n <= 0) {
    closed_ = true;
    return false;
  }
  for (ssize_t i = 0; i < n; ++i) Decode(static_cast<unsigned char>(buf[i]));
  return true;
}

bool TelnetCaller::WaitFor(std::string_view text, int timeout_ms) {
  const int64_t deadline = NowMs() + timeout_ms;
  while (data_.find(text) == std::string::npos) {
    const int64_t left = deadline - NowMs();
    if (left <= 0 || !ReadSome(static_cast<int>(left))) return data_.find(text) != std::string::npos;
  }
  return true;
}

bool TelnetCaller::WaitClosed(int timeout_ms) {
  const int64_t deadline = NowMs() + timeout_ms;
  while (!closed_) {
    const int64_t left = deadline - NowMs();
    if (left <= 0) return false;
    ReadSome(static_cast<int>(left));
  }
  return true;
}

}  // namespace tapdek::e2e
