#include "platform/posix/process.h"

#include <errno.h>
#include <fcntl.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstring>
#include <iterator>
#include <limits>

extern char** environ;

namespace tapdek {
namespace {

// Where the close-everything loop stops when the kernel has no close_range.
constexpr int kMaxDescriptors = 1 << 16;
// The child keeps its moved copies in a fixed array: it may not allocate.
constexpr size_t kMaxHandedOver = 64;

// What the child reports when it cannot go on; nothing arrives once the
// program runs, since the report pipe closes on exec.
enum class Step : int { kSession, kTerminal, kGroup, kForeground, kDescriptors, kFolder, kExec };

struct Report {
  Step step;
  int error;
};

// Everything the child reads, built before fork: between fork and exec a
// child of a threaded parent may make only async-signal-safe calls.
struct ChildPlan {
  const ProcessOptions& options;
  std::vector<char*> argv;
  std::vector<char*> envp;
  std::vector<int> targets;  // the child's descriptors, sorted, unique
  int above = 3;             // no descriptor involved is at or above it
  int max_fds = kMaxDescriptors;
};

// `to` kToEnd: every descriptor from `from` up; the loop for kernels
// without close_range stops at `loop_end`.
constexpr int kToEnd = std::numeric_limits<int>::max();

void CloseRange(int from, int to, int loop_end) {
  if (from > to) return;
  const unsigned last = to == kToEnd ? ~0U : static_cast<unsigned>(to);
  if (syscall(SYS_close_range, static_cast<unsigned>(from), last, 0) == 0) return;
  for (int fd = from; fd <= std::min(to, loop_end); ++fd) close(fd);
}

// The words before the reason, by step.
constexpr const char* kStepText[] = {
    "new session: ",
    "controlling terminal: ",
    "new process group: ",
    "foreground of the terminal: ",
    "handing over descriptors: ",
    "working folder ",
    "",
};
static_assert(std::size(kStepText) == static_cast<size_t>(Step::kExec) + 1);

const char* StepText(Step step) { return kStepText[static_cast<int>(step)]; }

void WriteText(int fd, const char* text) { (void)!write(fd, text, strlen(text)); }

// With no one waiting for a report, the reason goes where the program's own
// complaints would have gone.
[[noreturn]] void Fail(const ProcessOptions& o, int report_fd, Step step) {
  const int error = errno;
  if (report_fd >= 0) {
    const Report report{step, error};
    (void)!write(report_fd, &report, sizeof report);
  } else {
    WriteText(2, o.program.c_str());
    WriteText(2, ": ");
    WriteText(2, StepText(step));
    if (step == Step::kFolder) {
      WriteText(2, o.cwd.c_str());
      WriteText(2, ": ");
    }
    WriteText(2, strerror(error));
    WriteText(2, "\n");
  }
  _exit(127);
}

[[noreturn]] void RunChild(const ChildPlan& plan, int report_fd) {
  const ProcessOptions& o = plan.options;
  if (o.new_session && setsid() < 0) Fail(o, report_fd, Step::kSession);
  if (o.new_session && o.controlling_tty >= 0 && ioctl(o.controlling_tty, TIOCSCTTY, 0) != 0)
    Fail(o, report_fd, Step::kTerminal);
  if (o.new_process_group) {
    if (setpgid(0, 0) != 0) Fail(o, report_fd, Step::kGroup);
    if (o.foreground_tty >= 0) {
      // tcsetpgrp from outside the foreground raises SIGTTOU; blocked, the
      // call simply succeeds. The mask is set below in any case.
      sigset_t ttou;
      sigemptyset(&ttou);
      sigaddset(&ttou, SIGTTOU);
      sigprocmask(SIG_BLOCK, &ttou, nullptr);
      if (tcsetpgrp(o.foreground_tty, getpid()) != 0) Fail(o, report_fd, Step::kForeground);
    }
  }
  // Every source first goes above every number involved, so that no dup2
  // overwrites a source still to be handed over.
  if (report_fd >= 0) {
    const int high_report = fcntl(report_fd, F_DUPFD_CLOEXEC, plan.above);
    if (high_report < 0) Fail(o, report_fd, Step::kDescriptors);
    report_fd = high_report;
  }
  int moved[kMaxHandedOver];
  const size_t count = o.fds.size();
  for (size_t i = 0; i < count; ++i) {
    moved[i] = fcntl(o.fds[i].first, F_DUPFD_CLOEXEC, plan.above);
    if (moved[i] < 0) Fail(o, report_fd, Step::kDescriptors);
  }
  for (size_t i = 0; i < count; ++i)
    if (dup2(moved[i], o.fds[i].second) < 0) Fail(o, report_fd, Step::kDescriptors);
  int from = 0;
  for (int target : plan.targets) {
    CloseRange(from, target - 1, plan.max_fds);
    from = target + 1;
  }
  if (report_fd >= 0) {
    CloseRange(from, report_fd - 1, plan.max_fds);
    from = report_fd + 1;
  }
  CloseRange(from, kToEnd, plan.max_fds);
  if (!o.cwd.empty() && chdir(o.cwd.c_str()) != 0) Fail(o, report_fd, Step::kFolder);
  struct sigaction dfl {};
  dfl.sa_handler = SIG_DFL;
  sigemptyset(&dfl.sa_mask);
  for (int sig : o.default_signals) sigaction(sig, &dfl, nullptr);
  if (o.signal_mask) sigprocmask(SIG_SETMASK, &*o.signal_mask, nullptr);
  execve(o.program.c_str(), plan.argv.data(), plan.envp.data());
  Fail(o, report_fd, Step::kExec);
}

std::string Describe(const ProcessOptions& o, const Report& report) {
  const std::string folder = report.step == Step::kFolder ? o.cwd + ": " : "";
  return o.program + ": " + StepText(report.step) + folder + std::strerror(report.error);
}

}  // namespace

pid_t StartProcess(const ProcessOptions& options, std::string& error) {
  if (options.fds.size() > kMaxHandedOver) {
    error = options.program + ": too many descriptors to hand over";
    return -1;
  }
  ChildPlan plan{options, {}, {}, {}};
  std::vector<std::string> argv_store = options.argv;
  if (argv_store.empty()) argv_store.push_back(options.program);
  for (std::string& a : argv_store) plan.argv.push_back(a.data());
  plan.argv.push_back(nullptr);
  std::vector<std::string> env_store =
      options.environment ? *options.environment : ChangedEnvironment([](std::string_view) { return false; }, {});
  for (std::string& e : env_store) plan.envp.push_back(e.data());
  plan.envp.push_back(nullptr);
  for (const auto& [ours, theirs] : options.fds) {
    plan.targets.push_back(theirs);
    plan.above = std::max({plan.above, ours + 1, theirs + 1});
  }
  std::sort(plan.targets.begin(), plan.targets.end());
  plan.targets.erase(std::unique(plan.targets.begin(), plan.targets.end()), plan.targets.end());
  rlimit limit{};
  if (getrlimit(RLIMIT_NOFILE, &limit) == 0 && limit.rlim_cur < static_cast<rlim_t>(kMaxDescriptors))
    plan.max_fds = static_cast<int>(limit.rlim_cur);

  int report[2] = {-1, -1};
  if (options.wait_until_running && pipe2(report, O_CLOEXEC) != 0) {
    error = options.program + ": pipe: " + std::strerror(errno);
    return -1;
  }
  plan.above = std::max({plan.above, report[0] + 1, report[1] + 1});
  const pid_t pid = fork();
  if (pid == 0) RunChild(plan, report[1]);
  const int fork_error = errno;
  if (report[1] >= 0) close(report[1]);
  if (pid < 0) {
    if (report[0] >= 0) close(report[0]);
    error = options.program + ": fork: " + std::strerror(fork_error);
    return -1;
  }
  if (report[0] < 0) return pid;
  Report got{};
  ssize_t n;
  while ((n = read(report[0], &got, sizeof got)) < 0 && errno == EINTR) {
  }
  close(report[0]);
  if (n <= 0) return pid;  // closed by exec: the program runs
  ReapProcess(pid, true, nullptr);
  error = n == sizeof got ? Describe(options, got) : options.program + ": could not be started";
  return -1;
}

std::vector<std::string> ChangedEnvironment(const std::function<bool(std::string_view name)>& drop,
                                            const std::vector<std::pair<std::string, std::string>>& set) {
  std::vector<std::string> env;
  for (char** e = environ; *e != nullptr; ++e) {
    const std::string_view entry(*e);
    const std::string_view name = entry.substr(0, entry.find('='));
    const bool replaced = std::any_of(set.begin(), set.end(), [&](const auto& kv) { return kv.first == name; });
    if (!replaced && !drop(name)) env.emplace_back(entry);
  }
  for (const auto& [name, value] : set) env.push_back(name + "=" + value);
  return env;
}

bool ReapProcess(pid_t pid, bool block, int* status, rusage* usage) {
  if (pid <= 0) return false;  // wait4 would take any child
  int st = 0;
  pid_t r;
  while ((r = wait4(pid, &st, block ? 0 : WNOHANG, usage)) < 0 && errno == EINTR) {
  }
  if (r != pid) return false;
  if (status != nullptr) *status = st;
  return true;
}

int OpenProcessFd(pid_t pid) { return static_cast<int>(syscall(SYS_pidfd_open, pid, 0)); }

bool ReapWithin(pid_t pid, int grace_ms, int* status) {
  if (ReapProcess(pid, false, status)) return true;
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(grace_ms);
  const int end_fd = OpenProcessFd(pid);
  bool ended = false;
  for (;;) {
    const auto left =
        std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now()).count();
    if (left <= 0) break;
    // Without a pidfd the end is looked for every 10 ms.
    pollfd p{end_fd, POLLIN, 0};
    poll(&p, end_fd >= 0 ? 1 : 0, static_cast<int>(end_fd >= 0 ? left : std::min<int64_t>(left, 10)));
    if ((ended = ReapProcess(pid, false, status))) break;
  }
  if (end_fd >= 0) close(end_fd);
  if (ended) return true;
  kill(pid, SIGKILL);
  ReapProcess(pid, true, status);
  return false;
}

}  // namespace tapdek
