#include "platform/posix/serial_line.h"

#include <errno.h>
#include <fcntl.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <cstring>

#include "platform/posix/fd_line.h"
#include "platform/posix/system_clock.h"
#include "platform/posix/terminal_modes.h"

namespace tapdek {
namespace {

// How long Close waits for the output queue to drain while it keeps moving;
// the original speed must not be put back under bytes still going out.
constexpr int kDrainStallMs = 5'000;
constexpr int kDrainPollMs = 20;

bool SpeedCode(int32_t speed, speed_t& code) {
  switch (speed) {
    case 50: code = B50; return true;
    case 75: code = B75; return true;
    case 110: code = B110; return true;
    case 134: code = B134; return true;
    case 150: code = B150; return true;
    case 200: code = B200; return true;
    case 300: code = B300; return true;
    case 600: code = B600; return true;
    case 1200: code = B1200; return true;
    case 1800: code = B1800; return true;
    case 2400: code = B2400; return true;
    case 4800: code = B4800; return true;
    case 9600: code = B9600; return true;
    case 19200: code = B19200; return true;
    case 38400: code = B38400; return true;
    case 57600: code = B57600; return true;
    case 115200: code = B115200; return true;
    case 230400: code = B230400; return true;
    case 460800: code = B460800; return true;
    case 921600: code = B921600; return true;
    default: return false;
  }
}

// The device's own speed and character format; its flow control is the
// settings' (Configure).
void MakeRaw(termios& t) {
  SetRawMode(t, CharacterFormat::kUnchanged);
  // CLOCAL off so that DCD counts; HUPCL off as in the saved mode.
  t.c_cflag &= ~(CLOCAL | HUPCL);
  t.c_cflag |= CREAD;
}

class SerialLine : public FdLine {
 public:
  explicit SerialLine(int fd) : FdLine(fd, fd, /*owned=*/true) {}
  ~SerialLine() override { Close(); }

  /// Raw mode with the device's own speed and character format.
  // False with the errno when the port is no terminal.
  bool Start(int& error_number) {
    // The mode put back keeps HUPCL off too: a last close with it would drop
    // DTR and hang up the caller the BBS is about to take back.
    if (!SaveMode(read_fd(), HUPCL)) {
      error_number = errno;
      return false;
    }
    termios t{};
    tcgetattr(read_fd(), &t);
    MakeRaw(t);
    tcsetattr(read_fd(), TCSANOW, &t);
    return true;
  }

  void Configure(const LineSettings& s) override {
    Flush();  // what was sent before goes to the kernel before the change
    if (gone()) return;
    termios t{};
    if (tcgetattr(read_fd(), &t) != 0) return;
    ApplyLineSettings(t, s);
    tcsetattr(read_fd(), TCSANOW, &t);
  }

  // DCD is known only by asking.
  bool CarrierKnown() override { return CarrierDetect(); }

  bool CarrierDetect() override {
    if (!FdLine::CarrierDetect()) return false;
    int status = 0;
    // A pseudo-terminal or an adapter without modem lines cannot say.
    if (ioctl(read_fd(), TIOCMGET, &status) != 0) return true;
    if (status & TIOCM_CD) return true;
    // What is queued must not reach a modem back in command mode.
    MarkGone();
    return false;
  }

 protected:
  void BeforeRestore() override {
    int64_t deadline = MonotonicNowMs() + kDrainStallMs;
    int last = -1;
    while (!gone() && MonotonicNowMs() < deadline) {
      int queued = 0;
      if (ioctl(read_fd(), TIOCOUTQ, &queued) != 0 || queued == 0) break;
      if (queued != last) {
        last = queued;
        deadline = MonotonicNowMs() + kDrainStallMs;
      }
      poll(nullptr, 0, kDrainPollMs);
    }
  }
};

}  // namespace

void ApplyLineSettings(termios& t, const LineSettings& s) {
  MakeRaw(t);
  speed_t code;
  if (s.speed != 0 && SpeedCode(s.speed, code)) cfsetspeed(&t, code);
  t.c_cflag &= ~(CSIZE | PARENB | PARODD | CSTOPB | CRTSCTS);
  t.c_cflag |= s.data_bits == 7 ? CS7 : CS8;
  if (s.parity == 1) t.c_cflag |= PARENB | PARODD;
  if (s.parity == 2) t.c_cflag |= PARENB;
  if (s.stop_bits == 2) t.c_cflag |= CSTOPB;
  if (s.flow == 2 || s.flow == 3) t.c_cflag |= CRTSCTS;
  t.c_iflag &= ~(IXON | IXOFF | IXANY);
  if (s.flow == 1 || s.flow == 3) t.c_iflag |= IXON | IXOFF;
}

std::unique_ptr<Line> OpenSerialLine(const std::string& path, Error& error) {
  const int fd = open(path.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) {
    error = ErrnoError("COM line " + path, errno);
    return nullptr;
  }
  auto line = std::make_unique<SerialLine>(fd);
  int error_number = 0;
  if (!line->Start(error_number)) {
    error = ErrnoError("COM line " + path, error_number);
    return nullptr;  // the line closes the descriptor
  }
  return line;
}

}  // namespace tapdek
