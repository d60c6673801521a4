// call_bench: runs N whole calls of the door at once, each on a socket pair
// with a scripted RIPscrip caller and no sysop screen, and prints what each
// call cost beside the budgets a BBS host with many nodes can live with.
//
//   call_bench [N] [--door=PATH] [--spread=MS]
//
// N defaults to 100 and the door to the tapdek beside this program. The calls
// start at once, or spread evenly over MS milliseconds (callers rarely all
// arrive in the same millisecond; at once, the first-byte times show the
// machine's cores shared among N start-ups).
//
// Exit code 0 when every budget is met, 1 when one is not, 2 when the calls
// could not be run.

#include <errno.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <stdlib.h>
#include <string.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "door/keyboard_scene.h"
#include "platform/process.h"
#include "testing/expected_stream.h"

extern char** environ;

namespace {

namespace fs = std::filesystem;

constexpr int kDefaultCalls = 100;
constexpr int kCallTimeoutMs = 30000;
constexpr char kQuery[] = "\x1b[0!";
constexpr char kReply[] = "RIPSCRIP015400";

// Budgets.
constexpr double kMaxCpuShare = 0.0015;  // of wall time
constexpr double kMaxWakeupsPerSecond = 3.0;
constexpr double kMaxPeakKiB = 4.0 * 1024;
constexpr double kMaxFirstByteMs = 5.0;

int64_t NowNs() {
  timespec ts{};
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return static_cast<int64_t>(ts.tv_sec) * 1'000'000'000 + ts.tv_nsec;
}

double Seconds(const timeval& tv) { return static_cast<double>(tv.tv_sec) + tv.tv_usec / 1e6; }

std::string Lines(const std::vector<std::string>& lines) {
  std::string out;
  for (const std::string& l : lines) out += l + "\r\n";
  return out;
}

bool WriteFile(const std::string& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  return static_cast<bool>(out);
}

// A door folder for node 1: the caller on COM1 in DOOR.SYS, driverless.
bool WriteSetup(const std::string& dir) {
  std::string record = dir;
  record.resize(80, ' ');
  record += "DOOR.SYS";
  record.resize(97, ' ');
  record += "N38400 ";
  const std::string door_sys = Lines(
      {"COM1:", "38400", "8", "1", "38400", "Y", "Y", "Y", "Y", "JOE USER", "Anytown, USA", "555-555-1212",
       "555-555-1313", "********", "50", "12", "12/20/26", "3600", "60", "GR", "24", "N", "1,2,3,4,5,6,7", "1",
       "12/31/99", "7", "Z", "0", "0", "0", "99999", "01/01/80", "/bbs/data/", "/bbs/data/", "Sam Sysop", "Joe",
       "00:00", "Y", "N", "Y", "7", "0", "12/20/26", "20:15", "19:00", "9999", "0", "0", "0", "None", "0", "0"});
  return WriteFile(dir + "/TAPDEK.CFG", Lines({"Bench BBS", "Sam Sysop", dir + "/NODES.CNF"})) &&
         WriteFile(dir + "/NODES.CNF", record.substr(0, 104)) && WriteFile(dir + "/DOOR.SYS", door_sys);
}

// The door's own resident high-water mark (kB), of its own address space
// only; 0 when it cannot be read.
long VmHwmKiB(pid_t pid) {
  std::ifstream in("/proc/" + std::to_string(pid) + "/status");
  std::string line;
  while (std::getline(in, line))
    if (line.rfind("VmHWM:", 0) == 0) return std::strtol(line.c_str() + 6, nullptr, 10);
  return 0;
}

struct Call {
  // Written by the launching thread; the caller's loop reads them.
  std::atomic<pid_t> pid{-1};
  std::atomic<int> pidfd{-1};
  std::atomic<int64_t> fork_ns{0};
  // The caller's loop only.
  int sock = -1;       // the caller's end
  int door_sock = -1;  // the door's end, until the door has it
  int64_t first_byte_ns = 0;
  int64_t end_ns = 0;
  std::string got;
  bool replied = false;
  bool closed = false;
  bool exited = false;
  int status = 0;
  rusage ru{};
  long hwm_kib = 0;
};

struct Launcher {
  std::string door;
  std::string dir;
  std::vector<std::string> env_store;
  std::vector<char*> envp;
  int devnull = -1;

