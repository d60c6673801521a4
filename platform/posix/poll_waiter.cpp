#include "platform/posix/poll_waiter.h"

#include <errno.h>
#include <poll.h>
#include <signal.h>
#include <time.h>

#include <cstdint>

#include "platform/line.h"
#include "platform/local_screen.h"
#include "platform/posix/signals.h"
#include "platform/posix/system_clock.h"
#include "platform/posix/terminal_keyboard.h"

namespace tapdek {
namespace {

// A wait without limit whose descriptor went bad still returns after this
// long, so that the caller gets to notice.
constexpr int kStuckWaitMs = 1000;


void ThrowIfTerminated() {
  if (TerminationRequested()) throw Terminated{TerminationSignal()};
}

bool StillReadable(int fd) {
  pollfd p{fd, POLLIN, 0};
  return ::poll(&p, 1, 0) > 0 && p.revents != 0;
}

}  // namespace

void PollWaiter::Wait(Line* line, int timeout_ms) { WaitFor(line, timeout_ms, true); }

void PollWaiter::Sleep(Line* line, int timeout_ms) { WaitFor(line, timeout_ms, false); }

void PollWaiter::WaitFor(Line* line, int timeout_ms, bool input_ends_it) {
  // What the door sent goes out before it sleeps; a flush to a caller who
  // stopped reading watches for the signals too.
  if (screen_ != nullptr) screen_->Flush();
  if (line != nullptr) line->Flush();
  ThrowIfTerminated();
  // Input that came after the loop last looked is in the kernel, or was
  // taken by a look that did not consume it; either way it is news the loop
  // has not seen, and the wait ends at once. Input already seen does not end
  // it, so a loop that leaves input unread (a delay) does not spin.
  // Asleep, only the caller's going is news (a lost line gives up its fd):
  // what the line knows of it unseen, and a hang-up since, which ppoll
  // reports at once; the caller's bytes wait in the kernel.
  bool news = line != nullptr && (input_ends_it ? line->Absorb() : line->AbsorbKnown());
  if (!input_ends_it) news = news && line->PollFd() < 0;
  news = keyboard_.Absorb() || news;
  if (news) return;

  int line_fd = line != nullptr ? line->PollFd() : -1;
  int key_fd = keyboard_.fd();
  // A signal that came while the door computed waits here, and ends the
  // wait at once.
  const int signal_fd = SignalFd();
  bool limited = timeout_ms >= 0;
  int64_t deadline = MonotonicNowMs() + (limited ? timeout_ms : 0);

  for (;;) {
    int wait_ms = -1;
    if (limited) {
      const int64_t left = deadline - MonotonicNowMs();
      wait_ms = left > 0 ? static_cast<int>(left) : 0;
    }
    const int pending = keyboard_.PendingTimeoutMs();
    if (pending >= 0 && (wait_ms < 0 || pending < wait_ms)) wait_ms = pending;

    pollfd fds[3];
    nfds_t n = 0;
    // Asleep, the line is watched for a hang-up alone (POLLHUP and POLLERR
    // come whatever is asked): the caller's bytes wait in the kernel.
    const short line_events = input_ends_it ? POLLIN | POLLRDHUP : POLLRDHUP;
    if (line_fd >= 0) fds[n++] = pollfd{line_fd, line_events, 0};
    if (key_fd >= 0) fds[n++] = pollfd{key_fd, POLLIN, 0};
    const nfds_t watched = n;
    if (signal_fd >= 0) fds[n++] = pollfd{signal_fd, POLLIN, 0};
    timespec ts{wait_ms / 1000, (wait_ms % 1000) * 1000000L};
    const int r = ::ppoll(fds, n, wait_ms < 0 ? nullptr : &ts, nullptr);
    // A fault signal another process sent went through its handler, which
    // left it at the signal descriptor: looked at on the next pass.
    if (r < 0 && errno == EINTR) continue;
    if (r <= 0) return;  // timeout
    if (watched < n && fds[watched].revents != 0) {
      TakeSignals();
      ThrowIfTerminated();
      if (HangupReceived()) return;  // the caller looks at the line
    }

    bool ready = false, stuck = false;
    for (nfds_t i = 0; i < watched; ++i) {
      const short ev = fds[i].revents;
      if (ev == 0) continue;
      const bool is_line = fds[i].fd == line_fd;
      // Whatever the line reports, bytes or a hang-up, it takes in first:
      // news of either ends the wait, so that the loop sees a caller who
      // hung up at once rather than at its timeout.
      if (is_line && line->Absorb() && (input_ends_it || line->PollFd() < 0)) return;
      // A descriptor that reports a hang-up, or stays readable after its
      // input was taken (end of file, a full buffer), would report so on
      // every pass; it is left out for the rest of this wait.
      bool drop = (ev & (POLLHUP | POLLERR | POLLNVAL | POLLRDHUP)) != 0;
      if (!drop && is_line) {
        // Taken once more, so that bytes arriving in between are not
        // mistaken for a descriptor stuck at readable.
        if (StillReadable(line_fd)) {
          line->Absorb();
          drop = StillReadable(line_fd);
        }
      } else if (!drop) {
        keyboard_.Absorb();  // reads the terminal dry; it gives up its fd at end of file
        drop = keyboard_.fd() < 0;
      }
      if (drop) {
        stuck = true;
        (is_line ? line_fd : key_fd) = -1;
      } else {
        ready = true;
      }
    }
    if (ready) return;
    if (stuck && !limited) {
      limited = true;
      deadline = MonotonicNowMs() + kStuckWaitMs;
    }
  }
}

}  // namespace tapdek
