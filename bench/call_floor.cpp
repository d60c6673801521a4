// call_floor: the least a RIPscrip call can cost. It writes the bytes the
// door writes to a RIPscrip caller and waits the waits the door waits, and
// does nothing else, so that call_bench can hold the door against it.
//
//   call_floor [NODE] [--line=stdio]
//
// With --line=stdio the caller is on standard input and output (a terminal
// there is made raw, as the door makes it, and put back); otherwise on the
// descriptor TAPDEK_COM1=fd:N names, 3 when it names none. No file is read,
// no setting is checked: the floor is not a door.

#include <errno.h>
#include <stdlib.h>
#include <string.h>
#include <sys/socket.h>
#include <termios.h>
#include <time.h>
#include <unistd.h>

#include <string>

#include "bench/call_stream.h"
#include "platform/posix/terminal_modes.h"

namespace {

bool WriteAll(int fd, const std::string& bytes) {
  size_t done = 0;
  while (done < bytes.size()) {
    const ssize_t n = write(fd, bytes.data() + done, bytes.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    done += static_cast<size_t>(n);
  }
  return true;
}

void SleepUntil(clockid_t clock, const timespec& at) {
  while (clock_nanosleep(clock, TIMER_ABSTIME, &at, nullptr) == EINTR) {
  }
}

}  // namespace

int main(int argc, char** argv) {
  int in = 3, out = 3;
  bool stdio = false;
  for (int i = 1; i < argc; ++i) stdio |= strcmp(argv[i], "--line=stdio") == 0;
  if (stdio) {
    in = 0;
    out = 1;
  } else if (const char* com = getenv("TAPDEK_COM1"); com != nullptr && strncmp(com, "fd:", 3) == 0) {
    in = out = atoi(com + 3);
  }
  const tapdek::bench::CallStream stream = tapdek::bench::RipCallStream();

  termios saved{};
  const bool tty = tcgetattr(out, &saved) == 0;
  if (tty) {
    termios raw = saved;
    tapdek::SetRawMode(raw, tapdek::CharacterFormat::kEightBitsNoParity);  // the door's line's raw mode
    tcsetattr(out, TCSANOW, &raw);
  }
  if (!WriteAll(out, stream.to_query)) return 1;

  // The reply window: up to the second change after the next one.
  timespec now{};
  clock_gettime(CLOCK_REALTIME, &now);
  SleepUntil(CLOCK_REALTIME, timespec{now.tv_sec + 2, 0});
  char reply[256];
  if (tty) {
    (void)!read(in, reply, sizeof reply);  // raw with VMIN 0: never waits
  } else {
    (void)!recv(in, reply, sizeof reply, MSG_DONTWAIT);
  }

  if (!WriteAll(out, stream.after_reply)) return 1;

  // The exit delay: until the rounded time of day is two seconds on.
  clock_gettime(CLOCK_REALTIME, &now);
  const long frac_ns = now.tv_nsec;
  const long to_rounded_ns = frac_ns < 500'000'000 ? -frac_ns : 1'000'000'000 - frac_ns;
  const long long length_ns = 1'500'000'000LL + to_rounded_ns;
  timespec mono{};
  clock_gettime(CLOCK_MONOTONIC, &mono);
  const long long end_ns = mono.tv_sec * 1'000'000'000LL + mono.tv_nsec + length_ns;
  SleepUntil(CLOCK_MONOTONIC, timespec{static_cast<time_t>(end_ns / 1'000'000'000), static_cast<long>(end_ns % 1'000'000'000)});

  if (tty) tcsetattr(out, TCSANOW, &saved);
  return 0;
}
