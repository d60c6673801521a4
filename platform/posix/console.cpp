#include "platform/posix/console.h"
#include "platform/error.h"
#include "platform/posix/own_descriptors.h"
#include "platform/posix/settings.h"

#include <errno.h>
#include <fcntl.h>
#include <langinfo.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

#include <clocale>
#include <cstring>
#include <string>

namespace tapdek {
namespace {

constexpr int kNeedCols = 80, kNeedRows = 25;

// An opened /dev/tty reports itself to fstat, never the terminal behind it,
// so the controlling terminal is recognised by asking fd for its session: that
// only succeeds on the process's own controlling terminal.
// TIOCGSID answers only for the caller's own controlling terminal (ENOTTY
// for anything else, a terminal or not): one look, not two.
bool IsControllingTerminal(int fd) { return tcgetsid(fd) != -1; }

bool LocaleIsUtf8() {
  std::setlocale(LC_CTYPE, "");
  return std::strcmp(nl_langinfo(CODESET), "UTF-8") == 0;
}

[[noreturn]] void Refuse(const std::string& path, ErrorKind kind, const std::string& why) {
  throw FatalError(kind, "TAPDEK_CONSOLE=" + path, why);
}

[[noreturn]] void Refuse(const std::string& path, int error) {
  switch (error) {
    case ENOENT: Refuse(path, ErrorKind::kNotFound, "no such terminal");
    case ENOTDIR: Refuse(path, ErrorKind::kFolderNotFound, "no such terminal");
    case EACCES:
    case EPERM: Refuse(path, ErrorKind::kPermission, "permission denied");
    default: Refuse(path, ErrorKind::kSystem, std::strerror(error));
  }
}

// The terminal TAPDEK_CONSOLE names, open for reading and writing. Whatever
// else the path is, it is refused before anything could write to it: the
// path is first taken without opening what it names (O_PATH), and only a
// character device is opened, through that same descriptor, so a path
// swapped in between cannot be written either.
int OpenNamedTerminal(const std::string& path) {
  const int where = ::open(path.c_str(), O_PATH | O_CLOEXEC);
  if (where < 0) Refuse(path, errno);
  struct stat st {};
  const bool known = fstat(where, &st) == 0;
  if (!known || !S_ISCHR(st.st_mode)) {
    ::close(where);
    if (known && S_ISDIR(st.st_mode)) Refuse(path, ErrorKind::kNotATerminal, "a folder, not a terminal");
    if (known && S_ISREG(st.st_mode)) Refuse(path, ErrorKind::kNotATerminal, "a file, not a terminal");
    Refuse(path, ErrorKind::kNotATerminal, "not a terminal");
  }
  int fd = ::open(("/proc/self/fd/" + std::to_string(where)).c_str(), O_RDWR | O_NOCTTY | O_CLOEXEC);
  int open_error = errno;
  if (fd < 0 && open_error == ENOENT) {
    // No /proc: the path once more, and nothing written unless it is still
    // the device looked at.
    fd = ::open(path.c_str(), O_RDWR | O_NOCTTY | O_CLOEXEC);
    open_error = errno;
    struct stat now {};
    if (fd >= 0 && (fstat(fd, &now) != 0 || now.st_dev != st.st_dev || now.st_ino != st.st_ino)) {
      ::close(fd);
      ::close(where);
      Refuse(path, ErrorKind::kSystem, "changed while it was opened");
    }
  }
  ::close(where);
  if (fd < 0) Refuse(path, open_error);
  if (!isatty(fd)) {
    ::close(fd);
    Refuse(path, ErrorKind::kNotATerminal, "not a terminal");
  }
  return fd;
}

}  // namespace

Console OpenConsole(bool line_is_stdio) {
  Console console;
  // A blank setting (an empty line of a BBS's environment template) is no
  // setting: the caller's own terminal is then still kept from the screen.
  const std::string named = Setting("TAPDEK_CONSOLE");
  // Headless doors start by the hundred on busy hosts: no locale to load
  // and nothing opened unless there is a terminal to show on.
  if (named == "none") return console;
  int fd;
  if (!named.empty()) {
    fd = OpenNamedTerminal(named);  // the sysop asked for it: a bad one is an error
  } else {
    if (line_is_stdio && (IsControllingTerminal(0) || IsControllingTerminal(1))) {
      return console;  // the caller's own pseudo-terminal must not get the sysop's screen
    }
    // No terminal to be had is no error: stderr may be the caller's line,
    // so the door runs headless in silence.
    fd = ::open("/dev/tty", O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) return console;
  }
  console.utf8 = LocaleIsUtf8();
  const std::string charset = Setting("TAPDEK_CHARSET");
  if (charset == "utf8") console.utf8 = true;
  if (charset == "cp437") console.utf8 = false;
  // Above any descriptor the BBS may hand over, so that no line named by
  // number is the sysop's screen.
  console.fd = KeepAsOwn(fd, named.empty() ? "the sysop's terminal /dev/tty" : "TAPDEK_CONSOLE=" + named, true);
  console.owned = true;

  winsize ws{};
  if (ioctl(console.fd, TIOCGWINSZ, &ws) == 0 && ws.ws_col != 0 && ws.ws_row != 0 &&
      (ws.ws_col < kNeedCols || ws.ws_row < kNeedRows)) {
    console.notice = "tapdek: the local screen needs 80 x 25; this terminal is " + std::to_string(ws.ws_col) +
                     " x " + std::to_string(ws.ws_row) + ".";
  }
  return console;
}

void CloseConsole(Console& console) {
  if (console.owned && console.fd >= 0) {
    ForgetOwn(console.fd);
    ::close(console.fd);
  }
  console.fd = -1;
  console.owned = false;
}

}  // namespace tapdek
