#include "testing/harness.h"

#include <errno.h>
#include <fcntl.h>
#include <poll.h>
#include <stdlib.h>
#include <string.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>
#include <vterm.h>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <stdexcept>

#include "platform/posix/file_writer.h"
#include "platform/posix/process.h"

namespace tapdek::e2e {
namespace {

namespace fs = std::filesystem;

// Milliseconds left until `deadline_ns`, at least 0.
int MsLeft(int64_t deadline_ns) {
  const int64_t left = deadline_ns - MonotonicNs();
  return left <= 0 ? 0 : static_cast<int>((left + 999'999) / 1'000'000);
}

bool WriteAll(int fd, const char* data, size_t size) {
  while (size > 0) {
    const ssize_t n = write(fd, data, size);
    if (n < 0) {
      if (errno == EINTR) continue;
      if (errno == EAGAIN) {
        pollfd p{fd, POLLOUT, 0};
        poll(&p, 1, 100);
        continue;
      }
      return false;
    }
    data += n;
    size -= static_cast<size_t>(n);
  }
  return true;
}

void CloseFd(int& fd) {
  if (fd >= 0) close(fd);
  fd = -1;
}

void Wake(const int (&pipe_fds)[2]) {
  if (pipe_fds[1] >= 0) {
    const char b = 1;
    (void)!write(pipe_fds[1], &b, 1);
  }
}

void AppendUtf8(std::string& out, uint32_t cp) {
  if (cp < 0x80) {
    out.push_back(static_cast<char>(cp));
  } else if (cp < 0x800) {
    out.push_back(static_cast<char>(0xC0 | (cp >> 6)));
    out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  } else if (cp < 0x10000) {
    out.push_back(static_cast<char>(0xE0 | (cp >> 12)));
    out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  } else {
    out.push_back(static_cast<char>(0xF0 | (cp >> 18)));
    out.push_back(static_cast<char>(0x80 | ((cp >> 12) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  }
}

}  // namespace

int64_t MonotonicNs() {
  timespec ts{};
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return static_cast<int64_t>(ts.tv_sec) * 1'000'000'000 + ts.tv_nsec;
}

std::string DoorBinary() { return TAPDEK_BINARY_DIR "/tapdek"; }

std::vector<pid_t> ProcessesInSession(pid_t sid) {
  std::vector<pid_t> found;
  std::error_code ec;
  for (const fs::directory_entry& entry : fs::directory_iterator("/proc", ec)) {
    const std::string name = entry.path().filename().string();
    if (name.empty() || !std::all_of(name.begin(), name.end(), [](unsigned char c) { return std::isdigit(c); }))
      continue;
    // Other tests' processes come and go while the list is read: one gone
    // reads as empty (a stream read into a string buffer does not throw).
    const std::string stat = ReadFileBytes(entry.path() / "stat");
    // "pid (comm) state ppid pgrp session ...": the name may hold blanks and
    // parentheses, so the fields are counted from its last ')'.
    const size_t close = stat.rfind(')');
    if (close == std::string::npos) continue;
    std::istringstream fields(stat.substr(close + 1));
    std::string state;
    long ppid = 0, pgrp = 0, session = 0;
    if (fields >> state >> ppid >> pgrp >> session && session == sid) found.push_back(std::stoi(name));
  }
  return found;
}
std::string SourceDir() { return TAPDEK_SOURCE_DIR; }

// ------------------------------------------------------------------ SetupDir

std::string SetupDir::Path(const std::string& name) const { return folder_.Path(name); }

void SetupDir::Write(const std::string& name, const std::string& bytes) const {
  const fs::path file = Path(name);
  fs::create_directories(file.parent_path());
  std::string error;
  if (!WriteWholeFile(file.string(), bytes, error)) throw std::runtime_error("cannot write " + file.string() + ": " + error);
}

void SetupDir::MakeDir(const std::string& name) const { fs::create_directories(Path(name)); }

void SetupDir::WriteConfig(const std::string& bbs, const std::string& sysop, const std::string& node_file) const {
  Write("TAPDEK.CFG", Lines({bbs, sysop, node_file}));
}

void SetupDir::WriteNodes(const std::string& name, const std::vector<std::string>& records) const {
  std::string bytes;
  for (const std::string& r : records) bytes += r;
  Write(name, bytes);
}

void SetupDir::WriteStandard(const std::string& drop_name, const std::string& drop_bytes,
                             const std::string& fossil) const {
  WriteConfig("Test BBS", "Sam Sysop", Path("NODES.CNF"));
  WriteNodes("NODES.CNF", {NodeRecord(path(), drop_name, fossil)});
  std::string bytes = drop_bytes;
  if (bytes.empty()) {
    std::string kind = drop_name.substr(0, 6);
    std::transform(kind.begin(), kind.end(), kind.begin(), [](unsigned char c) { return std::toupper(c); });
    if (kind == "DOOR32") {
      bytes = Door32File();
    } else if (kind.rfind("DOOR", 0) == 0) {
      bytes = DoorSysFile();
    } else if (kind.rfind("DORI", 0) == 0) {
      bytes = DorinfoFile();
    } else if (kind.rfind("TRIB", 0) == 0) {
      bytes = TribbsFile();
    }
  }
  if (!bytes.empty()) Write(drop_name, bytes);
}

// --------------------------------------------------------------- DoorProcess

DoorProcess::~DoorProcess() {
  if (running()) ReapWithin(pid_, 0);
  CloseFd(stderr_fd_);
  CloseFd(pidfd_);
}

bool DoorProcess::Start(const DoorOptions& options) {
  if (pid_ > 0) {
    error_ = "already started";
    return false;
  }
  ProcessOptions o;
  o.program = options.binary.empty() ? DoorBinary() : options.binary;
  o.argv = {o.program};
  o.argv.insert(o.argv.end(), options.args.begin(), options.args.end());
  std::vector<std::pair<std::string, std::string>> set = options.env;
  const bool charset_given =
      std::any_of(set.begin(), set.end(), [](const auto& kv) { return kv.first == "TAPDEK_CHARSET"; });
  if (!options.charset.empty() && !charset_given) set.push_back({"TAPDEK_CHARSET", options.charset});
  o.environment = ChangedEnvironment([](std::string_view name) { return name.starts_with("TAPDEK_"); }, set);
  o.cwd = options.cwd;
  o.new_session = options.new_session;
  o.controlling_tty = options.controlling_tty;
  o.default_signals = {SIGPIPE};
  // Back as soon as the door exists, as a BBS is: tests press keys "while
  // the door starts". A door that cannot start says why on its stderr.
  o.wait_until_running = false;

  int err_pipe[2];
  if (pipe2(err_pipe, O_CLOEXEC) != 0) {
    error_ = std::string("pipe: ") + strerror(errno);
    return false;
  }
  const int devnull = open("/dev/null", O_RDWR | O_CLOEXEC);
  bool has0 = false, has1 = false;
  for (const auto& m : options.fds) {
    has0 |= m.second == 0;
    has1 |= m.second == 1;
    if (m.second != 2) o.fds.push_back(m);
  }
  if (!has0) o.fds.push_back({devnull, 0});
  if (!has1) o.fds.push_back({devnull, 1});
  o.fds.push_back({err_pipe[1], 2});

  start_ns_ = MonotonicNs();
  const pid_t pid = StartProcess(o, error_);
  close(err_pipe[1]);
  if (devnull >= 0) close(devnull);
  if (pid < 0) {
    close(err_pipe[0]);
    return false;
  }
  pid_ = pid;
  stderr_fd_ = err_pipe[0];
  fcntl(stderr_fd_, F_SETFL, O_NONBLOCK);
  pidfd_ = OpenProcessFd(pid_);
  return true;
}

void DoorProcess::Signal(int sig) const {
  if (pid_ > 0 && !exited_) kill(pid_, sig);
}

void DoorProcess::Reap(bool block) {
  if (exited_ || pid_ <= 0) return;
  int status = 0;
  rusage ru{};
  if (!ReapProcess(pid_, block, &status, &ru)) return;
  end_ns_ = MonotonicNs();
  exited_ = true;
  usage_ = ru;
  if (WIFEXITED(status)) {
    exit_code_ = WEXITSTATUS(status);
  } else if (WIFSIGNALED(status)) {
    signaled_ = true;
    exit_code_ = 128 + WTERMSIG(status);
  }
}

bool DoorProcess::WaitExit(int timeout_ms) {
  if (pid_ <= 0) return false;
  const int64_t deadline = MonotonicNs() + static_cast<int64_t>(timeout_ms) * 1'000'000;
  auto drain = [&]() {
    char buf[4096];
    while (stderr_fd_ >= 0) {
      const ssize_t n = read(stderr_fd_, buf, sizeof buf);
      if (n > 0) {
        stderr_.append(buf, static_cast<size_t>(n));
      } else if (n == 0) {
        CloseFd(stderr_fd_);
      } else {
        if (errno == EINTR) continue;
        break;
      }
    }
  };
  while (!exited_) {
    pollfd fds[2];
    nfds_t n = 0;
    if (stderr_fd_ >= 0) fds[n++] = {stderr_fd_, POLLIN, 0};
    if (pidfd_ >= 0) fds[n++] = {pidfd_, POLLIN, 0};
    // Without a pidfd the exit is looked for every 10 ms.
    const int left = MsLeft(deadline);
    poll(fds, n, pidfd_ >= 0 ? left : std::min(left, 10));
    drain();
    Reap(false);
    if (!exited_ && MsLeft(deadline) == 0) {
      kill(pid_, SIGKILL);
      Reap(true);
      timed_out_ = true;
    }
  }
  // What the door wrote just before it ended; a grandchild that kept the
  // pipe open must not hold the test.
  const int64_t drain_deadline = MonotonicNs() + 200'000'000;
  while (stderr_fd_ >= 0 && MsLeft(drain_deadline) > 0) {
    pollfd p{stderr_fd_, POLLIN, 0};
    if (poll(&p, 1, MsLeft(drain_deadline)) <= 0) break;
    drain();
  }
  return !timed_out_;
}

ProgramRun RunProgram(const std::string& name, const std::vector<std::string>& args, const std::string& cwd) {
  ProgramRun run;
  int out[2], err[2];
  if (pipe2(out, O_CLOEXEC) != 0) return run;
  if (pipe2(err, O_CLOEXEC) != 0) {
    close(out[0]);
    close(out[1]);
    return run;
  }
  const int devnull = open("/dev/null", O_RDONLY | O_CLOEXEC);
  ProcessOptions o;
  o.program = std::string(TAPDEK_BINARY_DIR "/") + name;
  o.argv = {o.program};
  o.argv.insert(o.argv.end(), args.begin(), args.end());
  o.cwd = cwd;
  o.fds = {{devnull, 0}, {out[1], 1}, {err[1], 2}};
  const pid_t pid = StartProcess(o, run.err);
  close(out[1]);
  close(err[1]);
  if (devnull >= 0) close(devnull);
  // Both pipes are read as they fill, so that neither stalls the program.
  pollfd fds[2] = {{out[0], POLLIN, 0}, {err[0], POLLIN, 0}};
  std::string* into[2] = {&run.out, &run.err};
  while (pid > 0 && (fds[0].fd >= 0 || fds[1].fd >= 0)) {
    fds[0].revents = fds[1].revents = 0;
    if (poll(fds, 2, -1) < 0 && errno != EINTR) break;
    for (int i = 0; i < 2; ++i) {
      if (fds[i].fd < 0 || fds[i].revents == 0) continue;
      char buf[4096];
      const ssize_t n = read(fds[i].fd, buf, sizeof buf);
      if (n > 0) {
        into[i]->append(buf, static_cast<size_t>(n));
      } else if (n == 0 || errno != EINTR) {
        close(fds[i].fd);
        fds[i].fd = -1;
      }
    }
  }
  for (const pollfd& p : fds)
    if (p.fd >= 0) close(p.fd);
  int status = 0;
  if (pid > 0 && ReapProcess(pid, true, &status) && WIFEXITED(status)) run.code = WEXITSTATUS(status);
  return run;
}

std::string ReadFileBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream all;
  all << in.rdbuf();
  return all.str();
}

// ------------------------------------------------------------ ScriptedCaller

ScriptedCaller::ScriptedCaller(std::optional<std::string> reply) : reply_(std::move(reply)) {
  int sv[2];
  if (socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, sv) != 0)
    throw std::runtime_error(std::string("socketpair: ") + strerror(errno));
  door_fd_ = sv[0];
  caller_fd_ = sv[1];
  if (pipe2(wake_, O_CLOEXEC | O_NONBLOCK) != 0) throw std::runtime_error("pipe");
}

ScriptedCaller::ScriptedCaller(std::optional<std::string> reply, int caller_fd)
    : reply_(std::move(reply)), caller_fd_(caller_fd) {
  if (pipe2(wake_, O_CLOEXEC | O_NONBLOCK) != 0) throw std::runtime_error("pipe");
}

ScriptedCaller::~ScriptedCaller() {
  {
    std::lock_guard<std::mutex> lock(mu_);
    stop_ = true;
  }
  Wake(wake_);
  if (thread_.joinable()) thread_.join();
  CloseFd(door_fd_);
  CloseFd(caller_fd_);
  CloseFd(wake_[0]);
  CloseFd(wake_[1]);
}

void ScriptedCaller::SetDoorSendBuffer(int bytes) {
  if (door_fd_ >= 0) setsockopt(door_fd_, SOL_SOCKET, SO_SNDBUF, &bytes, sizeof bytes);
}

void ScriptedCaller::Start() {
  // The door holds its own copy now; ours would keep the line up after the
  // door has closed it.
  CloseFd(door_fd_);
  thread_ = std::thread([this] { Run(); });
}

bool ScriptedCaller::Send(const std::string& bytes) {
  std::lock_guard<std::mutex> lock(mu_);
  if (closed_ || hung_up_ || caller_fd_ < 0) return false;
  return WriteAll(caller_fd_, bytes.data(), bytes.size());
}

void ScriptedCaller::HangUp() {
  {
    std::lock_guard<std::mutex> lock(mu_);
    hangup_after_ = 0;
  }
  Wake(wake_);
}

void ScriptedCaller::CloseCaller() {
  // Called with mu_ held.
  if (caller_fd_ >= 0) {
    shutdown(caller_fd_, SHUT_RDWR);
    CloseFd(caller_fd_);
  }
  hung_up_ = true;
}

void ScriptedCaller::Run() {
  size_t searched = 0;
  bool replied = false;
  char buf[8192];
  for (;;) {
    pollfd fds[2] = {{caller_fd_, POLLIN, 0}, {wake_[0], POLLIN, 0}};
    poll(fds, 2, -1);
    std::unique_lock<std::mutex> lock(mu_);
    if (fds[1].revents & POLLIN) {
      char drop[16];
      while (read(wake_[0], drop, sizeof drop) > 0) {
      }
      if (stop_) return;
    }
    if (received_.size() >= hangup_after_) {
      CloseCaller();
      changed_.notify_all();
      return;
    }
    if (fds[0].revents & (POLLIN | POLLHUP | POLLERR)) {
      const size_t room = std::min(sizeof buf, hangup_after_ - received_.size());
      const ssize_t n = read(caller_fd_, buf, room);
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) {
        closed_ = true;
        changed_.notify_all();
        return;
      }
      if (received_.empty()) first_byte_ns_ = MonotonicNs();
      received_.append(buf, static_cast<size_t>(n));
      if (reply_ && !replied) {
        const size_t from = searched > 3 ? searched - 3 : 0;
        if (received_.find(kRipQuery, from) != std::string::npos) {
          replied = true;
          WriteAll(caller_fd_, reply_->data(), reply_->size());
        }
        searched = received_.size();
      }
      if (received_.size() >= hangup_after_) {
        CloseCaller();
        changed_.notify_all();
        return;
      }
      changed_.notify_all();
    }
  }
}

bool ScriptedCaller::WaitFor(const std::string& text, int timeout_ms) {
  std::unique_lock<std::mutex> lock(mu_);
  return changed_.wait_for(lock, std::chrono::milliseconds(timeout_ms), [&] {
    return received_.find(text) != std::string::npos || closed_ || hung_up_;
  }) && received_.find(text) != std::string::npos;
}

bool ScriptedCaller::WaitClosed(int timeout_ms) {
  std::unique_lock<std::mutex> lock(mu_);
  return changed_.wait_for(lock, std::chrono::milliseconds(timeout_ms), [&] { return closed_ || hung_up_; });
}

std::string ScriptedCaller::received() const {
  std::lock_guard<std::mutex> lock(mu_);
  return received_;
}

bool ScriptedCaller::closed() const {
  std::lock_guard<std::mutex> lock(mu_);
  return closed_;
}

bool ScriptedCaller::hung_up() const {
  std::lock_guard<std::mutex> lock(mu_);
  return hung_up_;
}

// --------------------------------------------------------------- SysopScreen

struct SysopScreen::Emulator {
  Emulator() : vt(vterm_new(25, 80)) {
    vterm_set_utf8(vt, 1);
    screen = vterm_obtain_screen(vt);
    vterm_screen_reset(screen, 1);
  }
  ~Emulator() { vterm_free(vt); }
  VTerm* vt;
  VTermScreen* screen;
};

SysopScreen::SysopScreen() : emu_(std::make_unique<Emulator>()) {
  master_ = posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
  if (master_ < 0 || grantpt(master_) != 0 || unlockpt(master_) != 0) {
    CloseFd(master_);
    return;
  }
  char name[128];
  if (ptsname_r(master_, name, sizeof name) != 0) {
    CloseFd(master_);
    return;
  }
  slave_path_ = name;
  slave_ = open(name, O_RDWR | O_NOCTTY | O_CLOEXEC);
  winsize ws{};
  ws.ws_row = 25;
  ws.ws_col = 80;
  ioctl(master_, TIOCSWINSZ, &ws);
  if (pipe2(wake_, O_CLOEXEC | O_NONBLOCK) != 0) return;
  // A terminal answers what it is asked (cursor reports and the like).
  vterm_output_set_callback(
      emu_->vt,
      [](const char* s, size_t len, void* user) { WriteAll(*static_cast<int*>(user), s, len); }, &master_);
  thread_ = std::thread([this] { Run(); });
}

SysopScreen::~SysopScreen() {
  Wake(wake_);
  if (thread_.joinable()) thread_.join();
  CloseFd(master_);
  CloseFd(slave_);
  CloseFd(wake_[0]);
  CloseFd(wake_[1]);
}

void SysopScreen::Run() {
  char buf[8192];
  for (;;) {
    pollfd fds[2] = {{master_, POLLIN, 0}, {wake_[0], POLLIN, 0}};
    if (poll(fds, 2, -1) < 0 && errno != EINTR) return;
    if (fds[1].revents & POLLIN) return;
    if (fds[0].revents & (POLLIN | POLLHUP | POLLERR)) {
      const ssize_t n = read(master_, buf, sizeof buf);
      if (n < 0 && (errno == EINTR || errno == EAGAIN)) continue;
      if (n <= 0) return;
      std::lock_guard<std::mutex> lock(mu_);
      raw_.append(buf, static_cast<size_t>(n));
      vterm_input_write(emu_->vt, buf, static_cast<size_t>(n));
      changed_.notify_all();
    }
  }
}

termios SysopScreen::Modes() const {
  termios t{};
  tcgetattr(slave_, &t);
  return t;
}

std::string SysopScreen::RowLocked(int r) const {
  std::string out;
  for (int c = 0; c < 80; ++c) {
    VTermScreenCell cell{};
    vterm_screen_get_cell(emu_->screen, VTermPos{r - 1, c}, &cell);
    if (cell.chars[0] == 0) {
      out.push_back(' ');
      continue;
    }
    for (int i = 0; i < VTERM_MAX_CHARS_PER_CELL && cell.chars[i] != 0; ++i) AppendUtf8(out, cell.chars[i]);
    if (cell.width > 1) c += cell.width - 1;
  }
  return out;
}

std::string SysopScreen::TextLocked() const {
  std::string out;
  for (int r = 1; r <= 25; ++r) out += RowLocked(r) + (r < 25 ? "\n" : "");
  return out;
}

std::string SysopScreen::Row(int r) const {
  std::lock_guard<std::mutex> lock(mu_);
  return RowLocked(r);
}

std::string SysopScreen::Text() const {
  std::lock_guard<std::mutex> lock(mu_);
  return TextLocked();
}

bool SysopScreen::WaitForText(const std::string& text, int timeout_ms) const {
  std::unique_lock<std::mutex> lock(mu_);
  return changed_.wait_for(lock, std::chrono::milliseconds(timeout_ms),
                           [&] { return TextLocked().find(text) != std::string::npos; });
}

std::pair<int, int> SysopScreen::Cursor() const {
  std::lock_guard<std::mutex> lock(mu_);
  VTermPos pos{};
  vterm_state_get_cursorpos(vterm_obtain_state(emu_->vt), &pos);
  return {pos.row + 1, pos.col + 1};
}

bool SysopScreen::PenIsPlainLocked() const {
  const VTermState* state = vterm_obtain_state(emu_->vt);
  for (VTermAttr attr : {VTERM_ATTR_BOLD, VTERM_ATTR_UNDERLINE, VTERM_ATTR_ITALIC, VTERM_ATTR_BLINK,
                         VTERM_ATTR_REVERSE}) {
    VTermValue v{};
    vterm_state_get_penattr(state, attr, &v);
    if (attr == VTERM_ATTR_UNDERLINE ? v.number != 0 : v.boolean != 0) return false;
  }
  VTermValue fg{}, bg{};
  vterm_state_get_penattr(state, VTERM_ATTR_FOREGROUND, &fg);
  vterm_state_get_penattr(state, VTERM_ATTR_BACKGROUND, &bg);
  return VTERM_COLOR_IS_DEFAULT_FG(&fg.color) && VTERM_COLOR_IS_DEFAULT_BG(&bg.color);
}

bool SysopScreen::PenIsPlain() const {
  std::lock_guard<std::mutex> lock(mu_);
  return PenIsPlainLocked();
}

bool SysopScreen::WaitForPlainPen(int timeout_ms) const {
  std::unique_lock<std::mutex> lock(mu_);
  return changed_.wait_for(lock, std::chrono::milliseconds(timeout_ms), [&] { return PenIsPlainLocked(); });
}

bool SysopScreen::WaitForRaw(const std::string& bytes, int timeout_ms) const {
  std::unique_lock<std::mutex> lock(mu_);
  return changed_.wait_for(lock, std::chrono::milliseconds(timeout_ms),
                           [&] { return raw_.find(bytes) != std::string::npos; });
}

bool SysopScreen::SendKeys(const std::string& bytes) const { return WriteAll(master_, bytes.data(), bytes.size()); }

std::string SysopScreen::Raw() const {
  std::lock_guard<std::mutex> lock(mu_);
  return raw_;
}

}  // namespace tapdek::e2e
