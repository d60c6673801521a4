#pragma once

// Runs the real door binary as a BBS runs it: in a folder with TAPDEK.CFG, a
// node file and a drop file, with the caller on a socket pair and the sysop's
// screen on a pseudo-terminal read through a terminal emulator.
//
// A typical test:
//
//   SetupDir dir;
//   dir.WriteStandard("DOOR.SYS");            // TAPDEK.CFG, NODES.CNF, node 1
//   ScriptedCaller caller(ScriptedCaller::kRipReply);
//   SysopScreen sysop;
//   DoorProcess door;
//   DoorOptions opt;
//   opt.args = {"1"};
//   opt.cwd = dir.path();
//   opt.env = {{"TAPDEK_COM1", "fd:3"}, {"TAPDEK_CONSOLE", sysop.slave_path()}};
//   opt.fds = {{caller.door_fd(), 3}};
//   ASSERT_TRUE(door.Start(opt)) << door.error();
//   caller.Start();                            // after Start: the door holds its end
//   ASSERT_TRUE(door.WaitExit(10000)) << door.stderr_text();
//   EXPECT_EQ(door.exit_code(), 0);
//   EXPECT_TRUE(sysop.WaitForText("TAPDEK v3.02", 2000));
//
// Every wait takes a timeout in milliseconds and blocks in poll(); nothing
// sleeps.

#include <signal.h>
#include <sys/resource.h>
#include <sys/types.h>
#include <termios.h>

#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "kit/connection/graphics_detect.h"
#include "kit/testing/sample_drop_files.h"
#include "platform/fakes/scratch_folder.h"

namespace tapdek::e2e {

/// Monotonic time in nanoseconds (CLOCK_MONOTONIC), the clock every figure of
/// the harness is taken on.
int64_t MonotonicNs();

/// The kit's sample drop files and lines (samples::), for the programs run
/// as a BBS runs them.
using samples::DoorSysFile;
using samples::DorinfoFile;
using samples::Door32File;
using samples::Lines;
using samples::TribbsFile;

/// A node record as the setups here write it: no FOSSIL and 38400 bps
/// unless said otherwise.
inline std::string NodeRecord(const std::string& dir, const std::string& drop_name, const std::string& fossil = "N",
                              const std::string& speed = "38400", const std::string& irq = "") {
  return samples::NodeRecord(dir, drop_name, fossil, speed, irq);
}

/// A temporary door folder, removed with everything in it when destroyed.
class SetupDir {
 public:
  SetupDir() = default;
  SetupDir(const SetupDir&) = delete;
  SetupDir& operator=(const SetupDir&) = delete;

  /// The folder's absolute path (no trailing separator).
  const std::string& path() const { return folder_.path(); }
  /// path() + "/" + name.
  std::string Path(const std::string& name) const;

  /// Writes a file (name relative to the folder; missing folders are made).
  void Write(const std::string& name, const std::string& bytes) const;
  /// Makes a folder (and its parents) inside this one.
  void MakeDir(const std::string& name) const;
  /// TAPDEK.CFG of three CR LF lines.
  void WriteConfig(const std::string& bbs, const std::string& sysop, const std::string& node_file) const;
  /// A node file of these records (record n is node n).
  void WriteNodes(const std::string& name, const std::vector<std::string>& records) const;

  /// The usual setup for a caller on node 1: TAPDEK.CFG ("Test BBS", "Sam
  /// Sysop", path() + "/NODES.CNF"), NODES.CNF whose record 1 points at this
  /// folder's `drop_name`, and that drop file written as `drop_bytes` (when
  /// empty: the default file of the kind the name begins with).
  void WriteStandard(const std::string& drop_name = "DOOR.SYS", const std::string& drop_bytes = "",
                     const std::string& fossil = "N") const;

