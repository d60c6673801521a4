// call_bench: runs whole RIPscrip calls of the door and of the floor (a
// program that reads the same files, writes the same bytes and waits the
// same waits, and nothing else) through one launcher, and prints what a
// call of each costs, their ratio and the budgets the door is held to, each
// a ratio to the floor of the same run.
//
//   call_bench [N] [--spread=MS] [--at-once [--bursts=EVEN]] [--only=pty|sockets|output]
//              [--pty-calls=N] [--door=PATH] [--floor=PATH]
//              [--output-door=PATH] [--output-runs=N] [--no-strace] [--each]
//
// Three runs:
//   pty      headless stdio calls (`tapdek 1 --line=stdio`) on a
//            pseudo-terminal in its normal mode, which is also the program's
//            controlling terminal, as stdio BBS packages start doors;
//            --pty-calls of them (40) spread over 5 seconds;
//   sockets  N calls (100) on socket pairs (TAPDEK_COM1=fd:3, no sysop
//            screen), spread over MS milliseconds (5000), or all started at
//            the same moment with --at-once;
//   output   output_door printing 1 MiB of ANSI text through the kit to a
//            socket pair, with the sysop's screen off and on (a
//            pseudo-terminal), beside the floor writing the same bytes in a
//            loop of write: --output-runs rounds (7), MiB/s of each
//            program's best run (medians shown), not with --at-once.
// Each call run also counts every system call of one more call of each
// program under strace -f -c, when strace is on PATH and not --no-strace
// (else that budget fails, uncounted).
// A spread run interleaves the door's calls and the floor's in one schedule,
// in rounds of one call of each, either leading, so that both meet the same
// machine: its speed drifts over seconds, and a door run and a floor run one
// after the other would compare the drift as much as the programs. The
// starts keep the pace of one program's N over the spread (20 a second), so
// the schedule lasts twice the spread and the machine carries the load of
// one program's run. An --at-once run is bursts of N calls of one program
// each (8 unless --bursts says), the door's, the floor's, the floor's and
// the door's, and again, so that a machine that drifts over the run weighs
// on both alike; each burst has the cores alone, so that its first bytes
// show its own start. A burst's first bytes all come within some tens of
// milliseconds: on a busy machine whether another job holds the cores then
// decides a burst, so the median burst's 95th percentile is judged.
// Pin it from outside to see a small host: taskset -c 0,1 call_bench ...
//
// Exit code 0 when every budget is met, 1 when one is not, 2 when the calls
// could not be run.

#include <errno.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <stdlib.h>
#include <string.h>
#include <sys/ioctl.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <termios.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <bit>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <map>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "bench/call_stream.h"
#include "bench/output_text.h"
#include "kit/testing/sample_drop_files.h"
#include "platform/posix/process.h"

extern char** environ;

namespace {

namespace fs = std::filesystem;
using tapdek::bench::kRipQuery;
using tapdek::bench::kRipReply;

constexpr int kCallTimeoutMs = 30000;
constexpr int64_t kStartPhaseNs = 100'000'000;  // into the second

// Budgets, each against the floor measured in the same run, so that a busy
// machine, which slows both, fails neither alone.
constexpr double kMaxCpuToFloor = 1.15;
constexpr double kMaxPeakToFloor = 1.2;
constexpr double kMaxPrivateKiB = 80;  // and, beside it, a ratio
constexpr double kMaxPrivateToFloor = 1.3;
constexpr double kMaxSyscallsToFloor = 1.5;
constexpr double kMaxFirstByteToFloor = 1.2;        // 95th percentile, calls spread out
constexpr double kMaxFirstByteAtOnceToFloor = 1.3;  // 95th percentile, calls at once
constexpr double kMaxWakeupsAboveFloor = 1.0;       // a second
// The output run: the door's rate against the floor's loop of write.
constexpr double kMinOutputToFloorScreenOff = 0.5;
constexpr double kMinOutputToFloorScreenOn = 0.25;

enum class LineKind { kPty, kSocket };

int64_t NowNs() {
  timespec ts{};
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return static_cast<int64_t>(ts.tv_sec) * 1'000'000'000 + ts.tv_nsec;
}

double Seconds(const timeval& tv) { return static_cast<double>(tv.tv_sec) + tv.tv_usec / 1e6; }

bool WriteFile(const std::string& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  return static_cast<bool>(out);
}

// A door folder for node 1: the caller on COM1 in DOOR.SYS, driverless.
bool WriteSetup(const std::string& dir) {
  namespace samples = tapdek::samples;
  return WriteFile(dir + "/TAPDEK.CFG", samples::Lines({"Bench BBS", "Sam Sysop", dir + "/NODES.CNF"})) &&
         WriteFile(dir + "/NODES.CNF", samples::NodeRecord(dir, "DOOR.SYS", "N", "38400")) &&
         WriteFile(dir + "/DOOR.SYS", samples::DoorSysFile());
}

// A number after `key` in a /proc file of the process; -1 when absent.
long ProcField(pid_t pid, const char* file, const std::string& key) {
  std::ifstream in("/proc/" + std::to_string(pid) + "/" + file);
  std::string line;
  while (std::getline(in, line))
    if (line.rfind(key, 0) == 0) return std::strtol(line.c_str() + key.size(), nullptr, 10);
  return -1;
}

struct Call {
  int program = 0;  // which of the run's programs, set before the start
  int burst = 0;    // at once: which burst it started in
  // Written by the launching thread; the caller's loop reads them.
  std::atomic<pid_t> pid{-1};
  std::atomic<int> pidfd{-1};
  std::atomic<int64_t> start_ns{0};
  // The caller's loop only.
  int caller = -1;     // the caller's end: a socket, or a pty master
  int door_end = -1;   // the program's end of a socket pair, until it has it
  std::string slave;   // the pty's slave, opened just before the start
  int64_t first_byte_ns = 0;
  int64_t end_ns = 0;
  std::string got;
  bool replied = false;
  bool closed = false;
  bool exited = false;
  int status = 0;
  rusage ru{};
  long hwm_kib = -1;
  long anon_kib = -1;
  long syscr = -1;
  long syscw = -1;
};

struct Program {
  std::string path;
  std::vector<std::string> args;  // after the program's name
  std::vector<std::string> env;   // added to the environment without TAPDEK_*
};

class Launcher {
 public:
  Launcher(const Program& program, const std::string& dir, LineKind kind) : dir_(dir), kind_(kind) {
    arg_store_.push_back(program.path);
    arg_store_.insert(arg_store_.end(), program.args.begin(), program.args.end());
    for (char** e = environ; *e != nullptr; ++e)
      if (std::string(*e).rfind("TAPDEK_", 0) != 0) env_store_.push_back(*e);
    env_store_.insert(env_store_.end(), program.env.begin(), program.env.end());
    devnull_ = open("/dev/null", O_RDWR | O_CLOEXEC);
  }
  ~Launcher() {
    if (devnull_ >= 0) close(devnull_);
  }

