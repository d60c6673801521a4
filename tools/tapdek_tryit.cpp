// tapdek-tryit: lets a sysop try the door without a BBS. It listens on
// 127.0.0.1 and, for each telnet connection, does what a BBS does: a folder
// with the door's settings, a node record and a DOOR32.SYS naming the socket,
// then `tapdek N` in that folder with the socket inherited.

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <iostream>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "kit/connection/node_config.h"
#include "platform/posix/file_writer.h"
#include "platform/posix/process.h"
#include "platform/pure/text_fields.h"
#include "tapdek/version.h"

namespace {

namespace fs = std::filesystem;

// The door reads its node number from two characters of its command line.
constexpr int kMaxNode = 99;
// Doors asked to end get this long before they are killed.
constexpr int kStopGraceMs = 5'000;
// Callers who connect while every node is busy wait in the kernel's queue
// until a door ends; a burst of a hundred fits in it.
constexpr int kListenBacklog = 256;

constexpr char kUsage[] =
    "usage: tapdek-tryit PORT [--door PATH] [--console DEVICE]\n"
    "\n"
    "Listens on 127.0.0.1:PORT (0 picks a free port) and starts the door for each\n"
    "telnet connection, as a BBS would: a folder of its own with TAPDEK.CFG,\n"
    "NODES.CNF and a DOOR32.SYS, and the lowest free node number (1 to 99; a caller\n"
    "who connects while all are busy waits until a door ends). Point a telnet\n"
    "client with RIPscrip (SyncTERM) at the port to see the keyboard.\n"
    "\n"
    "  --door PATH       the door to start (default: tapdek beside this command)\n"
    "  --console DEVICE  a terminal where the doors show the sysop's screen\n"
    "                    (default: none)\n"
    "  --version         prints the version\n"
    "\n"
    "Ctrl-C or SIGTERM stops it: the port is closed and running doors are ended.\n";

volatile sig_atomic_t g_stop = 0;
volatile sig_atomic_t g_child = 0;

void OnStop(int) { g_stop = 1; }
void OnChild(int) { g_child = 1; }

struct Call {
  int number;
  int node;
  fs::path folder;
  std::chrono::steady_clock::time_point start;
};

void Say(const std::string& line) {
  std::cout << "tapdek-tryit: " << line << std::endl;
}

std::string Errno(const std::string& what) { return what + ": " + std::strerror(errno); }

bool ParsePort(const std::string& text, int& port) { return tapdek::ParseDigits(text, 5, port) && port <= 65535; }

std::string SelfDir() {
  std::error_code ec;
  const fs::path self = fs::read_symlink("/proc/self/exe", ec);
  return ec ? "." : self.parent_path().string();
}

// What a BBS would leave for the door on node `node`, its caller on socket
// descriptor `fd`.
bool MakeSetup(const fs::path& folder, int node, int fd, std::string& error) {
  tapdek::NodeRecordFields fields;
  fields.dir = folder.string();
  fields.name = "DOOR32.SYS";
  fields.fossil = "N";
  std::string record;
  if (!tapdek::FormatNodeRecord(fields, record, error)) return false;
  const std::string nodes = std::string(static_cast<size_t>(node - 1) * tapdek::node_record::kSize, ' ') + record;
  const std::string cfg = "Tapdek Try-It BBS\r\nSysop\r\n" + (folder / "NODES.CNF").string() + "\r\n";
  const std::string door32 = "2\r\n" + std::to_string(fd) +
                             "\r\n38400\r\nTapdek Try-It 1.0\r\n1\r\nGuest Caller\r\nGuest\r\n50\r\n60\r\n"
                             "1\r\n" +
                             std::to_string(node) + "\r\n";
  for (const auto& [name, bytes] : {std::pair{"TAPDEK.CFG", cfg}, {"NODES.CNF", nodes}, {"DOOR32.SYS", door32}}) {
    const std::string path = (folder / name).string();
    if (!tapdek::WriteWholeFile(path, bytes, error)) {
      error = path + ": " + error;
      return false;
    }
  }
  return true;
}

// The door's environment: ours, without line settings that would take the
// caller away from the socket, and with the console chosen here.
std::vector<std::string> DoorEnvironment(const std::string& console) {
  return tapdek::ChangedEnvironment(
      [](std::string_view name) {
        return name == "TAPDEK_LINE" ||
               (name.size() == 11 && name.starts_with("TAPDEK_COM") && name[10] >= '0' && name[10] <= '9');
      },
      {{"TAPDEK_CONSOLE", console}});
}

class TryIt {
 public:
  TryIt(std::string door, std::string console) : door_(std::move(door)), console_(std::move(console)) {}