 private:
  ScratchFolder folder_{"tapdek-e2e"};
};

/// How to start the door.
struct DoorOptions {
  /// The program; the door by default.
  std::string binary;
  /// Arguments after the program name.
  std::vector<std::string> args;
  /// Working folder of the door; the test's own when empty.
  std::string cwd;
  /// Settings added to (or replacing in) the environment. Every TAPDEK_*
  /// setting of the test's own environment is taken out first, so the
  /// shell that runs the tests cannot change what a test sees.
  std::vector<std::pair<std::string, std::string>> env;
  /// TAPDEK_CHARSET for the door unless env sets it: the sysop's screen here
  /// is a UTF-8 terminal, whatever locale runs the tests. Empty leaves the
  /// character set to the locale.
  std::string charset = "utf8";
  /// Descriptors of the test handed to the door: {test's fd, door's fd}.
  /// Descriptor 0 and 1 are /dev/null unless given here; 2 is a pipe the
  /// harness reads (stderr_text()). No other descriptor reaches the door.
  std::vector<std::pair<int, int>> fds;
  /// The door starts in a session of its own, without a controlling
  /// terminal (so /dev/tty is not the test's terminal)...
  bool new_session = true;
  /// ...unless this names a terminal fd of the test (a pty slave) that becomes
  /// its controlling terminal.
  int controlling_tty = -1;
};

/// The door as a child process.
class DoorProcess {
 public:
  DoorProcess() = default;
  ~DoorProcess();  ///< kills a door that still runs and reaps it
  DoorProcess(const DoorProcess&) = delete;
  DoorProcess& operator=(const DoorProcess&) = delete;

  /// Starts the door; false (and error()) when it could not be started.
  bool Start(const DoorOptions& options);
  pid_t pid() const { return pid_; }
  bool running() const { return pid_ > 0 && !exited_; }

  /// Sends a signal to the running door.
  void Signal(int sig) const;

  /// Waits until the door has ended, reading its stderr meanwhile. True when
  /// it ended within timeout_ms; on a timeout the door is killed (SIGKILL),
  /// reaped, timed_out() is set and false is returned.
  bool WaitExit(int timeout_ms);

  /// The exit status: the code the door returned, or 128 + signal when a
  /// signal ended it; -1 before it has been reaped.
  int exit_code() const { return exit_code_; }
  bool signaled() const { return signaled_; }
  bool timed_out() const { return timed_out_; }
  /// Everything the door wrote on standard error.
  const std::string& stderr_text() const { return stderr_; }
  /// The door's own resource use (from wait4), valid once it has exited.
  const rusage& usage() const { return usage_; }
  /// MonotonicNs() just before the start and when the exit was seen.
  int64_t start_ns() const { return start_ns_; }
  int64_t end_ns() const { return end_ns_; }
  const std::string& error() const { return error_; }

 private:
  void Reap(bool block);

  pid_t pid_ = -1;
  int stderr_fd_ = -1;
  int pidfd_ = -1;
  bool exited_ = false;
  bool signaled_ = false;
  bool timed_out_ = false;
  int exit_code_ = -1;
  std::string stderr_;
  std::string error_;
  rusage usage_{};
  int64_t start_ns_ = 0;
  int64_t end_ns_ = 0;
};

/// The caller's terminal at the other end of a socket pair. The door gets
/// door_fd() (hand it over with DoorOptions::fds); a thread reads everything
/// the door sends, answers the RIPscrip query once when a reply is set, and
/// can hang up after a number of bytes received.
class ScriptedCaller {
 public:
  static constexpr char kRipReply[] = "RIPSCRIP015400";

  /// reply: what the terminal answers to the query (nullopt: nothing).
  explicit ScriptedCaller(std::optional<std::string> reply = std::nullopt);
  /// Plays the caller on a connected descriptor of the test's own (a pseudo-
  /// terminal's master, one end of a socket), which it takes over; there is
  /// no door_fd() then (-1).
  ScriptedCaller(std::optional<std::string> reply, int caller_fd);
  ~ScriptedCaller();  ///< stops the thread and closes both ends
  ScriptedCaller(const ScriptedCaller&) = delete;
  ScriptedCaller& operator=(const ScriptedCaller&) = delete;

  /// The door's end of the pair (the caller closes its copy in Start()).
  int door_fd() const { return door_fd_; }

  /// Hangs up (closes the caller's end) once this many bytes have arrived;
  /// the bytes beyond it in the same read are dropped, as a modem would.
  void HangUpAfter(size_t bytes) { hangup_after_ = bytes; }
  /// Keeps at most about this many bytes in flight from the door (SO_SNDBUF
  /// of its end; the kernel's floor is a few KiB), so that a door writing
  /// small pieces waits for the caller instead of running ahead. Before
  /// Start().
  void SetDoorSendBuffer(int bytes);

  /// Starts reading. Call it after the door has been started.
  void Start();
  /// Sends bytes as the caller typing.
  bool Send(const std::string& bytes);
  /// Hangs up now.
  void HangUp();

