#include "platform/posix/terminal_keyboard.h"

#include <errno.h>
#include <poll.h>
#include <time.h>
#include <unistd.h>

#include <cstdint>
#include <deque>

#include "platform/pure/key_decoder.h"
#include "platform/posix/system_clock.h"

namespace tapdek {
namespace {

// The PC's keyboard buffer held 15 keys; keys past this many are dropped,
// as a full buffer dropped them, so the terminal is always read dry.
constexpr size_t kMaxKeys = 256;

}  // namespace

struct TerminalKeyboard::Impl {
  Impl(int fd_in, bool utf8) : fd(fd_in), decoder(utf8) {}

  // True when it read bytes, found the terminal gone, or completed a key (a
  // lone ESC whose wait ran out): news that must end a wait.
  bool Absorb() {
    const size_t before = keys.size();
    const bool took = ReadTerminal();
    Take(decoder.Expire(MonotonicNowMs()));  // also once the terminal is gone
    return took || keys.size() > before;
  }

  // The descriptor is read directly (not through stdio): the raw terminal's
  // empty read (VMIN 0) is no key, and a hang-up must be seen as one.
  bool ReadTerminal() {
    if (fd < 0) return false;
    bool took = false;
    char buf[1024];
    for (;;) {
      pollfd p{fd, POLLIN, 0};
      const int r = ::poll(&p, 1, 0);
      if (r < 0 && errno == EINTR) continue;
      if (r <= 0) return took;
      if (!(p.revents & POLLIN)) {
        if (!(p.revents & (POLLHUP | POLLERR | POLLNVAL))) return took;
        fd = -1;  // the terminal is gone
        return true;
      }
      const ssize_t n = ::read(fd, buf, sizeof buf);
      if (n > 0) {
        Take(decoder.Feed(std::string_view(buf, static_cast<size_t>(n)), MonotonicNowMs()));
        took = true;
      } else if (n < 0 && errno == EINTR) {
        continue;
      } else if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
        return took;
      } else {
        fd = -1;  // readable with nothing to read: end of file, or EIO after a hang-up
        return true;
      }
    }
  }

  void Take(std::vector<std::string>&& decoded) {
    for (std::string& k : decoded) {
      if (keys.size() < kMaxKeys) keys.push_back(std::move(k));
    }
  }

  int fd;
  KeyDecoder decoder;
  std::deque<std::string> keys;
};

TerminalKeyboard::TerminalKeyboard(int fd, bool utf8) : impl_(std::make_unique<Impl>(fd, utf8)) {}

TerminalKeyboard::~TerminalKeyboard() = default;

int TerminalKeyboard::PeekKey() {
  impl_->Absorb();
  if (impl_->keys.empty()) return 0;
  const std::string& k = impl_->keys.front();
  return k[0] == '\0' ? -static_cast<unsigned char>(k[1]) : static_cast<unsigned char>(k[0]);
}

std::string TerminalKeyboard::ReadKey() {
  impl_->Absorb();
  if (impl_->keys.empty()) return {};
  std::string k = std::move(impl_->keys.front());
  impl_->keys.pop_front();
  return k;
}

int TerminalKeyboard::fd() const { return impl_->fd; }

bool TerminalKeyboard::Absorb() { return impl_->Absorb(); }

int TerminalKeyboard::PendingTimeoutMs() { return impl_->decoder.PendingTimeoutMs(MonotonicNowMs()); }

}  // namespace tapdek
