#include "platform/posix/console.h"
#include "platform/error.h"

#include <pty.h>
#include <sys/stat.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <stdexcept>
#include <string>
#include <utility>

#include "platform/fakes/scratch_folder.h"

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

TEST(ConsoleTest, HeadlessWhenAsked) {
  EnvVar console("TAPDEK_CONSOLE", "none");
  Console c = OpenConsole(false);
  EXPECT_EQ(c.fd, -1);
  EXPECT_FALSE(c.owned);
  CloseConsole(c);
}

// A console named that is not a terminal is refused, and left as it was.
TEST(ConsoleTest, NamedConsoleThatIsNoTerminalIsRefused) {
  const ScratchFolder scratch("tapdek-console");
  const std::string& dir = scratch.path();
  const std::string file = dir + "/screen.log";
  {
    std::ofstream(file) << "keep me";
  }
  const std::string fifo = dir + "/fifo";
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  const struct {
    std::string path;
    ErrorKind kind;
    std::string why;
  } cases[] = {
      {file, ErrorKind::kNotATerminal, "a file, not a terminal"},
      {dir, ErrorKind::kNotATerminal, "a folder, not a terminal"},
      {dir + "/gone", ErrorKind::kNotFound, "no such terminal"},
      {file + "/x", ErrorKind::kFolderNotFound, "no such terminal"},
      {fifo, ErrorKind::kNotATerminal, "not a terminal"},
      {"/dev/null", ErrorKind::kNotATerminal, "not a terminal"},
  };
  for (const auto& c : cases) {
    EnvVar console("TAPDEK_CONSOLE", c.path.c_str());
    try {
      OpenConsole(false);
      ADD_FAILURE() << c.path << " was taken for a terminal";
    } catch (const FatalError& e) {
      EXPECT_EQ(e.kind(), c.kind) << c.path;
      EXPECT_EQ(e.file(), "TAPDEK_CONSOLE=" + c.path);
      EXPECT_EQ(std::string(e.what()), "TAPDEK_CONSOLE=" + c.path + ": " + c.why);
    }
  }
  std::ifstream in(file);
  EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), "keep me");
  std::filesystem::remove_all(dir);
}
}  // namespace
}  // namespace tapdek
