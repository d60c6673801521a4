#include "platform/posix/terminal_modes.h"

#include <errno.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <algorithm>
#include <iterator>

#include "platform/posix/signals.h"

namespace tapdek {
namespace {

// TCSANOW, never TCSAFLUSH: keys typed ahead of the door must stay queued.
void Set(int fd, const termios& mode) {
  while (!SetTerminalMode(fd, mode) && errno == EINTR) {
  }
}

}  // namespace

void SetRawMode(termios& mode, CharacterFormat format) {
  mode.c_iflag &= ~(IGNBRK | BRKINT | PARMRK | ISTRIP | INLCR | IGNCR | ICRNL | IXON | IXOFF);
  mode.c_oflag &= ~OPOST;
  mode.c_lflag &= ~(ECHO | ECHONL | ICANON | ISIG | IEXTEN);
  if (format == CharacterFormat::kEightBitsNoParity) mode.c_cflag = (mode.c_cflag & ~(CSIZE | PARENB)) | CS8;
  mode.c_cc[VMIN] = 0;
  mode.c_cc[VTIME] = 0;
}

bool SetTerminalMode(int fd, const termios& mode) {
#if defined(__x86_64__) || defined(__i386__) || defined(__aarch64__) || defined(__arm__) || defined(__riscv)
  // Here the kernel's termios is the C library's without its tail (the rest
  // of c_cc and the speeds, which c_cflag also holds): one ioctl, where
  // tcsetattr makes three.
  return ioctl(fd, TCSETS, &mode) == 0;
#else
  // Elsewhere (powerpc, mips, sparc...) the two differ in layout.
  return tcsetattr(fd, TCSANOW, &mode) == 0;
#endif
}

bool SameModes(const termios& a, const termios& b) {
  return a.c_iflag == b.c_iflag && a.c_oflag == b.c_oflag && a.c_cflag == b.c_cflag && a.c_lflag == b.c_lflag &&
         std::equal(std::begin(a.c_cc), std::end(a.c_cc), std::begin(b.c_cc));
}

TerminalModes::~TerminalModes() {
  Restore();
  for (const Saved& s : saved_) ForgetTerminalForFault(s.fd);
}

void TerminalModes::MakeRaw(int fd) {
  termios original;
  if (fd < 0 || tcgetattr(fd, &original) != 0) return;
  termios raw = original;
  SetRawMode(raw, CharacterFormat::kEightBitsNoParity);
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
