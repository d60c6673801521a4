#include "platform/terminal_modes.h"

#include <errno.h>
#include <unistd.h>

#include "platform/signals.h"

namespace tapdek {
namespace {

// TCSANOW, never TCSAFLUSH: keys typed ahead of the door must stay queued.
void Set(int fd, const termios& mode) {
  while (tcsetattr(fd, TCSANOW, &mode) != 0 && errno == EINTR) {
  }
}

}  // namespace

TerminalModes::~TerminalModes() {
  Restore();
  for (const Saved& s : saved_) ForgetTerminalForFault(s.fd);
}

void TerminalModes::MakeRaw(int fd) {
  termios original;
  if (fd < 0 || tcgetattr(fd, &original) != 0) return;
  termios raw = original;
  raw.c_iflag &= ~(IXON | ICRNL | INLCR | IGNCR | ISTRIP | BRKINT | PARMRK);
  raw.c_oflag &= ~OPOST;
  raw.c_lflag &= ~(ECHO | ECHONL | ICANON | ISIG | IEXTEN);
  raw.c_cflag = (raw.c_cflag & ~CSIZE) | CS8;
  raw.c_cc[VMIN] = 0;
  raw.c_cc[VTIME] = 0;
  for (Saved& s : saved_) {
    if (s.fd == fd) {  // already ours: keep the mode it was found in
      s.raw = raw;
      Set(fd, raw);
      return;
    }
  }
  saved_.push_back(Saved{fd, original, raw});
  RememberTerminalForFault(fd, original);
  Set(fd, raw);
}

void TerminalModes::Restore() {
  for (auto it = saved_.rbegin(); it != saved_.rend(); ++it) Set(it->fd, it->original);
}

void TerminalModes::Reapply() {
  for (const Saved& s : saved_) Set(s.fd, s.raw);
}

}  // namespace tapdek
