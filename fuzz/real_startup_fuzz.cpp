// The start of a call over the real platform: TAPDEK.CFG, the node file and
// the drop file as real files in a scratch folder, the call log opened as
// the door opens it (before the line, above the descriptors a BBS may name),
// and the caller on one end of a socket pair placed at a descriptor the
// input picks, with the other numbers closed. Only time is faked, so that a
// call costs no real seconds. Beside startup_fuzz, which runs the same start
// over fakes and so cannot reach the line opener or a descriptor mix-up.

#include <fcntl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <memory>
#include <string_view>
#include <vector>

#include "door/door_run.h"
#include "fuzz/fuzz_check.h"
#include "fuzz/startup_input.h"
#include "kit/call_log.h"
#include "kit/connection/graphics_detect.h"
#include "kit/connection/node_config.h"
#include "kit/connection/text_reader.h"
#include "kit/door_end.h"
#include "platform/fakes/fake_clock.h"
#include "platform/fakes/fake_keyboard.h"
#include "platform/fakes/fake_screen.h"
#include "platform/fakes/fake_services.h"
#include "platform/posix/own_descriptors.h"
#include "platform/posix/file_system.h"
#include "platform/posix/line_opener.h"
#include "platform/posix/log_file.h"

namespace {

namespace fs = std::filesystem;
namespace nr = tapdek::node_record;

constexpr size_t kRecordsPlaced = 8;
// The numbers a BBS hands a caller's line over on, and the input's choice
// among them; the rest of them are closed for the call.
constexpr int kFirstFd = 3;
constexpr int kLastFd = 9;

// The scratch folder the process runs in, and the descriptors of 3..9 it
// found closed: the calls' lines go there.
struct Process {
  fs::path scratch;
  fs::path home;  // the fuzzer's own folder, where it finds its corpus
  std::vector<int> free_fds;
};

Process& Setup() {
  static Process p = [] {
    Process made;
    char tmpl[] = "/tmp/tapdek-real-startup-XXXXXX";
    if (mkdtemp(tmpl) == nullptr) std::abort();
    made.scratch = tmpl;
    made.home = fs::current_path();
    // Each fuzzing process has its own; it goes when the process ends.
    std::atexit([] {
      std::error_code ec;
      fs::remove_all(Setup().scratch, ec);
    });
    for (int fd = kFirstFd; fd <= kLastFd; ++fd)
      if (fcntl(fd, F_GETFD) == -1) made.free_fds.push_back(fd);
    // No COM port setting may open a device of this machine.
    for (int n = 1; n <= 9; ++n) unsetenv(("TAPDEK_COM" + std::to_string(n)).c_str());
    unsetenv("TAPDEK_LINE");
    unsetenv("TAPDEK_LOG");
    return made;
  }();
  return p;
}

// A path the input names that may be written in the scratch folder:
// relative, without "..", of printable bytes.
bool Writable(const std::string& path) {
  if (path.empty() || path.size() > 64 || path[0] == '/') return false;
  for (const char c : path)
    if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) return false;
  for (const fs::path& part : fs::path(path))
    if (part == ".." || part == ".") return false;
  return true;
}

void Put(const std::string& path, const std::string& bytes) {
  if (!Writable(path)) return;
  std::error_code ec;
  const fs::path p(path);
  if (p.has_parent_path()) fs::create_directories(p.parent_path(), ec);
  std::ofstream(p, std::ios::binary) << bytes;
}


std::string ReadAll(int fd) {
  std::string got;
  char buf[4096];
  ssize_t n;
  while ((n = recv(fd, buf, sizeof buf, MSG_DONTWAIT)) > 0) got.append(buf, static_cast<size_t>(n));
  return got;
}

// A failure the sysop is told of names what to fix: a file the call read
// (`names`), a setting, an option, a line or the command line; and shows
// whole, with no byte that would cut it or move a cursor.
bool NamesWhatToFix(const std::string& message, const std::vector<std::string>& names) {
  if (message.empty()) return false;
  for (const char c : message)
    if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) return false;
  for (const std::string& name : names)
    if (!name.empty() && message.find(name) != std::string::npos) return true;
  for (std::string_view name : {"TAPDEK", "--", "COM line", "node ", "tcp:", "fd:"})
    if (message.find(name) != std::string::npos) return true;
  return false;
}