  int Run(int port) {
    null_fd_ = open("/dev/null", O_RDWR | O_CLOEXEC);
    if (null_fd_ < 0) {
      std::cerr << "tapdek-tryit: " << Errno("/dev/null") << "\n";
      return 1;
    }
    listener_ = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    const int on = 1;
    setsockopt(listener_, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);  // never every interface
    addr.sin_port = htons(static_cast<uint16_t>(port));
    socklen_t len = sizeof addr;
    if (listener_ < 0 || bind(listener_, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 ||
        listen(listener_, kListenBacklog) != 0 ||
        getsockname(listener_, reinterpret_cast<sockaddr*>(&addr), &len) != 0) {
      std::cerr << "tapdek-tryit: " << Errno("127.0.0.1:" + std::to_string(port)) << "\n";
      return 1;
    }
    Say("listening on 127.0.0.1:" + std::to_string(ntohs(addr.sin_port)) + ", door " + door_);

    while (!g_stop) {
      // With every node busy the port is not watched: the calls wait in the
      // listen queue until a door ends (SIGCHLD ends the wait).
      pollfd p{FreeNode() != 0 ? listener_ : -1, POLLIN, 0};
      // The signals stay blocked except inside ppoll, so none is missed
      // between the checks above and the wait.
      const int ready = ppoll(&p, 1, nullptr, &wait_mask_);
      if (g_child) Reap();
      if (ready > 0 && (p.revents & POLLIN) && !Accept()) {
        // The call stays queued and the port readable: pause rather than
        // spin until a door ends and gives its descriptors back.
        const timespec pause{1, 0};
        ppoll(nullptr, 0, &pause, &wait_mask_);
        if (g_child) Reap();
      }
    }
    Stop();
    return 0;
  }

  void BlockSignals() {
    sigset_t block;
    sigemptyset(&block);
    sigaddset(&block, SIGINT);
    sigaddset(&block, SIGTERM);
    sigaddset(&block, SIGCHLD);
    sigprocmask(SIG_BLOCK, &block, &old_mask_);
    wait_mask_ = old_mask_;
    sigdelset(&wait_mask_, SIGINT);
    sigdelset(&wait_mask_, SIGTERM);
    sigdelset(&wait_mask_, SIGCHLD);
    struct sigaction sa {};
    sa.sa_handler = OnStop;
    sigaction(SIGINT, &sa, nullptr);
    sigaction(SIGTERM, &sa, nullptr);
    sa.sa_handler = OnChild;
    sigaction(SIGCHLD, &sa, nullptr);
    signal(SIGPIPE, SIG_IGN);
  }

 private:
  int FreeNode() const {
    for (int n = 1; n <= kMaxNode; ++n) {
      bool used = false;
      for (const auto& [pid, call] : calls_) used = used || call.node == n;
      if (!used) return n;
    }
    return 0;
  }

  // False when no descriptor or memory was free to take the call.
  bool Accept() {
    sockaddr_storage peer{};
    socklen_t len = sizeof peer;
    const int fd = accept4(listener_, reinterpret_cast<sockaddr*>(&peer), &len, SOCK_CLOEXEC);
    if (fd < 0) return errno != EMFILE && errno != ENFILE && errno != ENOBUFS && errno != ENOMEM;
    char host[INET6_ADDRSTRLEN] = "?";
    int peer_port = 0;
    if (peer.ss_family == AF_INET) {
      const auto* in = reinterpret_cast<const sockaddr_in*>(&peer);
      inet_ntop(AF_INET, &in->sin_addr, host, sizeof host);
      peer_port = ntohs(in->sin_port);
    }
    const std::string from = std::string(host) + ":" + std::to_string(peer_port);
    const int number = ++calls_made_;
    const int node = FreeNode();  // one is free: the port is watched only then
    std::string error;
    fs::path folder;
    if (!Start(fd, node, folder, error)) {
      close(fd);
      if (!folder.empty()) fs::remove_all(folder, ec_);
      Say("call " + std::to_string(number) + " from " + from + " on node " + std::to_string(node) +
          ": the door could not be started: " + error);
      return true;
    }
    close(fd);  // the door holds the call now
    const pid_t pid = last_pid_;
    calls_[pid] = Call{number, node, folder, std::chrono::steady_clock::now()};
    Say("call " + std::to_string(number) + " from " + from + " on node " + std::to_string(node) +
        ": door started (pid " + std::to_string(pid) + ", folder " + folder.string() + ")");
    return true;
  }

  bool Start(int fd, int node, fs::path& folder, std::string& error) {
    const fs::path tmp = fs::temp_directory_path(ec_);
    std::string tmpl = ((ec_ ? fs::path("/tmp") : tmp) / "tapdek-tryit-XXXXXX").string();
    if (!mkdtemp(tmpl.data())) {
      error = Errno(tmpl);
      return false;
    }
    folder = tmpl;
    if (!MakeSetup(folder, node, fd, error)) return false;

    tapdek::ProcessOptions door;
    door.program = door_;
    // The caller's own connection, which nobody has spoken telnet on yet:
    // the door opens the negotiation (DOOR32.SYS's comm type 2 would have it
    // only answer, as behind a BBS that speaks telnet itself).
    door.argv = {door_, std::to_string(node), "--line=telnet-fd:" + std::to_string(fd)};
    door.environment = DoorEnvironment(console_);
    door.cwd = folder.string();
    // The socket keeps its number: DOOR32.SYS names it.
    door.fds = {{null_fd_, 0}, {null_fd_, 1}, {fd, fd}};
    if (fcntl(2, F_GETFD) >= 0) door.fds.push_back({2, 2});  // our standard error, where it is open
    door.new_session = true;  // the try-it terminal's Ctrl-C is for tapdek-tryit, not the doors
    door.default_signals = {SIGINT, SIGTERM, SIGCHLD, SIGPIPE};  // an ignored one would stay so in the door
    door.signal_mask = old_mask_;
    const pid_t pid = tapdek::StartProcess(door, error);
    if (pid < 0) return false;
    last_pid_ = pid;
    return true;
  }

  // Takes the doors that have ended.
  void Reap() {
    g_child = 0;
    for (;;) {
      int status = 0;
      const pid_t pid = waitpid(-1, &status, WNOHANG);
      if (pid <= 0) return;
      Ended(pid, status);
    }
  }

  // The door `pid` (when one of ours) has ended with `status`: its folder
  // goes and the sysop is told.
  void Ended(pid_t pid, int status) {
    const auto it = calls_.find(pid);
    if (it == calls_.end()) return;
    const Call& call = it->second;
    const auto seconds =
        std::chrono::duration_cast<std::chrono::seconds>(std::chrono::steady_clock::now() - call.start).count();
    std::string how = WIFEXITED(status) ? "exit code " + std::to_string(WEXITSTATUS(status))
                                        : "ended by signal " + std::to_string(WTERMSIG(status));
    fs::remove_all(call.folder, ec_);
    Say("call " + std::to_string(call.number) + " on node " + std::to_string(call.node) + " ended: " + how +
        " after " + std::to_string(seconds) + " s");
    calls_.erase(it);
  }

  void Stop() {
    close(listener_);
    listener_ = -1;
    if (calls_.empty()) {
      Say("stopped");
      return;
    }
    Say("stopping: ending " + std::to_string(calls_.size()) + " running door(s)");
    for (const auto& [pid, call] : calls_) kill(pid, SIGTERM);
    // One grace for them all; a door still running at its end is killed.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(kStopGraceMs);
    while (!calls_.empty()) {
      const pid_t pid = calls_.begin()->first;
      const auto left =
          std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now()).count();
      int status = 0;
      tapdek::ReapWithin(pid, static_cast<int>(std::max<int64_t>(left, 0)), &status);
      Ended(pid, status);
    }
    Say("stopped");
  }

