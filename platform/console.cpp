#include "platform/console.h"

#include <fcntl.h>
#include <langinfo.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <clocale>
#include <cstdlib>
#include <cstring>

namespace tapdek {
namespace {

constexpr int kNeedCols = 80, kNeedRows = 25;

// An opened /dev/tty reports itself to fstat, never the terminal behind it,
// so the controlling terminal is recognised by asking fd for its session: that
// only succeeds on the process's own controlling terminal.
bool IsControllingTerminal(int fd) { return isatty(fd) && tcgetsid(fd) != -1; }

bool LocaleIsUtf8() {
  std::setlocale(LC_CTYPE, "");
  return std::strcmp(nl_langinfo(CODESET), "UTF-8") == 0;
}

}  // namespace

Console OpenConsole(bool line_is_stdio) {
  Console console;
  const char* named = std::getenv("TAPDEK_CONSOLE");
  // Headless doors start by the hundred on busy hosts: no locale to load.
  if (named != nullptr && std::strcmp(named, "none") == 0) return console;
  console.utf8 = LocaleIsUtf8();
  if (const char* cs = std::getenv("TAPDEK_CHARSET")) {
    if (std::strcmp(cs, "utf8") == 0) console.utf8 = true;
    if (std::strcmp(cs, "cp437") == 0) console.utf8 = false;
  }
  // stderr may be the caller's line, so a terminal that will not open is
  // passed over in silence: the door runs headless.
  const int fd = ::open(named != nullptr && named[0] != '\0' ? named : "/dev/tty",
                        O_RDWR | O_NOCTTY | O_CLOEXEC);
  if (fd < 0) return console;
  if (named == nullptr && line_is_stdio && (IsControllingTerminal(0) || IsControllingTerminal(1))) {
    ::close(fd);  // the caller's own pseudo-terminal must not get the sysop's screen
    return console;
  }
  console.fd = fd;
  console.owned = true;

  winsize ws{};
  if (ioctl(fd, TIOCGWINSZ, &ws) == 0 && ws.ws_col != 0 && ws.ws_row != 0 &&
      (ws.ws_col < kNeedCols || ws.ws_row < kNeedRows)) {
    console.notice = "tapdek: the local screen needs 80 x 25; this terminal is " + std::to_string(ws.ws_col) +
                     " x " + std::to_string(ws.ws_row) + ".";
  }
  return console;
}

void CloseConsole(Console& console) {
  if (console.owned && console.fd >= 0) ::close(console.fd);
  console.fd = -1;
  console.owned = false;
}

}  // namespace tapdek