  void Prepare() {
    for (char** e = environ; *e != nullptr; ++e)
      if (std::string(*e).rfind("TAPDEK_", 0) != 0) env_store.push_back(*e);
    env_store.push_back("TAPDEK_CONSOLE=none");
    env_store.push_back("TAPDEK_COM1=fd:3");
    for (std::string& e : env_store) envp.push_back(e.data());
    envp.push_back(nullptr);
    devnull = open("/dev/null", O_RDWR | O_CLOEXEC);
  }

  static bool Pair(Call& call) {
    int sv[2];
    if (socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, sv) != 0) return false;
    call.door_sock = sv[0];
    call.sock = sv[1];
    fcntl(call.sock, F_SETFL, O_NONBLOCK);
    return true;
  }

  // Runs on the launching thread.
  bool Start(Call& call) {
    tapdek::ProcessOptions o;
    o.program = door;
    o.argv = {"tapdek", "1"};
    o.environment = env_store;
    o.cwd = dir;
    o.fds = {{devnull, 0}, {devnull, 1}, {devnull, 2}, {call.door_sock, 3}};
    o.new_session = true;
    o.default_signals = {SIGPIPE};
    o.wait_until_running = false;  // the next call starts while this one execs
    std::string error;
    call.fork_ns = NowNs();
    const pid_t pid = tapdek::StartProcess(o, error);
    if (pid < 0) return false;
    close(call.door_sock);
    call.pid = pid;
    call.pidfd = tapdek::OpenProcessFd(pid);
    return true;
  }
};

void Reap(Call& call, bool block) {
  if (call.exited || call.pid < 0) return;
  pid_t r;
  do {
    r = wait4(call.pid, &call.status, block ? 0 : WNOHANG, &call.ru);
  } while (r < 0 && errno == EINTR);
  if (r != call.pid) return;
  call.exited = true;
  call.end_ns = NowNs();
  if (call.pidfd >= 0) close(call.pidfd);
  call.pidfd = -1;
}

void Read(Call& call, const std::string& expected) {
  char buf[8192];
  for (;;) {
    const ssize_t n = read(call.sock, buf, sizeof buf);
    if (n > 0) {
      if (call.got.empty()) call.first_byte_ns = NowNs();
      call.got.append(buf, static_cast<size_t>(n));
      continue;
    }
    if (n < 0 && errno == EINTR) continue;
    if (n < 0 && errno == EAGAIN) break;
    call.closed = true;  // end of file or an error: the door has let go
    close(call.sock);
    call.sock = -1;
    return;
  }
  if (!call.replied && call.got.find(kQuery) != std::string::npos) {
    call.replied = true;
    (void)!write(call.sock, kReply, sizeof kReply - 1);
  }
  // The whole stream is in: the door now sits in its two-second exit delay,
  // past every allocation of the call.
  if (call.hwm_kib == 0 && call.got.size() >= expected.size()) call.hwm_kib = VmHwmKiB(call.pid);
}

std::string DefaultDoor() {
  std::error_code ec;
  const fs::path self = fs::read_symlink("/proc/self/exe", ec);
  return (ec ? fs::path(".") : self.parent_path()) / "tapdek";
}

struct Stat {
  double max = 0, sum = 0;
  void Add(double v) {
    max = std::max(max, v);
    sum += v;
  }
};

}  // namespace