  /// Waits until `text` has arrived (true), or the line closed or timed out.
  bool WaitFor(const std::string& text, int timeout_ms);
  /// Waits until the door has closed its end (end of file) or we hung up.
  bool WaitClosed(int timeout_ms);

  /// Everything received so far.
  std::string received() const;
  /// MonotonicNs() of the first byte received, 0 before it.
  int64_t first_byte_ns() const { return first_byte_ns_.load(); }
  bool closed() const;
  bool hung_up() const;

 private:
  void Run();
  void CloseCaller();

  std::optional<std::string> reply_;
  size_t hangup_after_ = SIZE_MAX;
  int door_fd_ = -1;
  int caller_fd_ = -1;
  int wake_[2] = {-1, -1};  // wakes the thread to stop
  std::thread thread_;
  mutable std::mutex mu_;
  std::condition_variable changed_;
  std::string received_;
  bool closed_ = false;
  bool hung_up_ = false;
  bool stop_ = false;
  std::atomic<int64_t> first_byte_ns_{0};
};

/// The sysop's screen: a pseudo-terminal whose slave the door opens as its
/// local screen (TAPDEK_CONSOLE=slave_path()), read through libvterm as an
/// 80 x 25 UTF-8 terminal. The harness keeps the slave open itself, so the
/// screen outlives the door and its modes can be read before and after.
class SysopScreen {
 public:
  SysopScreen();
  ~SysopScreen();
  SysopScreen(const SysopScreen&) = delete;
  SysopScreen& operator=(const SysopScreen&) = delete;

  bool ok() const { return master_ >= 0 && slave_ >= 0; }
  const std::string& slave_path() const { return slave_path_; }
  /// The harness's own slave descriptor (for tcgetattr, or to hand over).
  int slave_fd() const { return slave_; }
  /// The slave's terminal modes now.
  termios Modes() const;

  /// Row r (1 to 25) as UTF-8, 80 cells, blanks kept.
  std::string Row(int r) const;
  /// Every row, joined by "\n".
  std::string Text() const;
  /// Waits until `text` stands in some row (true) or the timeout.
  bool WaitForText(const std::string& text, int timeout_ms) const;
  /// The cursor, 1-based.
  std::pair<int, int> Cursor() const;
  /// Whether the terminal writes with its own colours and no attributes
  /// (bold, underline, italic, blink, reverse) now.
  bool PenIsPlain() const;
  /// Waits until the pen is plain (true) or the timeout.
  bool WaitForPlainPen(int timeout_ms) const;

  /// Waits until these bytes stand in what the door wrote (true) or the
  /// timeout. Bytes the test writes itself on slave_fd() after the door has
  /// ended mark the point by which the screen has taken everything in.
  bool WaitForRaw(const std::string& bytes, int timeout_ms) const;

  /// The sysop typing: bytes written to the master.
  bool SendKeys(const std::string& bytes) const;
  /// Every byte the door wrote to the screen so far.
  std::string Raw() const;

 private:
  struct Emulator;
  void Run();
  std::string RowLocked(int r) const;
  bool PenIsPlainLocked() const;
  std::string TextLocked() const;

  int master_ = -1;
  int slave_ = -1;
  int wake_[2] = {-1, -1};
  std::string slave_path_;
  std::unique_ptr<Emulator> emu_;
  std::thread thread_;
  mutable std::mutex mu_;
  mutable std::condition_variable changed_;
  std::string raw_;
};

/// Every process whose session is `sid` (from /proc). A door started in a
/// session of its own leaves none behind once it and its children are gone.
std::vector<pid_t> ProcessesInSession(pid_t sid);

/// What a program run to its end left.
struct ProgramRun {
  /// Its exit code; -1 when a signal ended it or it could not be started.
  int code = -1;
  std::string out, err;
};

/// Runs a built program (TAPDEK_BINARY_DIR "/" + name) to its end with
/// these arguments, in `cwd` (the test's own folder when empty), on our
/// environment, with /dev/null as its input; its output is collected.
ProgramRun RunProgram(const std::string& name, const std::vector<std::string>& args, const std::string& cwd = "");

/// The whole of a file; empty when it cannot be read (a /proc file of a
/// process that has gone, too: the read's error is not thrown).
std::string ReadFileBytes(const std::string& path);

/// The door program: TAPDEK_BINARY_DIR "/tapdek".
std::string DoorBinary();
/// TAPDEK_SOURCE_DIR.
std::string SourceDir();

}  // namespace tapdek::e2e