  // The caller's end of a line; the program's end waits in the call.
  bool Pair(Call& call) const {
    if (kind_ == LineKind::kSocket) {
      int sv[2];
      if (socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, sv) != 0) return false;
      call.door_end = sv[0];
      call.caller = sv[1];
    } else {
      call.caller = posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
      char name[128];
      if (call.caller < 0 || grantpt(call.caller) != 0 || unlockpt(call.caller) != 0 ||
          ptsname_r(call.caller, name, sizeof name) != 0)
        return false;
      call.slave = name;
      winsize ws{};
      ws.ws_row = 25;
      ws.ws_col = 80;
      ioctl(call.caller, TIOCSWINSZ, &ws);
    }
    fcntl(call.caller, F_SETFL, O_NONBLOCK);
    return true;
  }

  // Runs on the launching thread.
  bool Start(Call& call) {
    int line = call.door_end;
    if (kind_ == LineKind::kPty) {
      line = open(call.slave.c_str(), O_RDWR | O_NOCTTY | O_CLOEXEC);
      if (line < 0) return false;
    }
    const bool pty = kind_ == LineKind::kPty;
    tapdek::ProcessOptions o;
    o.program = arg_store_.front();
    o.argv = arg_store_;
    o.environment = env_store_;
    o.cwd = dir_;
    if (pty) {
      // The BBS's pty is the program's terminal and its stdio.
      o.fds = {{line, 0}, {line, 1}, {devnull_, 2}};
      o.controlling_tty = line;
    } else {
      o.fds = {{devnull_, 0}, {devnull_, 1}, {devnull_, 2}, {line, 3}};
    }
    o.new_session = true;
    o.default_signals = {SIGPIPE};
    o.wait_until_running = false;  // the next call starts while this one execs
    std::string error;
    call.start_ns = NowNs();
    const pid_t pid = tapdek::StartProcess(o, error);
    if (pid < 0) {
      if (pty) close(line);
      return false;
    }
    close(line);
    call.door_end = -1;
    call.pid = pid;
    call.pidfd = tapdek::OpenProcessFd(pid);
    return true;
  }

 private:
  std::string dir_;
  LineKind kind_;
  std::vector<std::string> arg_store_;
  std::vector<std::string> env_store_;
  int devnull_ = -1;
};

// The program has ended: what the kernel counted for it is read while it is
// a zombie, then it is reaped.
void Reap(Call& call, bool block) {
  if (call.exited || call.pid < 0) return;
  siginfo_t info{};
  int r;
  do {
    r = waitid(P_PID, static_cast<id_t>(call.pid), &info, WEXITED | WNOWAIT | (block ? 0 : WNOHANG));
  } while (r < 0 && errno == EINTR);
  if (r != 0 || info.si_pid != call.pid) return;
  call.syscr = ProcField(call.pid, "io", "syscr:");
  call.syscw = ProcField(call.pid, "io", "syscw:");
  while (wait4(call.pid, &call.status, 0, &call.ru) < 0 && errno == EINTR) {
  }
  call.exited = true;
  call.end_ns = NowNs();
  if (call.pidfd >= 0) close(call.pidfd);
  call.pidfd = -1;
}

void Read(Call& call, size_t expected_size) {
  char buf[8192];
  for (;;) {
    const ssize_t n = read(call.caller, buf, sizeof buf);
    if (n > 0) {
      if (call.got.empty()) call.first_byte_ns = NowNs();
      call.got.append(buf, static_cast<size_t>(n));
      continue;
    }
    if (n < 0 && errno == EINTR) continue;
    if (n < 0 && errno == EAGAIN) break;
    call.closed = true;  // end of file, or EIO from a pty nobody holds: let go
    close(call.caller);
    call.caller = -1;
    return;
  }
  if (!call.replied && call.got.find(kRipQuery) != std::string::npos) {
    call.replied = true;
    (void)!write(call.caller, kRipReply, sizeof kRipReply - 1);
  }
  // The whole stream is in: the program now sits in its exit delay, past
  // every allocation of the call.
  if (call.hwm_kib < 0 && call.got.size() >= expected_size) {
    call.hwm_kib = ProcField(call.pid, "status", "VmHWM:");
    call.anon_kib = ProcField(call.pid, "status", "RssAnon:");
  }
}

