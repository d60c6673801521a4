// call_floor: the least a RIPscrip call can cost. It reads the files the
// door reads (TAPDEK.CFG, the node file it names, the drop file the node's
// record names), writes the log's two lines with the time of day, writes
// the bytes the door writes to a RIPscrip caller and waits the waits the
// door waits, and does nothing else, so that call_bench can hold the door
// against it.
//
//   call_floor [NODE] [--line=stdio]
//   call_floor --print   writes call_bench's 1 MiB of text to the line in a
//                        loop of write, as fast as the line takes it
//
// With --line=stdio the caller is on standard input and output (a terminal
// there is made raw, as the door makes it, and put back); otherwise on the
// descriptor TAPDEK_COM1=fd:N names, 3 when it names none. The files are
// read, not checked: the floor is not a door.

#include <errno.h>
#include <fcntl.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/socket.h>
#include <termios.h>
#include <time.h>
#include <unistd.h>

#include <string>

#include "bench/call_stream.h"
#include "bench/output_text.h"
#include "platform/posix/terminal_modes.h"

namespace {

bool WriteAll(int fd, const std::string& bytes) {
  size_t done = 0;
  while (done < bytes.size()) {
    const ssize_t n = write(fd, bytes.data() + done, bytes.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    done += static_cast<size_t>(n);
  }
  return true;
}

void SleepUntil(clockid_t clock, const timespec& at) {
  while (clock_nanosleep(clock, TIMER_ABSTIME, &at, nullptr) == EINTR) {
  }
}

// The file's bytes, in one read: the bench's files are small.
std::string ReadWhole(const std::string& path) {
  char buf[4096];
  const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return {};
  const ssize_t n = read(fd, buf, sizeof buf);
  close(fd);
  return n > 0 ? std::string(buf, static_cast<size_t>(n)) : std::string();
}

// Line `index` (0-based) of a CR LF text.
std::string LineOf(const std::string& text, int index) {
  size_t at = 0;
  for (int i = 0; i < index && at != std::string::npos; ++i) {
    at = text.find('\n', at);
    if (at != std::string::npos) ++at;
  }
  if (at == std::string::npos) return {};
  const size_t end = text.find_first_of("\r\n", at);
  return text.substr(at, end == std::string::npos ? std::string::npos : end - at);
}

std::string Trimmed(std::string s) {
  while (!s.empty() && s.back() == ' ') s.pop_back();
  return s;
}

// A log line as the door writes it: the local time of day, then the text.
void Log(int fd, const char* text) {
  const time_t t = time(nullptr);
  tm local{};
  localtime_r(&t, &local);
  char line[256];
  const size_t stamp = strftime(line, sizeof line, "%Y-%m-%d %H:%M:%S ", &local);
  const int n = snprintf(line + stamp, sizeof line - stamp, "%s\n", text);
  if (fd >= 0 && n > 0) (void)!write(fd, line, stamp + static_cast<size_t>(n));
}

}  // namespace

int main(int argc, char** argv) {
  int in = 3, out = 3;
  bool stdio = false;
  for (int i = 1; i < argc; ++i) stdio |= strcmp(argv[i], "--line=stdio") == 0;
  if (stdio) {
    in = 0;
    out = 1;
  } else if (const char* com = getenv("TAPDEK_COM1"); com != nullptr && strncmp(com, "fd:", 3) == 0) {
    in = out = atoi(com + 3);
  }
  for (int i = 1; i < argc; ++i)
    if (strcmp(argv[i], "--print") == 0) {
      const std::string text = tapdek::bench::OutputText();
      return WriteAll(out, text) ? 0 : 1;
    }

  // The door's files: its configuration names the node file, whose record
  // (folder in 80 columns, name in 17) names the drop file.
  const int log = open("TAPDEK.LOG", O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
  const std::string node_file = LineOf(ReadWhole("TAPDEK.CFG"), 2);
  const std::string record = ReadWhole(node_file);
  const std::string folder = Trimmed(record.substr(0, 80));
  const std::string drop = Trimmed(record.size() > 80 ? record.substr(80, 17) : std::string());
  if (ReadWhole(folder + "/" + drop).empty()) return 2;
  Log(log, "node 1 start caller \"JOE USER\" line \"fd 3\"");
  const tapdek::bench::CallStream stream = tapdek::bench::RipCallStream();

  termios saved{};
  const bool tty = tcgetattr(out, &saved) == 0;
  if (tty) {
    termios raw = saved;
    tapdek::SetRawMode(raw, tapdek::CharacterFormat::kEightBitsNoParity);  // the door's line's raw mode
    tcsetattr(out, TCSANOW, &raw);
  }
  if (!WriteAll(out, stream.to_query)) return 1;

  // The reply window: up to the second change after the next one.
  timespec now{};
  clock_gettime(CLOCK_REALTIME, &now);
  SleepUntil(CLOCK_REALTIME, timespec{now.tv_sec + 2, 0});
  char reply[256];
  if (tty) {
    (void)!read(in, reply, sizeof reply);  // raw with VMIN 0: never waits
  } else {
    (void)!recv(in, reply, sizeof reply, MSG_DONTWAIT);
  }

  if (!WriteAll(out, stream.after_reply)) return 1;

  // The exit delay: until the rounded time of day is two seconds on.
  clock_gettime(CLOCK_REALTIME, &now);
  const long frac_ns = now.tv_nsec;
  const long to_rounded_ns = frac_ns < 500'000'000 ? -frac_ns : 1'000'000'000 - frac_ns;
  const long long length_ns = 1'500'000'000LL + to_rounded_ns;
  timespec mono{};
  clock_gettime(CLOCK_MONOTONIC, &mono);
  const long long end_ns = mono.tv_sec * 1'000'000'000LL + mono.tv_nsec + length_ns;
  SleepUntil(CLOCK_MONOTONIC, timespec{static_cast<time_t>(end_ns / 1'000'000'000), static_cast<long>(end_ns % 1'000'000'000)});

  if (tty) tcsetattr(out, TCSANOW, &saved);
  Log(log, "node 1 end caller \"JOE USER\" line \"fd 3\" rip yes ended \"scene sent\" exit 0");
  if (log >= 0) close(log);
  return 0;
}