int main(int argc, char** argv) {
  int n = kDefaultCalls;
  int spread_ms = 0;
  Launcher launcher;
  launcher.door = DefaultDoor();
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    if (arg.rfind("--door=", 0) == 0) {
      launcher.door = arg.substr(7);
    } else if (arg.rfind("--spread=", 0) == 0) {
      spread_ms = std::max(0, std::atoi(arg.c_str() + 9));
    } else if (!arg.empty() && arg.find_first_not_of("0123456789") == std::string::npos) {
      n = std::max(1, std::atoi(arg.c_str()));
    } else {
      std::fprintf(stderr, "usage: call_bench [N] [--door=PATH] [--spread=MS]\n");
      return 2;
    }
  }
  if (access(launcher.door.c_str(), X_OK) != 0) {
    std::fprintf(stderr, "call_bench: %s: %s\n", launcher.door.c_str(), strerror(errno));
    return 2;
  }
  rlimit files{};
  getrlimit(RLIMIT_NOFILE, &files);
  files.rlim_cur = std::max<rlim_t>(files.rlim_cur, std::min<rlim_t>(files.rlim_max, 4 * n + 64));
  setrlimit(RLIMIT_NOFILE, &files);
  signal(SIGPIPE, SIG_IGN);

  char tmpl[] = "/tmp/tapdek-bench-XXXXXX";
  if (mkdtemp(tmpl) == nullptr || !WriteSetup(tmpl)) {
    std::fprintf(stderr, "call_bench: cannot write the door folder\n");
    return 2;
  }
  launcher.dir = tmpl;
  launcher.Prepare();
  const std::string expected = tapdek::e2e::ExpectedCallerStream(true, tapdek::KeyboardScene());

  std::vector<Call> calls(static_cast<size_t>(n));
  for (Call& call : calls) {
    if (!Launcher::Pair(call)) {
      std::fprintf(stderr, "call_bench: socketpair: %s\n", strerror(errno));
      return 2;
    }
  }

  // The doors are started on a thread of their own, so that the forks do
  // not delay the reading of what the first doors already sent.
  const int64_t t0 = NowNs() + 1'000'000;
  std::atomic<bool> launched{false};
  std::atomic<bool> launch_failed{false};
  std::thread starter([&] {
    for (size_t i = 0; i < calls.size(); ++i) {
      const int64_t at = t0 + static_cast<int64_t>(spread_ms) * 1'000'000 * static_cast<int64_t>(i) / n;
      const timespec ts{static_cast<time_t>(at / 1'000'000'000), static_cast<long>(at % 1'000'000'000)};
      while (clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &ts, nullptr) == EINTR) {
      }
      if (!launcher.Start(calls[i])) {
        launch_failed = true;
        break;
      }
    }
    launched = true;
  });

  // One loop for every caller and every door: read, answer, reap.
  const int64_t deadline = t0 + static_cast<int64_t>(spread_ms + kCallTimeoutMs) * 1'000'000;
  for (;;) {
    const bool all_started = launched.load();
    std::vector<pollfd> fds;
    std::vector<std::pair<Call*, bool>> owners;  // {call, is its socket}
    bool pidfds = true;
    bool busy = false;
    for (Call& call : calls) {
      if (!call.closed) {
        fds.push_back({call.sock, POLLIN, 0});
        owners.push_back({&call, true});
      }
      if (call.pid < 0) {
        busy |= !all_started;
      } else if (!call.exited) {
        busy = true;
        const int pidfd = call.pidfd;
        if (pidfd < 0) {
          pidfds = false;
        } else {
          fds.push_back({pidfd, POLLIN, 0});
          owners.push_back({&call, false});
        }
      }
    }
    if (!busy) break;
    int64_t left_ms = (deadline - NowNs()) / 1'000'000;
    if (left_ms <= 0) break;
    // New doors' pidfds join the loop within a millisecond or two.
    if (!all_started) left_ms = std::min<int64_t>(left_ms, 2);
    if (!pidfds) left_ms = std::min<int64_t>(left_ms, 10);
    poll(fds.data(), fds.size(), static_cast<int>(left_ms));
    for (size_t i = 0; i < fds.size(); ++i) {
      if (fds[i].revents == 0) continue;
      if (owners[i].second) {
        Read(*owners[i].first, expected);
      } else {
        Reap(*owners[i].first, false);
      }
    }
    if (!pidfds)
      for (Call& call : calls) Reap(call, false);
  }
  starter.join();
  for (Call& call : calls) {
    if (call.pid > 0 && !call.exited) {
      kill(call.pid, SIGKILL);
      Reap(call, true);
    }
  }
  if (launch_failed) {
    std::fprintf(stderr, "call_bench: cannot start a door: %s\n", strerror(errno));
    return 2;
  }
  std::error_code ec;
  fs::remove_all(launcher.dir, ec);

  std::printf("%4s %9s %8s %8s %8s %10s %10s %10s %6s %5s\n", "call", "wall ms", "cpu ms", "cpu %", "wake/s",
              "maxrss KiB", "VmHWM KiB", "1st byte", "exact", "exit");
  Stat cpu_share, wakeups, maxrss, hwm, first, wall;
  int exact = 0;
  for (size_t i = 0; i < calls.size(); ++i) {
    const Call& c = calls[i];
    const double wall_s = (c.end_ns - c.fork_ns) / 1e9;
    const double cpu_s = Seconds(c.ru.ru_utime) + Seconds(c.ru.ru_stime);
    const double first_ms = c.first_byte_ns ? (c.first_byte_ns - c.fork_ns) / 1e6 : -1;
    const bool same = c.got == expected;
    const int code = WIFEXITED(c.status) ? WEXITSTATUS(c.status) : 128 + WTERMSIG(c.status);
    exact += same && code == 0;
    wall.Add(wall_s);
    cpu_share.Add(cpu_s / wall_s);
    wakeups.Add(static_cast<double>(c.ru.ru_nvcsw) / wall_s);
    maxrss.Add(static_cast<double>(c.ru.ru_maxrss));
    hwm.Add(static_cast<double>(c.hwm_kib));
    first.Add(first_ms < 0 ? 1e9 : first_ms);
    std::printf("%4zu %9.1f %8.2f %7.3f%% %8.2f %10ld %10ld %8.2fms %6s %5d\n", i + 1, wall_s * 1e3, cpu_s * 1e3,
                100 * cpu_s / wall_s, c.ru.ru_nvcsw / wall_s, c.ru.ru_maxrss, c.hwm_kib, first_ms,
                same ? "yes" : "NO", code);
  }
  const double count = static_cast<double>(calls.size());
  auto verdict = [](bool ok) { return ok ? "pass" : "FAIL"; };
  const bool cpu_ok = cpu_share.max <= kMaxCpuShare;
  const bool wake_ok = wakeups.max <= kMaxWakeupsPerSecond;
  const bool peak_ok = hwm.max <= kMaxPeakKiB;
  const bool first_ok = first.max <= kMaxFirstByteMs;
  const bool exact_ok = exact == n;
  if (spread_ms == 0) {
    std::printf("\n%d calls at once; door %s\n", n, launcher.door.c_str());
  } else {
    std::printf("\n%d calls started over %d ms; door %s\n", n, spread_ms, launcher.door.c_str());
  }
  std::printf("%-26s %12s %12s %14s\n", "", "mean", "max", "budget");
  std::printf("%-26s %12.1f %12.1f %14s\n", "wall time, ms", 1e3 * wall.sum / count, 1e3 * wall.max, "");
  std::printf("%-26s %11.4f%% %11.4f%% %13.2f%%  %s\n", "CPU, share of wall", 100 * cpu_share.sum / count,
              100 * cpu_share.max, 100 * kMaxCpuShare, verdict(cpu_ok));
  std::printf("%-26s %12.2f %12.2f %14.0f  %s\n", "wake-ups per second", wakeups.sum / count, wakeups.max,
              kMaxWakeupsPerSecond, verdict(wake_ok));
  std::printf("%-26s %12.0f %12.0f %14.0f  %s\n", "peak resident (VmHWM), KiB", hwm.sum / count, hwm.max,
              kMaxPeakKiB, verdict(peak_ok));
  std::printf("%-26s %12.0f %12.0f %14s\n", "ru_maxrss (wait4), KiB", maxrss.sum / count, maxrss.max,
              "(see note)");
  std::printf("%-26s %12.2f %12.2f %14.0f  %s\n", "first byte after fork, ms", first.sum / count, first.max,
              kMaxFirstByteMs, verdict(first_ok));
  std::printf("%-26s %12d %12s %14s  %s\n", "exact streams, exit 0", exact, "", ("all " + std::to_string(n)).c_str(),
              verdict(exact_ok));
  std::printf(
      "\nNote: ru_maxrss also holds the pages the door's process had before exec (a copy of\n"
      "this launcher's); VmHWM, read once the whole stream is in, is the door's own.\n");
  return cpu_ok && wake_ok && peak_ok && first_ok && exact_ok ? 0 : 1;
}