  std::string door_, console_;
  int listener_ = -1;
  int null_fd_ = -1;  // the doors' standard input and output
  int calls_made_ = 0;
  pid_t last_pid_ = -1;
  std::map<pid_t, Call> calls_;
  sigset_t old_mask_{}, wait_mask_{};
  std::error_code ec_;
};

}  // namespace

int main(int argc, char** argv) {
  std::vector<std::string> args(argv + 1, argv + argc);
  std::string door = SelfDir() + "/tapdek";
  std::string console = "none";
  int port = -1;
  for (size_t i = 0; i < args.size(); ++i) {
    const std::string& a = args[i];
    if (a == "--help" || a == "-h") {
      std::cout << kUsage;
      return 0;
    }
    if (a == "--version") {
      std::cout << "tapdek-tryit " << tapdek::kVersion << "\n";
      return 0;
    }
    if ((a == "--door" || a == "--console") && i + 1 < args.size()) {
      (a == "--door" ? door : console) = args[++i];
    } else if (int value = 0; port < 0 && ParsePort(a, value)) {
      port = value;
    } else {
      std::cerr << "tapdek-tryit: unexpected argument " << a << "\n" << kUsage;
      return 1;
    }
  }
  if (port < 0) {
    std::cerr << "tapdek-tryit: no port given\n" << kUsage;
    return 1;
  }
  if (access(door.c_str(), X_OK) != 0) {
    std::cerr << "tapdek-tryit: " << Errno(door) << "\n";
    return 1;
  }
  // The folders the doors run in are elsewhere: a relative door path must
  // still name the same program.
  door = fs::absolute(door).string();
  TryIt tryit(door, console);
  tryit.BlockSignals();
  return tryit.Run(port);
}
