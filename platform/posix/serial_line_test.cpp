#include "platform/posix/serial_line.h"

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <termios.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

namespace tapdek {
namespace {

// A pseudo-terminal's slave stands in for the serial device.
class SerialLineTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(openpty(&master_, &slave_, name_, nullptr, nullptr), 0);
    termios t{};
    tcgetattr(slave_, &t);
    t.c_cflag |= HUPCL;
    tcsetattr(slave_, TCSANOW, &t);
    ASSERT_EQ(tcgetattr(slave_, &original_), 0);
  }
  void TearDown() override {
    if (master_ >= 0) close(master_);
    close(slave_);
  }
  std::unique_ptr<Line> Open() {
    Error error;
    auto line = OpenSerialLine(name_, error);
    EXPECT_NE(line, nullptr) << error.Message();
    return line;
  }
  termios Mode() {
    termios t{};
    tcgetattr(slave_, &t);
    return t;
  }

  int master_ = -1, slave_ = -1;
  char name_[256] = {};
  termios original_{};
};

TEST(SerialLineSettings, ModeForEachSetting) {
  struct Case {
    LineSettings settings;
    speed_t speed;
    tcflag_t size, cflag_on, cflag_off, iflag_on, iflag_off;
  };
  const std::vector<Case> cases = {
      {{9600, 8, 0, 1, 0}, B9600, CS8, 0, PARENB | CSTOPB | CRTSCTS, 0, IXON | IXOFF},
      {{2400, 7, 1, 2, 1}, B2400, CS7, PARENB | PARODD | CSTOPB, CRTSCTS, IXON | IXOFF, 0},
      {{115200, 7, 2, 1, 2}, B115200, CS7, PARENB | CRTSCTS, PARODD | CSTOPB, 0, IXON | IXOFF},
      {{38400, 8, 0, 1, 3}, B38400, CS8, CRTSCTS, PARENB, IXON | IXOFF, 0},
      {{0, 8, 0, 1, 0}, B1200, CS8, 0, PARENB, 0, 0},      // 0 leaves the speed
      {{12345, 8, 0, 1, 0}, B1200, CS8, 0, PARENB, 0, 0},  // so does one without a code
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.settings.speed);
    termios t{};
    t.c_cflag = CS7 | PARENB | PARODD | CSTOPB | CRTSCTS | CLOCAL | HUPCL;
    t.c_iflag = ICRNL | IXON | IXOFF;
    t.c_lflag = ECHO | ICANON | ISIG;
    t.c_oflag = OPOST;
    cfsetspeed(&t, B1200);
    ApplyLineSettings(t, c.settings);
    EXPECT_EQ(cfgetospeed(&t), c.speed);
    EXPECT_EQ(t.c_cflag & CSIZE, c.size);
    EXPECT_EQ(t.c_cflag & c.cflag_on, c.cflag_on);
    EXPECT_EQ(t.c_cflag & c.cflag_off, 0u);
    EXPECT_EQ(t.c_iflag & c.iflag_on, c.iflag_on);
    EXPECT_EQ(t.c_iflag & c.iflag_off, 0u);
    EXPECT_EQ(t.c_cflag & (CLOCAL | HUPCL), 0u);
    EXPECT_EQ(t.c_iflag & ICRNL, 0u);
    EXPECT_EQ(t.c_lflag & (ECHO | ICANON | ISIG), 0u);
    EXPECT_EQ(t.c_oflag & OPOST, 0u);
  }
}

TEST_F(SerialLineTest, ConfigureReachesTheDevice) {
  auto line = Open();
  ASSERT_NE(line, nullptr);
  line->Configure({19200, 8, 0, 1, 3});
  const termios t = Mode();
  EXPECT_EQ(cfgetospeed(&t), static_cast<speed_t>(B19200));
  EXPECT_NE(t.c_cflag & CRTSCTS, 0u);
  EXPECT_EQ(t.c_iflag & (IXON | IXOFF), static_cast<tcflag_t>(IXON | IXOFF));
}

TEST_F(SerialLineTest, RawWhileOpenAndPutBackWithoutHangupOnClose) {
  auto line = Open();
  ASSERT_NE(line, nullptr);
  EXPECT_TRUE(line->CarrierDetect());  // a pty cannot report DCD
  ASSERT_EQ(write(master_, "k\r", 2), 2);
  for (int i = 0; i < 50 && !line->ByteWaiting(); ++i) usleep(2000);
  EXPECT_EQ(line->ReadByte(), 'k');
  EXPECT_EQ(line->ReadByte(), '\r');
  line->Configure({1200, 7, 2, 2, 3});
  line->Close();
  const termios t = Mode();
  EXPECT_EQ(t.c_lflag, original_.c_lflag);
  EXPECT_EQ(t.c_iflag, original_.c_iflag);
  EXPECT_EQ(t.c_oflag, original_.c_oflag);
  EXPECT_EQ(t.c_cflag, original_.c_cflag & ~static_cast<tcflag_t>(HUPCL));
  EXPECT_EQ(cfgetospeed(&t), cfgetospeed(&original_));
  line->Close();
}

TEST_F(SerialLineTest, HangupOfTheOtherEndIsALostCarrier) {
  auto line = Open();
  ASSERT_NE(line, nullptr);
  close(master_);
  master_ = -1;
  EXPECT_FALSE(line->CarrierDetect());
  EXPECT_FALSE(line->Send("x"));
  EXPECT_TRUE(line->OutputEmpty());
}

TEST(SerialLineErrors, NameTheLineAndTheReason) {
  Error error;
  EXPECT_EQ(OpenSerialLine("/nonexistent/ttyS9", error), nullptr);
  EXPECT_EQ(error.Message(), "COM line /nonexistent/ttyS9: No such file or directory");
  EXPECT_EQ(error.kind, ErrorKind::kNotFound);
  char file[] = "/tmp/tapdek_serial_XXXXXX";
  const int fd = mkstemp(file);
  ASSERT_GE(fd, 0);
  close(fd);
  EXPECT_EQ(OpenSerialLine(file, error), nullptr);
  EXPECT_EQ(error.Message(), std::string("COM line ") + file + ": Inappropriate ioctl for device");
  EXPECT_EQ(error.kind, ErrorKind::kNotATerminal);
  unlink(file);
}

}  // namespace
}  // namespace tapdek
