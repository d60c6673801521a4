#include "platform/posix/setup_probe.h"

#include <errno.h>
#include <fcntl.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

#include <cstring>

#include "platform/pure/line_name.h"
#include "platform/pure/passwd_name.h"
#include "platform/posix/file_system.h"
#include "platform/posix/tcp_line.h"

namespace tapdek {
namespace {

constexpr int kNeedCols = 80, kNeedRows = 25;

bool IsOpen(int fd) { return fcntl(fd, F_GETFD) != -1; }

// As OpenConsole tells the caller's own terminal from the sysop's.
bool IsControllingTerminal(int fd) { return isatty(fd) && tcgetsid(fd) != -1; }

std::string Kind(int fd) {
  if (isatty(fd)) return "a terminal";
  struct stat st;
  if (fstat(fd, &st) != 0) return "of an unknown kind";
  if (S_ISSOCK(st.st_mode)) return "a socket";
  if (S_ISFIFO(st.st_mode)) return "a pipe";
  if (S_ISREG(st.st_mode)) return "a regular file";
  if (S_ISCHR(st.st_mode)) return "a character device that is not a terminal";
  if (S_ISDIR(st.st_mode)) return "a folder";
  return "a file of another kind";
}

std::string CurrentFolder() {
  char buf[4096];
  return getcwd(buf, sizeof buf) != nullptr ? buf : ".";
}

// Opened without waiting for a carrier, without becoming our controlling
// terminal, and closed before anything is changed.
int OpenQuietly(const std::string& path) { return open(path.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC); }

// Why `path` is no terminal (a missing one in the words the door's console
// or line opener uses); empty when it is a character device, the only kind
// opened to look closer.
std::string NotADevice(const std::string& path, bool console) {
  struct stat st;
  if (stat(path.c_str(), &st) != 0) {
    if (!console) return std::strerror(errno);
    if (errno == ENOENT || errno == ENOTDIR) return "no such terminal";
    if (errno == EACCES || errno == EPERM) return "permission denied";
    return std::strerror(errno);
  }
  if (S_ISDIR(st.st_mode)) return "a folder, not a terminal";
  if (S_ISREG(st.st_mode)) return "a file, not a terminal";
  if (!S_ISCHR(st.st_mode)) return "not a terminal";
  return "";
}

std::string SizeNote(int fd) {
  winsize ws{};
  if (ioctl(fd, TIOCGWINSZ, &ws) != 0 || ws.ws_col == 0 || ws.ws_row == 0) return "";
  std::string note = " of " + std::to_string(ws.ws_col) + " x " + std::to_string(ws.ws_row);
  if (ws.ws_col < kNeedCols || ws.ws_row < kNeedRows) note += " (smaller than the 80 x 25 the local screen needs)";
  return note;
}

bool ProbeDescriptor(int fd, std::string& found, std::string& error, ErrorKind& kind) {
  const std::string name = "descriptor " + std::to_string(fd);
  if (!IsOpen(fd)) {
    kind = ErrorKind::kNotOpen;
    error = name + " is not open (" + std::strerror(errno) + ")";
    return false;
  }
  found = name + " is open: " + Kind(fd);
  return true;
}

}  // namespace

bool PosixSetupProbe::ProbeLine(const std::string& line_name, std::string& found, std::string& error,
                                ErrorKind& kind) {
  const LineName line = ParseLineName(line_name);
  kind = ErrorKind::kSystem;
  if (line.kind == LineName::Kind::kStdio) {
    for (int fd : {0, 1}) {
      if (!IsOpen(fd)) {
        kind = ErrorKind::kNotOpen;
        error = std::string(fd == 0 ? "standard input" : "standard output") + " is not open";
        return false;
      }
    }
    found = "standard input is " + Kind(0) + ", standard output " + Kind(1);
    return true;
  }
  if (line.kind == LineName::Kind::kBadFd) {
    kind = ErrorKind::kBadValue;
    error = "not a descriptor number";
    return false;
  }
  if (line.kind == LineName::Kind::kFd || line.kind == LineName::Kind::kTelnetFd ||
      line.kind == LineName::Kind::kTelnetAnswerFd)
    return ProbeDescriptor(line.fd, found, error, kind);
  if (line.kind == LineName::Kind::kTcp) {
    Error refused;
    if (!CheckLoopbackAddress(line.rest, refused)) {
      kind = refused.kind;
      error = refused.failure;
      return false;
    }
    found = "a loopback address; not connected by the check (the BBS must listen there when the door starts)";
    return true;
  }
  error = NotADevice(line_name, /*console=*/false);
  if (!error.empty()) return false;
  const int fd = OpenQuietly(line_name);
  if (fd < 0) {
    error = std::strerror(errno);
    return false;
  }
  const bool terminal = isatty(fd);
  close(fd);
  if (!terminal) {
    kind = ErrorKind::kNotATerminal;
    error = "not a terminal device";
    return false;
  }
  found = "opens: a terminal device";
  return true;
}

bool PosixSetupProbe::ProbeConsole(const std::string& setting, bool line_is_stdio, std::string& found,
                                   std::string& error) {
  if (setting == "none") {
    found = "none: the door runs without a sysop screen";
    return true;
  }
  const bool named = !setting.empty();
  if (named) {
    const std::string why = NotADevice(setting, /*console=*/true);
    if (!why.empty()) {
      error = setting + ": " + why;
      return false;
    }
  }
  const int fd = OpenQuietly(named ? setting : "/dev/tty");
  if (fd < 0) {
    if (named) {
      error = setting + ": " + std::strerror(errno);
      return false;
    }
    found = "no controlling terminal: the door runs without a sysop screen";
    return true;
  }
  const bool terminal = isatty(fd);
  const std::string size = terminal ? SizeNote(fd) : "";
  close(fd);
  if (named) {
    if (!terminal) {
      error = setting + ": not a terminal";
      return false;
    }
    found = setting + ": a terminal" + size;
    return true;
  }
  if (line_is_stdio && (IsControllingTerminal(0) || IsControllingTerminal(1))) {
    found = "the controlling terminal is the caller's line (stdio): the door runs without a sysop screen";
    return true;
  }
  found = "the controlling terminal" + size;
  return true;
}

bool PosixSetupProbe::ProbeAppend(const std::string& path, std::string& found, std::string& error) {
  struct stat st;
  if (stat(path.c_str(), &st) == 0) {
    if (!S_ISREG(st.st_mode)) {
      error = "not a regular file";
      return false;
    }
    if (access(path.c_str(), W_OK) != 0) {
      error = std::strerror(errno);
      return false;
    }
    found = "can be appended to";
    return true;
  }
  if (errno != ENOENT) {
    error = std::strerror(errno);
    return false;
  }
  const size_t slash = path.rfind('/');
  std::string folder = slash == std::string::npos ? "." : slash == 0 ? "/" : path.substr(0, slash);
  const std::string shown = folder == "." ? CurrentFolder() : folder;
  if (stat(folder.c_str(), &st) != 0) {
    error = "folder " + shown + ": " + std::strerror(errno);
    return false;
  }
  if (!S_ISDIR(st.st_mode)) {
    error = shown + " is not a folder";
    return false;
  }
  // Creating a file needs write and search permission on its folder.
  if (access(folder.c_str(), W_OK | X_OK) != 0) {
    error = "the file cannot be made in folder " + shown + ": " + std::strerror(errno);
    return false;
  }
  found = "not there yet; the first call makes it";
  return true;
}

bool PosixSetupProbe::FolderExists(const std::string& path) {
  struct stat st;
  const std::string found = ResolvePathIgnoringCase(path).value_or(path);
  return stat(found.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// From the password file itself: the C library's look-up goes through the
// name services, which would link their modules and the DNS resolver into
// the door's static program (and the relocated data of its every start) for
// this one line of the setup check.
std::string PosixSetupProbe::UserName() {
  const uid_t uid = geteuid();
  std::string text;
  Error error;
  if (PosixFileSystem().ReadFile("/etc/passwd", text, error)) {
    if (std::string name = PasswdName(text, uid); !name.empty()) return name;
  }
  return "uid " + std::to_string(uid);
}

std::string PosixSetupProbe::AbsolutePath(const std::string& path) {
  if (!path.empty() && path[0] == '/') return path;
  return CurrentFolder() + "/" + (path.starts_with("./") ? path.substr(2) : path);
}

std::string PosixSetupProbe::FoundPath(const std::string& path) {
  return AbsolutePath(ResolvePathIgnoringCase(path).value_or(path));
}

}  // namespace tapdek
