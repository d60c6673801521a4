#include "platform/posix/own_descriptors.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>

namespace tapdek {
namespace {

constexpr int kLowestOwn = 10;
constexpr size_t kMaxOwn = 8;

struct Own {
  int fd = -1;
  dev_t rdev = 0;  // a terminal's device; 0 for anything else
  std::string what;
};

// The door is single-threaded; the list is short and kept for the process.
int g_floor = kLowestOwn;
std::array<Own, kMaxOwn> g_own;

}  // namespace

void SetOwnDescriptorFloor(int highest_named) { g_floor = std::max(kLowestOwn, highest_named + 1); }

int KeepAsOwn(int fd, std::string_view what, bool terminal) {
  if (fd < 0) return fd;
  if (fd < g_floor) {
    const int high = fcntl(fd, F_DUPFD_CLOEXEC, g_floor);
    if (high >= 0) {
      close(fd);
      fd = high;
    }
  }
  for (Own& own : g_own) {
    if (own.fd >= 0 && own.fd != fd) continue;
    own.fd = fd;
    own.what = std::string(what);
    struct stat st {};
    own.rdev = terminal && fstat(fd, &st) == 0 && S_ISCHR(st.st_mode) ? st.st_rdev : 0;
    break;
  }
  return fd;
}

void ForgetOwn(int fd) {
  for (Own& own : g_own)
    if (own.fd == fd && fd >= 0) own = Own{};
}

std::string OwnDescriptorName(int fd) {
  for (const Own& own : g_own)
    if (own.fd == fd && fd >= 0) return own.what;
  return {};
}

namespace {

bool AnyOwnTerminal() {
  return std::any_of(g_own.begin(), g_own.end(), [](const Own& o) { return o.fd >= 0 && o.rdev != 0; });
}

std::string OwnTerminalOf(const struct stat& st) {
  if (!S_ISCHR(st.st_mode)) return {};
  for (const Own& own : g_own)
    if (own.fd >= 0 && own.rdev != 0 && own.rdev == st.st_rdev) return own.what;
  return {};
}

}  // namespace

std::string OwnTerminalLike(int fd) {
  if (!AnyOwnTerminal()) return {};  // the usual headless door: no system call
  struct stat st {};
  return fstat(fd, &st) == 0 ? OwnTerminalOf(st) : std::string();
}

std::string OwnTerminalAt(const std::string& path) {
  if (!AnyOwnTerminal()) return {};
  struct stat st {};
  return stat(path.c_str(), &st) == 0 ? OwnTerminalOf(st) : std::string();
}

std::string NotHandedOver(int fd) {
  if (fd < 0 || fcntl(fd, F_GETFD) == -1) return "not open (Bad file descriptor)";
  // Only a descriptor that was closed when the door started can be one of
  // its own: the BBS handed over none of that number.
  const std::string own = OwnDescriptorName(fd);
  if (!own.empty()) return "not open (the door's own " + own + " took the number)";
  const std::string terminal = OwnTerminalLike(fd);
  if (!terminal.empty()) return "the same terminal as " + terminal + ": the caller would get the sysop's screen";
  return {};
}

}  // namespace tapdek
