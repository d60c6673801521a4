#include "platform/console.h"

#include <pty.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <cstdlib>
#include <optional>
#include <string>

#include <gtest/gtest.h>

namespace tapdek {
namespace {

// Sets an environment variable for one scope.
class EnvVar {
 public:
  EnvVar(const char* name, const char* value) : name_(name) {
    if (const char* old = std::getenv(name)) old_ = old;
    if (value != nullptr) {
      setenv(name, value, 1);
    } else {
      unsetenv(name);
    }
  }
  ~EnvVar() {
    if (old_) {
      setenv(name_, old_->c_str(), 1);
    } else {
      unsetenv(name_);
    }
  }

 private:
  const char* name_;
  std::optional<std::string> old_;
};

TEST(ConsoleTest, NamedTerminalAndItsSize) {
  int master, slave;
  char name[256];
  winsize small{20, 70, 0, 0};
  ASSERT_EQ(openpty(&master, &slave, name, nullptr, &small), 0);
  EnvVar console("TAPDEK_CONSOLE", name);
  EnvVar charset("TAPDEK_CHARSET", "cp437");
  Console c = OpenConsole(/*line_is_stdio=*/true);
  EXPECT_GE(c.fd, 0);
  EXPECT_TRUE(c.owned);
  EXPECT_FALSE(c.utf8);
  EXPECT_EQ(c.notice, "tapdek: the local screen needs 80 x 25; this terminal is 70 x 20.");
  CloseConsole(c);
  EXPECT_EQ(c.fd, -1);

  winsize big{50, 132, 0, 0};
  ASSERT_EQ(ioctl(slave, TIOCSWINSZ, &big), 0);
  EnvVar utf8("TAPDEK_CHARSET", "utf8");
  c = OpenConsole(false);
  EXPECT_TRUE(c.utf8);
  EXPECT_EQ(c.notice, "");
  CloseConsole(c);
  close(master);
  close(slave);
}

TEST(ConsoleTest, HeadlessWhenAskedOrWhenTheTerminalWillNotOpen) {
  for (const char* setting : {"none", "/nonexistent/tty"}) {
    EnvVar console("TAPDEK_CONSOLE", setting);
    Console c = OpenConsole(false);
    EXPECT_EQ(c.fd, -1) << setting;
    EXPECT_FALSE(c.owned);
    CloseConsole(c);
  }
}

}  // namespace
}  // namespace tapdek