// Runs `per_program` calls of each program, started evenly at the pace of
// per_program calls in spread_ms; false when they could not be run. The calls go in rounds of one
// of each program. The door's waits end on changes of the clock's second,
// where every waiting call wakes at once, so a call's cost depends on where
// in the second it starts, and those places repeat every second. A plain
// alternation of the lead is in step with them (100 calls each over 5 s: the
// door would take every start at a change of the second); the Thue-Morse
// sequence still gives each program the lead in one round of every aligned
// two, but is not periodic. A round's calls started together would share
// their places but contend, which shows as wake-ups.
bool RunCalls(const std::vector<Program>& programs, LineKind kind, int per_program, int spread_ms,
              const std::string& dir, const std::string& expected, std::vector<Call>& calls) {
  const size_t p = programs.size();
  std::vector<std::unique_ptr<Launcher>> launchers;
  for (const Program& program : programs) launchers.push_back(std::make_unique<Launcher>(program, dir, kind));
  calls = std::vector<Call>(p * static_cast<size_t>(per_program));
  for (size_t i = 0; i < calls.size(); ++i) {
    const size_t round = i / p, place = i % p;
    calls[i].program = static_cast<int>(std::popcount(round) % 2 == 0 ? place : p - 1 - place);
  }
  for (Call& call : calls) {
    if (!launchers[static_cast<size_t>(call.program)]->Pair(call)) {
      std::fprintf(stderr, "call_bench: cannot make a line: %s\n", strerror(errno));
      return false;
    }
  }

  // The programs are started on a thread of their own, so that the starts do
  // not delay the reading of what the first ones already sent.
  // Every run starts at the same point of the clock's second: the door's
  // waits end on changes of the second, so a call's length (and its
  // wake-ups a second) depends on it.
  timespec real{};
  clock_gettime(CLOCK_REALTIME, &real);
  int64_t to_start_ns = kStartPhaseNs - real.tv_nsec;
  while (to_start_ns < 2'000'000) to_start_ns += 1'000'000'000;
  const int64_t t0 = NowNs() + to_start_ns;
  std::atomic<bool> launched{false};
  std::atomic<int> launch_failed{-1};  // the program that could not start
  std::thread starter([&] {
    for (size_t i = 0; i < calls.size(); ++i) {
      const int64_t at = t0 + static_cast<int64_t>(spread_ms) * 1'000'000 * static_cast<int64_t>(i) / per_program;
      const timespec ts{static_cast<time_t>(at / 1'000'000'000), static_cast<long>(at % 1'000'000'000)};
      while (clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &ts, nullptr) == EINTR) {
      }
      if (!launchers[static_cast<size_t>(calls[i].program)]->Start(calls[i])) {
        launch_failed = calls[i].program;
        break;
      }
    }
    launched = true;
  });

  // One loop for every caller and every program: read, answer, reap.
  const int64_t deadline =
      t0 + (static_cast<int64_t>(spread_ms) * static_cast<int64_t>(p) + kCallTimeoutMs) * 1'000'000;
  std::vector<pollfd> fds;
  std::vector<std::pair<Call*, bool>> owners;  // {call, is its line}
  for (;;) {
    const bool all_started = launched.load();
    fds.clear();
    owners.clear();
    bool pidfds = true;
    bool busy = false;
    for (Call& call : calls) {
      // A pty master's line ends only when the program is gone; a program
      // that never started leaves nothing to read.
      if (!call.closed && call.pid >= 0) {
        fds.push_back({call.caller, POLLIN, 0});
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
    // New programs' lines join the loop within a millisecond.
    if (!all_started) left_ms = std::min<int64_t>(left_ms, 1);
    if (!pidfds) left_ms = std::min<int64_t>(left_ms, 10);
    poll(fds.data(), fds.size(), static_cast<int>(left_ms));
    for (size_t i = 0; i < fds.size(); ++i) {
      if (fds[i].revents == 0) continue;
      Call& call = *owners[i].first;
      if (owners[i].second) {
        Read(call, expected.size());
      } else {
        if (!call.closed) Read(call, expected.size());  // what it sent just before its end
        Reap(call, false);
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
    if (call.caller >= 0) close(call.caller);
    call.caller = -1;
    if (call.door_end >= 0) close(call.door_end);
    call.door_end = -1;
  }
  if (launch_failed >= 0) {
    std::fprintf(stderr, "call_bench: cannot start %s: %s\n",
                 programs[static_cast<size_t>(launch_failed.load())].path.c_str(), strerror(errno));
    return false;
  }
  return true;
}

struct Summary {
  int calls = 0;
  int exact = 0;
  double cpu_ms_mean = 0;
  double cpu_ms_median = 0;
  double wakeups_max = 0;
  double peak_kib_max = 0;
  double anon_kib_max = 0;
  double syscalls_max = 0;
  double syscalls_mean = 0;
  double first_ms_max = 0;
  double first_ms_p95 = 0;
  double first_ms_median = 0;
  double first_ms_p95_burst = 0;  // the median of the bursts' own 95th percentiles
  double wall_ms_mean = 0;
};

double Percentile(std::vector<double> v, double p) {
  if (v.empty()) return 0;
  std::sort(v.begin(), v.end());
  const size_t i = static_cast<size_t>(p * static_cast<double>(v.size() - 1) + 0.5);
  return v[std::min(i, v.size() - 1)];
}

// The figures of the program's own calls among the run's.
Summary Summarize(const char* name, const std::vector<Call>& run, int program, const std::string& expected,
                  bool each) {
  std::vector<const Call*> calls;
  for (const Call& c : run)
    if (c.program == program) calls.push_back(&c);
  Summary s;
  s.calls = static_cast<int>(calls.size());
  std::vector<double> first, cpu;
  std::map<int, std::vector<double>> first_by_burst;
  if (each)
    std::printf("%-6s %4s %9s %8s %8s %9s %9s %9s %9s %6s %5s\n", name, "call", "wall ms", "cpu ms", "wake/s",
                "VmHWM KiB", "anon KiB", "syscalls", "1st ms", "exact", "exit");
  for (size_t i = 0; i < calls.size(); ++i) {
    const Call& c = *calls[i];
    const double wall_s = std::max(1e-9, (c.end_ns - c.start_ns) / 1e9);
    const double cpu_ms = 1e3 * (Seconds(c.ru.ru_utime) + Seconds(c.ru.ru_stime));
    const double wake = static_cast<double>(c.ru.ru_nvcsw) / wall_s;
    const double first_ms = c.first_byte_ns ? (c.first_byte_ns - c.start_ns) / 1e6 : 1e9;
    const double syscalls = c.syscr < 0 || c.syscw < 0 ? 1e9 : static_cast<double>(c.syscr + c.syscw);
    const int code = !c.exited ? -1 : WIFEXITED(c.status) ? WEXITSTATUS(c.status) : 128 + WTERMSIG(c.status);
    const bool same = c.got == expected && code == 0;
    s.exact += same;
    s.cpu_ms_mean += cpu_ms / s.calls;
    s.wall_ms_mean += 1e3 * wall_s / s.calls;
    s.syscalls_mean += syscalls / s.calls;
    s.wakeups_max = std::max(s.wakeups_max, wake);
    s.peak_kib_max = std::max(s.peak_kib_max, c.hwm_kib < 0 ? 1e9 : static_cast<double>(c.hwm_kib));
    s.anon_kib_max = std::max(s.anon_kib_max, c.anon_kib < 0 ? 1e9 : static_cast<double>(c.anon_kib));
    s.syscalls_max = std::max(s.syscalls_max, syscalls);
    first.push_back(first_ms);
    first_by_burst[c.burst].push_back(first_ms);
    cpu.push_back(cpu_ms);
    if (each)
      std::printf("%-6s %4zu %9.1f %8.3f %8.2f %9ld %9ld %9.0f %9.3f %6s %5d\n", name, i + 1, 1e3 * wall_s, cpu_ms,
                  wake, c.hwm_kib, c.anon_kib, syscalls, first_ms, same ? "yes" : "NO", code);
  }
  s.first_ms_max = first.empty() ? 0 : *std::max_element(first.begin(), first.end());
  s.first_ms_p95 = Percentile(first, 0.95);
  s.first_ms_median = Percentile(first, 0.5);
  std::vector<double> burst_p95;
  for (const auto& [burst, firsts] : first_by_burst) burst_p95.push_back(Percentile(firsts, 0.95));
  // An even count of bursts: the mean of the middle two.
  std::sort(burst_p95.begin(), burst_p95.end());
  const size_t half = burst_p95.size() / 2;
  s.first_ms_p95_burst = burst_p95.empty()          ? 0
                         : burst_p95.size() % 2 != 0 ? burst_p95[half]
                                                     : (burst_p95[half - 1] + burst_p95[half]) / 2;
  s.cpu_ms_median = Percentile(cpu, 0.5);
  return s;
}

const char* Verdict(bool ok) { return ok ? "pass" : "FAIL"; }

// Every system call of one call of each program, counted by strace -c; -1
// when not counted.
struct SyscallCount {
  long door = -1;
  long floor = -1;
};

// Prints the run's table; true when the door met every budget.
bool Report(const char* title, const Summary& door, const Summary& floor, const SyscallCount& counted,
            bool at_once) {
  std::printf("\n%s\n", title);
  std::printf("%-34s %10s %10s %7s   %-26s\n", "", "door", "floor", "ratio", "budget (door)");
  auto row = [](const char* what, double d, double f, const std::string& budget, const char* verdict) {
    std::printf("%-34s %10.3f %10.3f %7.2f   %-26s %s\n", what, d, f, f > 0 ? d / f : 0.0, budget.c_str(),
                verdict);
  };
  auto times = [](double ratio, double floor_value) {
    char b[48];
    std::snprintf(b, sizeof b, "<= %g x floor (%.3f)", ratio, ratio * floor_value);
    return std::string(b);
  };
  // A burst's CPU is shown, not judged: its budget is the first byte, and a
  // call's CPU in a queue of hundreds depends on the queue.
  const bool cpu_ok = at_once || door.cpu_ms_mean <= kMaxCpuToFloor * floor.cpu_ms_mean;
  const bool wake_ok = door.wakeups_max <= floor.wakeups_max + kMaxWakeupsAboveFloor;
  const bool peak_ok = door.peak_kib_max <= kMaxPeakToFloor * floor.peak_kib_max;
  const bool anon_ok =
      door.anon_kib_max <= kMaxPrivateKiB && door.anon_kib_max <= kMaxPrivateToFloor * floor.anon_kib_max;
  const bool sys_counted = counted.door >= 0 && counted.floor > 0;
  const bool sys_ok = sys_counted && static_cast<double>(counted.door) <= kMaxSyscallsToFloor * counted.floor;
  const double first_ratio = at_once ? kMaxFirstByteAtOnceToFloor : kMaxFirstByteToFloor;
  // At once, each burst is one sample of a crowd's start, and the 95th
  // percentile of all of them together is the worst burst's tail: one burst
  // that met another job on the cores would decide it. The median burst is
  // judged; the whole run's figure is shown.
  const double door_first = at_once ? door.first_ms_p95_burst : door.first_ms_p95;
  const double floor_first = at_once ? floor.first_ms_p95_burst : floor.first_ms_p95;
  const bool first_ok = door_first <= first_ratio * floor_first;
  const bool exact_ok = door.exact == door.calls && floor.exact == floor.calls;
  row("CPU per call, ms (mean)", door.cpu_ms_mean, floor.cpu_ms_mean,
      at_once ? "" : times(kMaxCpuToFloor, floor.cpu_ms_mean), at_once ? "" : Verdict(cpu_ok));
  // Beside the mean: a few slow calls (a migration, a cold cache) would move it.
  row("CPU per call, ms (median)", door.cpu_ms_median, floor.cpu_ms_median, "", "");
  char wake_budget[48];
  std::snprintf(wake_budget, sizeof wake_budget, "<= floor + %g (%.3f)", kMaxWakeupsAboveFloor,
                floor.wakeups_max + kMaxWakeupsAboveFloor);
  row("wake-ups a second (max)", door.wakeups_max, floor.wakeups_max, wake_budget, Verdict(wake_ok));
  row("peak resident VmHWM, KiB (max)", door.peak_kib_max, floor.peak_kib_max,
      times(kMaxPeakToFloor, floor.peak_kib_max), Verdict(peak_ok));
  char anon_budget[64];
  std::snprintf(anon_budget, sizeof anon_budget, "<= %g and <= %g x floor", kMaxPrivateKiB, kMaxPrivateToFloor);
  row("private (RssAnon), KiB (max)", door.anon_kib_max, floor.anon_kib_max, anon_budget, Verdict(anon_ok));
  if (sys_counted) {
    row("system calls a call (strace -c)", static_cast<double>(counted.door), static_cast<double>(counted.floor),
        times(kMaxSyscallsToFloor, static_cast<double>(counted.floor)), Verdict(sys_ok));
  } else {
    std::printf("%-34s %10s %10s %7s   %-26s %s\n", "system calls a call (strace -c)", "-", "-", "",
                "strace not found", Verdict(false));
  }
  row("read+write syscalls a call (max)", door.syscalls_max, floor.syscalls_max, "", "");
  row("first byte, ms (median)", door.first_ms_median, floor.first_ms_median, "", "");
  if (at_once) {
    row("first byte, ms (95th percentile)", door.first_ms_p95, floor.first_ms_p95, "", "");
    row("  the median burst's 95th", door_first, floor_first, times(first_ratio, floor_first), Verdict(first_ok));
  } else {
    row("first byte, ms (95th percentile)", door_first, floor_first, times(first_ratio, floor_first),
        Verdict(first_ok));
  }
  row("first byte, ms (max)", door.first_ms_max, floor.first_ms_max, "", "");
  row("wall time a call, ms (mean)", door.wall_ms_mean, floor.wall_ms_mean, "", "");
  std::printf("%-34s %6d/%-3d %6d/%-3d %7s   %-26s %s\n", "exact streams, exit 0", door.exact, door.calls,
              floor.exact, floor.calls, "", "all", Verdict(exact_ok));
  return cpu_ok && wake_ok && peak_ok && anon_ok && sys_ok && first_ok && exact_ok;
}

// A program on PATH, or empty.
std::string OnPath(const char* name) {
  const char* path = getenv("PATH");
  std::string dirs = path ? path : "/usr/bin:/bin";
  for (size_t at = 0; at <= dirs.size();) {
    const size_t colon = std::min(dirs.find(':', at), dirs.size());
    const std::string candidate = dirs.substr(at, colon - at) + "/" + name;
    if (colon > at && access(candidate.c_str(), X_OK) == 0) return candidate;
    at = colon + 1;
  }
  return {};
}

// The calls column of strace -c's total line ("100.00 0.000123 1 87 25
// total", the errors column blank when there were none); -1 when absent.
long StraceTotal(const std::string& file) {
  std::ifstream in(file);
  std::string line, total;
  while (std::getline(in, line))
    if (line.size() > 6 && line.compare(line.size() - 6, 6, " total") == 0) total = line;
  std::vector<std::string> words;
  for (size_t at = 0; at < total.size();) {
    const size_t start = total.find_first_not_of(' ', at);
    if (start == std::string::npos) break;
    const size_t end = std::min(total.find(' ', start), total.size());
    words.push_back(total.substr(start, end - start));
    at = end;
  }
  return words.size() >= 5 ? std::strtol(words[3].c_str(), nullptr, 10) : -1;
}

// One call of each program under strace -f -c: every system call, which
// /proc/PID/io does not give (it counts read and write only). Apart from
// the timed calls, which the tracing would slow; the traced streams are
// checked as the others are.
SyscallCount CountSyscalls(const std::string& strace, const std::vector<Program>& programs, LineKind kind,
                           const std::string& dir, const std::string& expected) {
  if (strace.empty()) return {};
  std::vector<Program> traced;
  std::vector<std::string> outs;
  for (const Program& p : programs) {
    outs.push_back(dir + "/" + std::to_string(outs.size()) + ".strace");
    Program t{strace, {"-f", "-c", "-o", outs.back(), "--", p.path}, p.env};
    t.args.insert(t.args.end(), p.args.begin(), p.args.end());
    traced.push_back(t);
  }
  std::vector<Call> calls;
  if (!RunCalls(traced, kind, 1, 500, dir, expected, calls)) return {};
  for (const Call& c : calls)
    if (c.got != expected || !c.exited || !WIFEXITED(c.status) || WEXITSTATUS(c.status) != 0) return {};
  return {StraceTotal(outs[0]), StraceTotal(outs[1])};
}

// One run of a program printing bench/output_text.h on a socket pair: the
// rate from the first byte on the line to the text's last.
struct OutputRun {
  double mib_per_s = 0;
  bool exact = false;
};

OutputRun RunOutput(Program program, const std::string& dir, bool screen_on, const std::string& text,
                    bool whole_stream) {
  OutputRun result;
  int screen = -1;
  if (screen_on) {
    // The sysop's screen on a pseudo-terminal whose other end the bench
    // reads as fast as it comes and throws away, as a terminal would show it.
    char name[128];
    screen = posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (screen < 0 || grantpt(screen) != 0 || unlockpt(screen) != 0 || ptsname_r(screen, name, sizeof name) != 0)
      return result;
    winsize ws{};
    ws.ws_row = 25;
    ws.ws_col = 80;
    ioctl(screen, TIOCSWINSZ, &ws);
    fcntl(screen, F_SETFL, O_NONBLOCK);
    program.env.push_back(std::string("TAPDEK_CONSOLE=") + name);
  } else {
    program.env.push_back("TAPDEK_CONSOLE=none");
  }
  Launcher launcher(program, dir, LineKind::kSocket);
  Call call;
  if (!launcher.Pair(call) || !launcher.Start(call)) {
    if (screen >= 0) close(screen);
    if (call.caller >= 0) close(call.caller);
    if (call.door_end >= 0) close(call.door_end);
    return result;
  }
  // The sysop's terminal reads on its own, as a terminal program does, not
  // in turn with the caller: a pseudo-terminal holds some 12 KiB, and a
  // reader busy with the caller's bytes would hold the door up.
  std::atomic<bool> stop_screen{false};
  std::thread screen_reader;
  if (screen >= 0) {
    screen_reader = std::thread([screen, &stop_screen] {
      std::vector<char> screen_buf(1 << 16);
      while (!stop_screen.load(std::memory_order_relaxed)) {
        pollfd p{screen, POLLIN, 0};
        poll(&p, 1, 50);
        ssize_t n;
        while ((n = read(screen, screen_buf.data(), screen_buf.size())) > 0) {
        }
        if (n == 0 || (n < 0 && errno != EAGAIN && errno != EINTR)) return;  // EIO: the door has let go of it
      }
    });
  }
  const std::string_view end_mark = tapdek::bench::kOutputEnd;
  int64_t first_ns = 0, done_ns = 0;
  std::vector<char> buf(1 << 16);
  const int64_t deadline = NowNs() + int64_t{kCallTimeoutMs} * 1'000'000;
  while (!call.exited && NowNs() < deadline) {
    pollfd fds[2] = {{call.caller, POLLIN, 0}, {call.pidfd, POLLIN, 0}};
    poll(fds, 2, 100);
    while (call.caller >= 0) {
      const ssize_t n = read(call.caller, buf.data(), buf.size());
      if (n < 0 && errno == EINTR) continue;
      if (n < 0 && errno == EAGAIN) break;
      if (n <= 0) {
        close(call.caller);
        call.caller = -1;
        break;
      }
      if (first_ns == 0) first_ns = NowNs();
      call.got.append(buf.data(), static_cast<size_t>(n));
      const size_t look = static_cast<size_t>(n) + end_mark.size();
      if (done_ns == 0 && call.got.find(end_mark, call.got.size() > look ? call.got.size() - look : 0) !=
                              std::string::npos)
        done_ns = NowNs();
    }
    if (fds[1].revents != 0 && call.caller < 0) Reap(call, false);
  }
  if (call.pid > 0 && !call.exited) {
    kill(call.pid, SIGKILL);
    Reap(call, true);
  }
  stop_screen = true;
  if (screen_reader.joinable()) screen_reader.join();
  if (call.caller >= 0) close(call.caller);
  if (screen >= 0) close(screen);
  const bool clean = call.exited && WIFEXITED(call.status) && WEXITSTATUS(call.status) == 0;
  result.exact = clean && (whole_stream ? call.got == text : call.got.find(text) != std::string::npos);
  if (done_ns > first_ns && first_ns > 0)
    result.mib_per_s = static_cast<double>(text.size()) / (1 << 20) / ((done_ns - first_ns) / 1e9);
  return result;
}

// What a pseudo-terminal alone carries: the text written to one in a loop of
// write (a thread of the bench's own), and read on the other side as the
// sysop's screen is; the rate from the first byte read to the last. Shown
// beside the door's screen on, which can go no faster.
double PtyRate(const std::string& text) {
  char name[128];
  const int master = posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
  if (master < 0 || grantpt(master) != 0 || unlockpt(master) != 0 || ptsname_r(master, name, sizeof name) != 0) {
    if (master >= 0) close(master);
    return 0;
  }
  const int slave = open(name, O_RDWR | O_NOCTTY | O_CLOEXEC);
  termios raw{};
  if (slave < 0 || tcgetattr(slave, &raw) != 0) {
    if (slave >= 0) close(slave);
    close(master);
    return 0;
  }
  cfmakeraw(&raw);  // as the door leaves its screen
  tcsetattr(slave, TCSANOW, &raw);
  std::thread writer([slave, &text] {
    for (size_t done = 0; done < text.size();) {
      const ssize_t n = write(slave, text.data() + done, std::min<size_t>(16384, text.size() - done));
      if (n > 0) done += static_cast<size_t>(n);
      else if (n < 0 && errno != EINTR) break;
    }
  });
  std::vector<char> buf(1 << 16);
  size_t got = 0;
  int64_t first_ns = 0, done_ns = 0;
  const int64_t deadline = NowNs() + int64_t{kCallTimeoutMs} * 1'000'000;
  while (got < text.size() && NowNs() < deadline) {
    pollfd p{master, POLLIN, 0};
    poll(&p, 1, 100);
    const ssize_t n = read(master, buf.data(), buf.size());
    if (n < 0 && (errno == EINTR || errno == EAGAIN)) continue;
    if (n <= 0) break;
    if (first_ns == 0) first_ns = NowNs();
    got += static_cast<size_t>(n);
    if (got >= text.size()) done_ns = NowNs();
  }
  close(master);  // hangs up a writer still blocked
  writer.join();
  close(slave);
  return done_ns > first_ns && first_ns > 0
             ? static_cast<double>(text.size()) / (1 << 20) / ((done_ns - first_ns) / 1e9)
             : 0;
}

// The output run: `rounds` of one run each of the door with its screen off,
// with it on, and the floor, the lead turning round by round; true when the
// door met both budgets.
bool ReportOutput(const std::string& door, const std::string& floor, const std::string& dir, int rounds) {
  const std::string text = tapdek::bench::OutputText();
  const std::vector<std::string> env = {"TAPDEK_COM1=fd:3"};
  const Program door_program{door, {"1"}, env}, floor_program{floor, {"1", "--print"}, env};
  std::vector<double> rates[3], pty_rates;
  int exact[3] = {0, 0, 0};
  for (int r = 0; r < rounds; ++r) {
    for (int k = 0; k < 3; ++k) {
      const int which = (r + k) % 3;
      const OutputRun run = which == 2 ? RunOutput(floor_program, dir, false, text, true)
                                       : RunOutput(door_program, dir, which == 1, text, false);
      rates[which].push_back(run.mib_per_s);
      exact[which] += run.exact;
    }
    pty_rates.push_back(PtyRate(text));
  }
  // Judged on each program's best run: a run lasts a few milliseconds, and
  // one preemption on a busy machine halves its rate; the medians are shown.
  auto best = [](const std::vector<double>& v) { return v.empty() ? 0.0 : *std::max_element(v.begin(), v.end()); };
  const double floor_rate = best(rates[2]);
  std::printf("\n1 MiB of ANSI text printed to a socket line, %d runs each (MiB/s, first byte to last)\n", rounds);
  std::printf("%-34s %10s %10s %7s   %-26s\n", "", "best", "floor", "ratio", "budget (door)");
  bool ok = exact[2] == rounds;
  const char* names[2] = {"door, sysop's screen off", "door, sysop's screen on"};
  const double minimum[2] = {kMinOutputToFloorScreenOff, kMinOutputToFloorScreenOn};
  for (int i = 0; i < 2; ++i) {
    const double rate = best(rates[i]);
    const bool pass = rate >= minimum[i] * floor_rate && exact[i] == rounds;
    ok &= pass;
    char budget[48];
    std::snprintf(budget, sizeof budget, ">= %g x floor (%.1f)", minimum[i], minimum[i] * floor_rate);
    std::printf("%-34s %10.1f %10.1f %7.2f   %-26s %s\n", names[i], rate, floor_rate,
                floor_rate > 0 ? rate / floor_rate : 0.0, budget, Verdict(pass));
  }
  std::printf("%-34s %10.1f\n", "floor: a loop of write", floor_rate);
  std::printf("%-34s %10.1f %10.1f %7.2f   (what the sysop's screen can take)\n", "a loop of write to a pty",
              best(pty_rates), floor_rate, floor_rate > 0 ? best(pty_rates) / floor_rate : 0.0);
  std::printf("%-34s %10.1f %10.1f %7.2f   (median of the runs)\n", names[0], Percentile(rates[0], 0.5),
              Percentile(rates[2], 0.5), Percentile(rates[0], 0.5) / std::max(1e-9, Percentile(rates[2], 0.5)));
  std::printf("%-34s %10.1f %10.1f %7.2f   (median of the runs)\n", names[1], Percentile(rates[1], 0.5),
              Percentile(rates[2], 0.5), Percentile(rates[1], 0.5) / std::max(1e-9, Percentile(rates[2], 0.5)));
  std::printf("%-34s %6d/%-3d %6d/%-3d %6d/%-3d (off, on, floor)   %s\n", "exact streams, exit 0", exact[0], rounds,
              exact[1], rounds, exact[2], rounds, Verdict(exact[0] == rounds && exact[1] == rounds && exact[2] == rounds));
  return ok;
}

std::string Beside(const char* name) {
  std::error_code ec;
  const fs::path self = fs::read_symlink("/proc/self/exe", ec);
  return (ec ? fs::path(".") : self.parent_path()) / name;
}

int Usage() {
  std::fprintf(stderr,
               "usage: call_bench [N] [--spread=MS] [--at-once [--bursts=EVEN]] [--only=pty|sockets|output] [--pty-calls=N]\n"
               "                  [--door=PATH] [--floor=PATH] [--output-door=PATH] [--output-runs=N] [--no-strace]\n"
               "                  [--each]\n");
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  int socket_calls = 100;
  int spread_ms = 5000;
  int pty_calls = 40;
  bool at_once = false;
  int bursts = 8;
  bool run_pty = true;
  bool run_sockets = true;
  bool run_output = true;
  int output_rounds = 7;
  bool each = false;
  bool count_syscalls = true;
  std::string door = Beside("tapdek");
  std::string floor = Beside("call_floor");
  std::string output_door = Beside("output_door");
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    auto number = [](const std::string& s) {
      return !s.empty() && s.find_first_not_of("0123456789") == std::string::npos && s.size() < 7;
    };
    if (arg.rfind("--door=", 0) == 0) {
      door = arg.substr(7);
    } else if (arg.rfind("--floor=", 0) == 0) {
      floor = arg.substr(8);
    } else if (arg.rfind("--spread=", 0) == 0 && number(arg.substr(9))) {
      spread_ms = std::atoi(arg.c_str() + 9);
    } else if (arg.rfind("--pty-calls=", 0) == 0 && number(arg.substr(12))) {
      pty_calls = std::max(1, std::atoi(arg.c_str() + 12));
    } else if (arg == "--at-once") {
      at_once = true;
    } else if (arg.rfind("--bursts=", 0) == 0 && number(arg.substr(9)) && std::atoi(arg.c_str() + 9) >= 2 &&
               std::atoi(arg.c_str() + 9) % 2 == 0) {
      bursts = std::atoi(arg.c_str() + 9);
    } else if (arg.rfind("--output-door=", 0) == 0) {
      output_door = arg.substr(14);
    } else if (arg.rfind("--output-runs=", 0) == 0 && number(arg.substr(14))) {
      output_rounds = std::max(1, std::atoi(arg.c_str() + 14));
    } else if (arg == "--only=pty") {
      run_sockets = run_output = false;
    } else if (arg == "--only=sockets") {
      run_pty = run_output = false;
    } else if (arg == "--only=output") {
      run_pty = run_sockets = false;
    } else if (arg == "--no-strace") {
      count_syscalls = false;
    } else if (arg == "--each") {
      each = true;
    } else if (number(arg)) {
      socket_calls = std::max(1, std::atoi(arg.c_str()));
    } else {
      return Usage();
    }
  }
  if (at_once) spread_ms = 0;
  // The programs run in the door folder: a path relative to here would miss.
  door = fs::absolute(door).string();
  floor = fs::absolute(floor).string();
  output_door = fs::absolute(output_door).string();
  if (at_once) run_output = false;
  for (const std::string& p : {door, floor, output_door}) {
    if (p == output_door && !run_output) continue;
    if (access(p.c_str(), X_OK) != 0) {
      std::fprintf(stderr, "call_bench: %s: %s\n", p.c_str(), strerror(errno));
      return 2;
    }
  }
  rlimit files{};
  getrlimit(RLIMIT_NOFILE, &files);
  // A spread run holds both programs' calls: three descriptors each.
  files.rlim_cur = std::max<rlim_t>(files.rlim_cur, std::min<rlim_t>(files.rlim_max, 8 * socket_calls + 64));
  setrlimit(RLIMIT_NOFILE, &files);
  signal(SIGPIPE, SIG_IGN);

  char tmpl[] = "/tmp/tapdek-bench-XXXXXX";
  if (mkdtemp(tmpl) == nullptr || !WriteSetup(tmpl)) {
    std::fprintf(stderr, "call_bench: cannot write the door folder\n");
    return 2;
  }
  const std::string dir = tmpl;
  const std::string expected = tapdek::bench::RipCallStream().Whole();
  std::printf("door %s\nfloor %s\n", door.c_str(), floor.c_str());
  const std::string strace = count_syscalls ? OnPath("strace") : std::string();

  bool ok = true;
  bool ran = true;
  auto run = [&](LineKind kind, int n, int spread, const std::string& title, bool once) {
    const std::vector<std::string> args =
        kind == LineKind::kPty ? std::vector<std::string>{"1", "--line=stdio"} : std::vector<std::string>{"1"};
    const std::vector<std::string> env = kind == LineKind::kPty
                                             ? std::vector<std::string>{}
                                             : std::vector<std::string>{"TAPDEK_CONSOLE=none", "TAPDEK_COM1=fd:3"};
    const Program door_program{door, args, env}, floor_program{floor, args, env};
    // Spread out, the door and the floor share one schedule; at once, the
    // bursts go door, floor, floor, door.
    std::vector<Call> calls;
    if (!once) {
      if (!RunCalls({door_program, floor_program}, kind, n, spread, dir, expected, calls)) {
        ran = false;
        return;
      }
    } else {
      calls = std::vector<Call>(static_cast<size_t>(bursts) * static_cast<size_t>(n));
      size_t next = 0;
      for (int burst = 0; burst < bursts; ++burst) {
        const int program = burst % 4 == 1 || burst % 4 == 2 ? 1 : 0;
        std::vector<Call> one;
        if (!RunCalls({program == 0 ? door_program : floor_program}, kind, n, spread, dir, expected, one)) {
          ran = false;
          return;
        }
        for (Call& c : one) {
          Call& kept = calls[next++];
          kept.program = program;
          kept.burst = burst;
          kept.pid = c.pid.load();
          kept.start_ns = c.start_ns.load();
          kept.first_byte_ns = c.first_byte_ns;
          kept.end_ns = c.end_ns;
          kept.got = std::move(c.got);
          kept.exited = c.exited;
          kept.status = c.status;
          kept.ru = c.ru;
          kept.hwm_kib = c.hwm_kib;
          kept.anon_kib = c.anon_kib;
          kept.syscr = c.syscr;
          kept.syscw = c.syscw;
        }
      }
    }
    const Summary d = Summarize("door", calls, 0, expected, each);
    const Summary f = Summarize("floor", calls, 1, expected, each);
    const SyscallCount counted = CountSyscalls(strace, {door_program, floor_program}, kind, dir, expected);
    ok &= Report(title.c_str(), d, f, counted, once);
  };
  if (run_pty)
    run(LineKind::kPty, pty_calls, 5000,
        "headless stdio calls on a pseudo-terminal: " + std::to_string(pty_calls) + " over 5000 ms, the floor's among them",
        false);
  if (ran && run_sockets)
    run(LineKind::kSocket, socket_calls, spread_ms,
        std::to_string(socket_calls) + " calls on socket pairs " +
            (at_once ? "started at the same moment, in " + std::to_string(bursts) +
                           " bursts of door, floor, floor, door, ..."
                     : "over " + std::to_string(spread_ms) + " ms, the floor's among them"),
        at_once);
  if (ran && run_output) ok &= ReportOutput(output_door, floor, dir, output_rounds);
  std::error_code ec;
  fs::remove_all(dir, ec);
  if (!ran) return 2;
  std::printf(
      "\nCPU and wake-ups (voluntary context switches) are the program's own, from wait4; VmHWM and RssAnon are\n"
      "read from /proc once the whole stream is in; every system call is counted by strace -f -c in one more\n"
      "call of each, the read+write ones in every call from /proc/PID/io syscr + syscw (on a socket, recv and\n"
      "send are not counted); first byte is from the start. Budgets are ratios to the floor of the same run.\n");
  return ok ? 0 : 1;
}
