#include "platform/posix/fd_line.h"

#include <errno.h>
#include <fcntl.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>

#include "platform/posix/signals.h"
#include "platform/posix/terminal_modes.h"

namespace tapdek {
namespace {

// Enough passes to empty a full buffer several times over; a caller who
// floods faster than that is read again on the next call.
constexpr int kMaxReadsPerAbsorb = 64;

int64_t NowMs() {
  return std::chrono::duration_cast<std::chrono::milliseconds>(
             std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

}  // namespace

FdLine::FileId FdLine::Identify(int fd) {
  struct stat st {};
  if (fstat(fd, &st) != 0) return {.error = errno};
  return {true, S_ISSOCK(st.st_mode), st.st_dev, st.st_ino, 0};
}

FdLine::FdLine(int read_fd, int write_fd, bool owned)
    : read_fd_(read_fd),
      write_fd_(write_fd),
      owned_(owned),
      read_id_(Identify(read_fd)),
      write_id_(write_fd == read_fd ? read_id_ : Identify(write_fd)),
      read_is_socket_(read_id_.socket),
      write_is_socket_(write_id_.socket) {}

FdLine::~FdLine() { Close(); }

bool FdLine::SaveMode(int fd, tcflag_t cflag_off) {
  termios mode{};
  if (tcgetattr(fd, &mode) != 0) return false;
  mode.c_cflag &= ~cflag_off;
  Remember(fd, mode);
  return true;
}

void FdLine::Remember(int fd, const termios& mode) {
  for (int i = 0; i < saved_count_; ++i)
    if (saved_[i].fd == fd) return;
  if (saved_count_ < 2) saved_[saved_count_++] = {fd, mode};
}

void FdLine::MakeTerminalsRaw() {
  // One descriptor for both ways is looked at and made raw once.
  const int count = write_fd_ == read_fd_ ? 1 : 2;
  for (int i = 0; i < count; ++i) {
    const int fd = i == 0 ? read_fd_ : write_fd_;
    // Standard input and output are often one terminal: its mode is saved
    // once, before it is changed.
    if (i == 1 && read_id_.known && write_id_.known && read_id_.dev == write_id_.dev &&
        read_id_.ino == write_id_.ino)
      continue;
    // A socket has no mode to read.
    if ((i == 0 ? read_id_ : write_id_).socket) continue;
    // One read of the mode serves as the one saved and the one changed.
    termios raw{};
    if (tcgetattr(fd, &raw) != 0) continue;
    Remember(fd, raw);
    SetRawMode(raw, CharacterFormat::kEightBitsNoParity);
    SetTerminalMode(fd, raw);
  }
}

bool FdLine::Take(bool to_the_end) {
  if (gone()) return false;
  bool took = false;
  char chunk[4096];
  for (int pass = 0; pass < kMaxReadsPerAbsorb; ++pass) {
    ssize_t n;
    if (read_is_socket_) {
      // A socket is read with MSG_DONTWAIT straight away: one system call a
      // look at the carrier is what a call costs.
      n = recv(read_fd_, chunk, sizeof chunk, MSG_DONTWAIT);
    } else {
      pollfd p{read_fd_, POLLIN, 0};
      const int ready = poll(&p, 1, 0);
      if (ready < 0) {
        if (errno == EINTR) continue;
        MarkGone();
        return true;
      }
      if (ready == 0) return took;
      if (p.revents & (POLLERR | POLLNVAL)) {
        MarkGone();
        return true;
      }
      if (!(p.revents & POLLIN)) {
        if (!(p.revents & POLLHUP)) return took;
        MarkGone();
        return true;
      }
      n = read(read_fd_, chunk, sizeof chunk);
    }
    if (n > 0) {
      input_.Keep(chunk, static_cast<size_t>(n));
      took = true;
      // Short of the chunk, the kernel held no more bytes: another look
      // would only say so, or find that the caller went after them, which
      // the next look or wait finds as well.
      if (!to_the_end && static_cast<size_t>(n) < sizeof chunk) return took;
      continue;
    }
    if (n < 0 && errno == EINTR) continue;
    if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) return took;
    // End of file, EIO from a hung-up terminal, ECONNRESET: the caller is gone.
    MarkGone();
    return true;
  }
  return took;
}

bool FdLine::Absorb() {
  bool news = Take();
  if (!gone() && HangupReceived()) {
    MarkGone();  // a SIGHUP taken outside the waiter's ppoll leaves nothing pending
    news = true;
  }
  return input_.Report(news);
}

bool FdLine::AbsorbKnown() {
  bool news = false;
  if (!gone() && HangupReceived()) {
    MarkGone();
    news = true;
  }
  return input_.Report(news);
}

bool FdLine::CarrierDetect() {
  if (gone()) return false;
  // One look at the line and at the signals waiting: a SIGHUP that came
  // since the last wait is a lost carrier here too.
  bool line_news = true;
  if (const int signal_fd = SignalFd(); signal_fd >= 0) {
    pollfd p[2] = {{read_fd_, POLLIN | POLLRDHUP, 0}, {signal_fd, POLLIN, 0}};
    if (poll(p, 2, 0) >= 0) {
      if (p[1].revents != 0) TakeSignals();
      line_news = p[0].revents != 0;
    }
  }
  if (HangupReceived()) {
    MarkGone();
    return false;
  }
  // Bytes taken here are not shown to the loop: news for its next wait.
  if (line_news && Take(/*to_the_end=*/true)) input_.Unseen();
  return !gone();
}

bool FdLine::CarrierKnown() {
  if (gone()) return false;
  if (HangupReceived()) {
    MarkGone();
    return false;
  }
  return true;
}

bool FdLine::ByteWaiting() {
  // A door that looks for an answer has shown the question.
  Flush();
  // A byte already taken in waits: the kernel is asked once they are used up.
  if (!input_.empty()) {
    input_.Shown(false, gone());
    return true;
  }
  const bool news = Take();  // before the look at the loss it may find
  input_.Shown(news, gone());
  return !input_.empty();
}

int FdLine::ReadByte() {
  Flush();
  // What is buffered is handed out without a system call a byte; the kernel
  // is asked again once it is used up.
  if (input_.empty() && Take()) input_.Unseen();
  return input_.Pop();
}

size_t FdLine::TakeBuffered(char* out, size_t max) {
  return input_.Move(out, max);
}

void FdLine::PurgeInput() {
  const bool news = Take();  // before the look at the loss it may find
  input_.Shown(news, gone());
  input_.Clear();
}

bool FdLine::Send(std::string_view bytes) {
  // A call's output is some thirty sends between two waits: queued, it goes
  // out in a few writes rather than one system call (or more) a send.
  if (gone() || cut_) return false;
  output_.append(bytes);
  return output_.size() < kSendQueue || Flush();
}

bool FdLine::Flush() { return HandOver(true); }

bool FdLine::FlushWhatFits() { return HandOver(false); }

bool FdLine::HandOver(bool wait_for_room) {
  // A hang-up since the last look shows as a failed write or the SIGHUP
  // flag below. Once a door asked to end has left bytes behind, nothing
  // more goes: the caller's stream stops whole, without a hole in it.
  if (gone() || cut_) {
    output_.clear();
    return false;
  }
  if (output_.empty()) return true;
  const std::string_view bytes = output_;

  // A socket is written with MSG_DONTWAIT; anything else is made
  // non-blocking at the first send, once, and put back by Close with the
  // terminal modes (the description may be shared with the BBS).
  if (!write_is_socket_ && !nonblocking_set_) {
    nonblocking_set_ = true;
    const int flags = fcntl(write_fd_, F_GETFL);
    if (flags >= 0 && !(flags & O_NONBLOCK) && fcntl(write_fd_, F_SETFL, flags | O_NONBLOCK) == 0)
      saved_flags_ = flags;
  }

  size_t done = 0;
  int64_t stall_deadline = NowMs() + stall_ms_;
  while (done < bytes.size()) {
    if (HangupReceived()) {
      MarkGone();
      break;
    }
    const char* data = bytes.data() + done;
    const size_t left = bytes.size() - done;
    const ssize_t n = write_is_socket_ ? send(write_fd_, data, left, MSG_NOSIGNAL | MSG_DONTWAIT)
                                       : write(write_fd_, data, left);
    if (n > 0) {
      done += static_cast<size_t>(n);
      stall_deadline = NowMs() + stall_ms_;
      continue;
    }
    if (n < 0 && errno == EINTR) continue;
    if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
      // What does not fit now stays queued for a flush that may wait.
      if (!wait_for_room) {
        output_.erase(0, done);
        return true;
      }
      // A door asked to end hands over what the kernel takes, but must not
      // sit out a stalled caller first; the waiter ends it at the next wait.
      if (TerminationRequested()) {
        cut_ = true;
        break;
      }
      const int64_t wait_ms = stall_deadline - NowMs();
      if (wait_ms <= 0) {
        stalled_ = true;
        MarkGone();
        break;
      }
      // A signal that comes while the caller takes nothing ends the wait:
      // the loop's top and the next EAGAIN look at what it brought.
      const int signal_fd = SignalFd();
      pollfd p[2] = {{write_fd_, POLLOUT, 0}, {signal_fd, POLLIN, 0}};
      const timespec ts{static_cast<time_t>(wait_ms / 1000), static_cast<long>(wait_ms % 1000) * 1000000};
      const int ready = ppoll(p, signal_fd >= 0 ? 2 : 1, &ts, nullptr);
      if (ready < 0 && errno != EINTR) {
        MarkGone();
        break;
      }
      if (ready > 0 && p[1].revents != 0) TakeSignals();
      if (ready > 0 && (p[0].revents & (POLLERR | POLLNVAL | POLLHUP)) && !(p[0].revents & POLLOUT)) {
        MarkGone();
        break;
      }
      continue;
    }
    // EPIPE, EIO, ECONNRESET, or a write that took nothing.
    MarkGone();
    break;
  }

  // What did not go out is dropped with the carrier (or with the door).
  const bool all = done == bytes.size();
  output_.clear();
  return all && !gone();
}

bool FdLine::OutputEmpty() {
  Flush();
  if (gone()) return true;  // nothing still queued can reach the caller now
  int queued = 0;
  if (ioctl(write_fd_, TIOCOUTQ, &queued) != 0) return true;
  return queued == 0;
}

void FdLine::Close() {
  if (closed_) return;
  Flush();
  BeforeRestore();
  if (saved_flags_ >= 0) fcntl(write_fd_, F_SETFL, saved_flags_);
  saved_flags_ = -1;
  for (int i = saved_count_ - 1; i >= 0; --i) SetTerminalMode(saved_[i].fd, saved_[i].mode);
  saved_count_ = 0;
  if (owned_) {
    close(read_fd_);
    if (write_fd_ != read_fd_) close(write_fd_);
  }
  closed_ = true;
  input_.Reset();
}

}  // namespace tapdek
