#include "platform/posix/process.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <set>
#include <string>

#include <gtest/gtest.h>

namespace tapdek {
namespace {

namespace fs = std::filesystem;

struct Pipe {
  Pipe() { EXPECT_EQ(pipe2(fd, O_CLOEXEC), 0); }
  ~Pipe() {
    for (int f : fd)
      if (f >= 0) close(f);
  }
  void CloseWrite() {
    close(fd[1]);
    fd[1] = -1;
  }
  std::string ReadAll() {
    CloseWrite();
    std::string out;
    char buf[512];
    ssize_t n;
    while ((n = read(fd[0], buf, sizeof buf)) > 0) out.append(buf, static_cast<size_t>(n));
    return out;
  }
  int fd[2] = {-1, -1};
};

ProcessOptions Shell(const std::string& script) {
  ProcessOptions o;
  o.program = "/bin/sh";
  o.argv = {"sh", "-c", script, "zero"};
  return o;
}

int RunToEnd(const ProcessOptions& o) {
  std::string error;
  const pid_t pid = StartProcess(o, error);
  EXPECT_GT(pid, 0) << error;
  int status = -1;
  EXPECT_TRUE(ReapProcess(pid, true, &status));
  return status;
}

std::string OpenDescriptors(pid_t pid) {
  std::set<int> fds;
  for (const auto& entry : fs::directory_iterator("/proc/" + std::to_string(pid) + "/fd"))
    fds.insert(std::stoi(entry.path().filename().string()));
  std::string out;
  for (int fd : fds) out += std::to_string(fd) + " ";
  return out;
}

TEST(ProcessTest, HandsOverCrossedDescriptorsAndClosesEveryOther) {
  Pipe a, b;
  // Each of ours goes to the other's number: a naive dup2 in order would
  // overwrite b's source with a.
  const int a_num = a.fd[1], b_num = b.fd[1];
  ProcessOptions o = Shell("echo to-a >&" + std::to_string(b_num) + "; echo to-b >&" + std::to_string(a_num));
  o.fds = {{a.fd[1], b_num}, {b.fd[1], a_num}};
  EXPECT_EQ(RunToEnd(o), 0);
  EXPECT_EQ(a.ReadAll(), "to-a\n");
  EXPECT_EQ(b.ReadAll(), "to-b\n");

  Pipe hold, ready;
  const int leaked = fcntl(hold.fd[1], F_DUPFD, 0);  // not closed on exec
  // The shell copies 5 to 1 for good before it writes, and opens nothing
  // after: once the byte is here its descriptors are the ones it keeps (a
  // redirection of the echo alone would hold a copy while it writes).
  o = Shell("exec >&5; echo; read line || true");
  o.fds = {{hold.fd[0], 0}, {ready.fd[1], 5}};
  std::string error;
  const pid_t pid = StartProcess(o, error);
  ASSERT_GT(pid, 0) << error;
  ready.CloseWrite();  // the child's copies are the only ones left
  char byte;
  ASSERT_EQ(read(ready.fd[0], &byte, 1), 1);  // past the loader's own opens
  EXPECT_EQ(OpenDescriptors(pid), "0 1 5 ");
  close(leaked);
  hold.CloseWrite();
  EXPECT_TRUE(ReapProcess(pid, true, nullptr));
}

TEST(ProcessTest, EnvironmentFolderAndArguments) {
  setenv("TAPDEK_PROCESS_KEEP", "kept", 1);
  setenv("TAPDEK_PROCESS_DROP", "dropped", 1);
  setenv("TAPDEK_PROCESS_SET", "old", 1);
  Pipe out;
  ProcessOptions o = Shell(
      "echo \"$0|$1|$TAPDEK_PROCESS_KEEP|${TAPDEK_PROCESS_DROP-unset}|$TAPDEK_PROCESS_SET|$(pwd)\"");
  o.argv.push_back("one");
  o.environment = ChangedEnvironment([](std::string_view name) { return name == "TAPDEK_PROCESS_DROP"; },
                                     {{"TAPDEK_PROCESS_SET", "new"}});
  o.cwd = "/";
  o.fds = {{out.fd[1], 1}};
  EXPECT_EQ(RunToEnd(o), 0);
  EXPECT_EQ(out.ReadAll(), "zero|one|kept|unset|new|/\n");
  for (const char* name : {"TAPDEK_PROCESS_KEEP", "TAPDEK_PROCESS_DROP", "TAPDEK_PROCESS_SET"}) unsetenv(name);
}

TEST(ProcessTest, SignalsSetBackAndMask) {
  // An ignored signal would stay ignored across exec.
  signal(SIGUSR1, SIG_IGN);
  ProcessOptions o = Shell("kill -USR1 $$; exit 3");
  EXPECT_EQ(RunToEnd(o), 3 << 8);  // still ignored
  o.default_signals = {SIGUSR1};
  int status = RunToEnd(o);
  EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGUSR1) << status;
  sigset_t usr1;
  sigemptyset(&usr1);
  sigaddset(&usr1, SIGUSR1);
  o.signal_mask = usr1;  // held back until the program ends
  EXPECT_EQ(RunToEnd(o), 3 << 8);
  signal(SIGUSR1, SIG_DFL);
}

TEST(ProcessTest, SessionAndGroupOfItsOwn) {
  struct Case {
    bool session, group;
  };
  for (const Case c : {Case{false, false}, Case{true, false}, Case{false, true}}) {
    Pipe hold;
    ProcessOptions o = Shell("read line || true");
    o.fds = {{hold.fd[0], 0}};
    o.new_session = c.session;
    o.new_process_group = c.group;
    std::string error;
    const pid_t pid = StartProcess(o, error);
    ASSERT_GT(pid, 0) << error;
    EXPECT_EQ(getsid(pid) == pid, c.session);
    EXPECT_EQ(getpgid(pid) == pid, c.session || c.group);
    EXPECT_FALSE(ReapProcess(pid, false, nullptr));  // still running
    const int end = OpenProcessFd(pid);
    hold.CloseWrite();
    if (end >= 0) {
      pollfd p{end, POLLIN, 0};
      EXPECT_EQ(poll(&p, 1, 10'000), 1);
      close(end);
    }
    int status = -1;
    EXPECT_TRUE(ReapProcess(pid, true, &status));
    EXPECT_EQ(status, 0);
  }
}

TEST(ProcessTest, NamesTheProgramWhenItCannotStart) {
  const std::string missing = (fs::temp_directory_path() / "tapdek-no-such-program").string();
  struct Case {
    std::string program, cwd, error;
  };
  for (const Case& c : {Case{missing, "", missing + ": No such file or directory"},
                        Case{"/bin/sh", "/no/such/folder",
                             "/bin/sh: working folder /no/such/folder: No such file or directory"},
                        Case{"/", "", "/: Permission denied"}}) {
    ProcessOptions o;
    o.program = c.program;
    o.cwd = c.cwd;
    std::string error;
    EXPECT_EQ(StartProcess(o, error), -1) << c.program;
    EXPECT_EQ(error, c.error);
  }
  // The failed children were reaped: none is left to wait for.
  EXPECT_EQ(waitpid(-1, nullptr, WNOHANG), -1);
  EXPECT_EQ(errno, ECHILD);

  // Not waited for, the child says it on its standard error and ends.
  Pipe err;
  ProcessOptions o;
  o.program = missing;
  o.fds = {{err.fd[1], 2}};
  o.wait_until_running = false;
  EXPECT_EQ(RunToEnd(o), 127 << 8);
  EXPECT_EQ(err.ReadAll(), missing + ": No such file or directory\n");
}

}  // namespace
}  // namespace tapdek