// Every line of the call log whole: a stamp, the node, no control byte
// (UTF-8 C1 controls included), one line end; the end of the call last,
// after its start line or alone.
void CheckLog() {
  std::ifstream in("TAPDEK.LOG", std::ios::binary);
  const std::string log((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  std::vector<std::string> lines;
  for (size_t at = 0; at < log.size();) {
    const size_t end = log.find('\n', at);
    FUZZ_CHECK(end != std::string::npos, "a log line without its end: " + log.substr(at));
    const std::string line = log.substr(at, end - at);
    FUZZ_CHECK(line.size() > 25 && line.compare(19, 6, " node ") == 0, "not a log line: " + line);
    for (size_t i = 0; i < line.size(); ++i) {
      const auto b = static_cast<unsigned char>(line[i]);
      FUZZ_CHECK(b >= 0x20 && b != 0x7F, "a control byte in the log: " + line);
      const bool c1 = b == 0xC2 && i + 1 < line.size() && static_cast<unsigned char>(line[i + 1]) < 0xA0;
      FUZZ_CHECK(!c1, "a C1 control in the log: " + line);
    }
    lines.push_back(line);
    at = end + 1;
  }
  FUZZ_CHECK(lines.size() == 1 || lines.size() == 2, std::to_string(lines.size()) + " log lines: " + log);
  FUZZ_CHECK(lines.back().find(" end caller \"") != std::string::npos, "no end line last: " + log);
  if (lines.size() == 2) FUZZ_CHECK(lines[0].find(" start caller \"") != std::string::npos, "no start line: " + log);
}

// The real opener, kept off the descriptors this process holds for itself
// (libFuzzer's files, standard input and output): a door would take them
// for the caller's line as it takes any descriptor a BBS hands over, and
// close them after. The caller's descriptor, closed ones and the door's own
// go through.
class GuardedLineOpener : public tapdek::LineOpener {
 public:
  explicit GuardedLineOpener(int line_fd) : line_fd_(line_fd) {}
  std::string LineForPort(int com_port) override { return real_.LineForPort(com_port); }
  std::unique_ptr<tapdek::Line> Open(const std::string& line_name, tapdek::Error& error) override {
    if (line_name == "stdio" || Foreign(line_name)) {
      error = {tapdek::ErrorKind::kNotOpen, "COM line " + line_name, "held by the fuzzer"};
      return nullptr;
    }
    return real_.Open(line_name, error);
  }

 private:
  bool Foreign(const std::string& name) const {
    for (std::string_view prefix :
         {std::string_view("fd:"), std::string_view("telnet-fd:"), std::string_view("telnet-answer-fd:")}) {
      if (!std::string_view(name).starts_with(prefix)) continue;
      const std::string digits = name.substr(prefix.size());
      if (digits.empty() || digits.size() > 9 || digits.find_first_not_of("0123456789") != std::string::npos)
        return false;
      const int fd = std::stoi(digits);
      return fd != line_fd_ && fcntl(fd, F_GETFD) != -1 && tapdek::OwnDescriptorName(fd).empty();
    }
    return false;
  }
  tapdek::PosixLineOpener real_;
  int line_fd_;
};

}  // namespace

// Input: a byte choosing the line (below), then the command tail; TAPDEK.CFG;
// the node file; the drop file; the caller's reply; parted by 0x1E bytes.
// The line byte: its low bits pick the descriptor of the caller's socket
// among the free ones of 3..9, the next ones how the line is named (none:
// the drop file and TAPDEK_COM1 decide; --line=fd:N; --line=telnet-fd:N; a
// --line naming a closed number).
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  Process& p = Setup();
  if (p.free_fds.empty()) return 0;
  const std::vector<std::string> part =
      startup_input::Carve(std::string_view(reinterpret_cast<const char*>(data), size));
  const unsigned choice = part[0].empty() ? 0 : static_cast<unsigned char>(part[0][0]);
  const std::string tail = part[0].empty() ? "" : part[0].substr(1);
  const std::string& config = part[1];
  const std::string& nodes = part[2];
  const std::string& drop = part[3];
  const std::string& reply = part[4];

  // The call runs in the scratch folder, as a door in its own.
  if (chdir(p.scratch.c_str()) != 0) std::abort();
  std::error_code ec;
  for (const fs::directory_entry& e : fs::directory_iterator(p.scratch, ec)) fs::remove_all(e.path(), ec);
  Put("TAPDEK.CFG", config);
  const std::string node_file = startup_input::NodeFilePath(config);
  Put(node_file, nodes);
  std::vector<std::string> names = {node_file};
  for (size_t r = 0; r < kRecordsPlaced && (r + 1) * nr::kSize <= nodes.size(); ++r) {
    const tapdek::NodeConfig n = tapdek::ParseNodeRecord(std::string_view(nodes).substr(r * nr::kSize, nr::kSize));
    Put(n.dir_as_written + "/" + n.name_as_written, drop);
    names.push_back(n.dir_as_written);
    names.push_back(n.name_as_written);
  }

  int sv[2];
  if (socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, sv) != 0) return 0;
  const int line_fd = p.free_fds[choice % p.free_fds.size()];
  const int closed_fd = p.free_fds[(choice + 1) % p.free_fds.size()];
  if (dup2(sv[0], line_fd) < 0) std::abort();
  close(sv[0]);
  const int caller = sv[1];
  const std::string number = std::to_string(line_fd);
  setenv("TAPDEK_COM1", ("fd:" + number).c_str(), 1);
  tapdek::NamedLine named;
  switch ((choice >> 3) % 4) {
    case 1: named = {"fd:" + number, "--line"}; break;
    case 2: named = {"telnet-fd:" + number, "--line"}; break;
    case 3: named = {"fd:" + std::to_string(closed_fd), "--line"}; break;
    default: break;
  }

  // As RunDoor: the floor first, then the log, then the call.
  tapdek::SetOwnDescriptorFloor(tapdek::HighestNamedDescriptor(named.line));
  tapdek::FakeClock clock;
  tapdek::FakeWaiter waiter(clock);
  tapdek::FakeScreen screen;
  tapdek::FakeKeyboard keyboard(clock);
  tapdek::FakeShell shell;
  tapdek::PosixFileSystem files;
  GuardedLineOpener lines(line_fd);
  std::string received;
  bool replied = false;
  waiter.on_wait = [&] {
    received += ReadAll(caller);
    if (!replied && received.find(tapdek::kRipQuery) != std::string::npos) {
      replied = true;
      (void)!send(caller, reply.data(), reply.size(), MSG_NOSIGNAL | MSG_DONTWAIT);
    }
  };
  std::optional<std::string> failure;
  {
    tapdek::DoorContext ctx(tapdek::DoorServices{screen, keyboard, clock, waiter, shell, files, lines}, tail);
    ctx.call.named_line = named;
    tapdek::PosixLogFile log_file("TAPDEK.LOG");
    tapdek::CallLog log(log_file, [] { return std::string("2026-12-26 03:00:00"); });
    ctx.call.log = &log;
    int code = 0;
    try {
      tapdek::TapdekRun(ctx);
      FUZZ_CHECK(ctx.call.ended, "a call that returned without its end");
      code = ctx.call.exit_code;
    } catch (const tapdek::DoorEnd& end) {
      code = end.code;
    } catch (const tapdek::FatalError& e) {
      failure = e.what();
      ctx.call.failure = e.error();  // as RunDoor logs it
      code = tapdek::kFatalExitCode;
    }
    FUZZ_CHECK(code == 0 || code == tapdek::kFatalExitCode, std::to_string(code));
    if (!failure && ctx.call.failure) failure = ctx.call.failure->Message();
    if (failure) FUZZ_CHECK(NamesWhatToFix(*failure, names), "a failure that names nothing to fix: " + *failure);
    ctx.comm.CommClose();
    log.Ended(ctx.s, ctx.call, code);
  }
  received += ReadAll(caller);
  close(caller);
  // The caller's line was never the door's own log.
  FUZZ_CHECK(received.find(" caller \"") == std::string::npos, "the log went to the caller: " + received);
  CheckLog();

  close(line_fd);  // unless the door's line closed it already
  if (chdir(p.home.c_str()) != 0) std::abort();
  return 0;
}
