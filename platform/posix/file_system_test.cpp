#include "platform/posix/file_system.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "platform/fakes/scratch_folder.h"

#include <gtest/gtest.h>

namespace tapdek {
namespace {

namespace fs = std::filesystem;

class PosixFileSystemTest : public ::testing::Test {
 protected:
  void SetUp() override {
    fs::create_directories(root_ + "/node1");
    fs::create_directories(root_ + "/Bbs/Doors");
    Put("/node1/DOOR.SYS", "upper");
    Put("/node1/door.sys", "lower");
    Put("/node1/.hidden", "h");
    Put("/Bbs/Doors/tapdek.cfg", "cfg");
  }
  void Put(const std::string& rel, const std::string& text) { std::ofstream(root_ + rel) << text; }
  std::string Read(const std::string& path) {
    std::string contents;
    Error error;
    return fs_.ReadFile(path, contents, error) ? contents : "error: " + error.failure;
  }
  ScratchFolder scratch_{"tapdek-fs"};
  const std::string root_ = scratch_.path();
  PosixFileSystem fs_;
};

TEST_F(PosixFileSystemTest, ExactPathWinsThenFirstMatchIgnoringCase) {
  EXPECT_EQ(Read(root_ + "/node1/door.sys"), "lower");
  EXPECT_EQ(Read(root_ + "/node1/DOOR.SYS"), "upper");
  EXPECT_EQ(Read(root_ + "/node1/Door.Sys"), "upper");  // "DOOR.SYS" sorts first
  EXPECT_EQ(Read(root_ + "/NODE1/door.sys"), "lower");
  EXPECT_EQ(Read(root_ + "/bbs/DOORS/TAPDEK.CFG"), "cfg");
  EXPECT_EQ(Read(root_ + "//BBS/./doors/../Doors/Tapdek.Cfg"), "cfg");
  EXPECT_EQ(ResolvePathIgnoringCase(root_ + "/BBS/DOORS/TAPDEK.CFG"), root_ + "/Bbs/Doors/tapdek.cfg");
  EXPECT_EQ(ResolvePathIgnoringCase(root_ + "/BBS/nothing"), std::nullopt);
}

TEST_F(PosixFileSystemTest, RelativePaths) {
  const fs::path before = fs::current_path();
  fs::current_path(root_);
  EXPECT_EQ(Read("BBS/DOORS/TAPDEK.CFG"), "cfg");
  EXPECT_EQ(ResolvePathIgnoringCase("./BBS/doors/../DOORS/TAPDEK.CFG"), "./Bbs/Doors/../Doors/tapdek.cfg");
  EXPECT_TRUE(fs_.FileExists("node1/DOOR.sys"));
  fs::current_path(before);
}

TEST_F(PosixFileSystemTest, OnlyRegularFilesExist) {
  EXPECT_TRUE(fs_.FileExists(root_ + "/NODE1/DOOR.SYS"));
  EXPECT_TRUE(fs_.FileExists(root_ + "/node1/.HIDDEN"));
  EXPECT_FALSE(fs_.FileExists(root_ + "/node1"));
  EXPECT_FALSE(fs_.FileExists(root_ + "/NODE1/"));
  EXPECT_FALSE(fs_.FileExists(root_ + "/node1/DORINFO1.DEF"));
  EXPECT_FALSE(fs_.FileExists(""));
}

TEST_F(PosixFileSystemTest, FailuresAreNamedAsDosNamedThem) {
  const std::pair<std::string, std::string> cases[] = {
      {root_ + "/node1/DORINFO1.DEF", "error: File not found"},
      {root_ + "/node2/DOOR.SYS", "error: Path not found"},
      {root_ + "/node1/DOOR.SYS/x", "error: Path not found"},
      {"", "error: File not found"},
      // What is there but no file is said as what it is.
      {root_ + "/node1", "error: a folder, not a file"},
      {root_ + "/fifo", "error: a FIFO, not a file"},
      {"/dev/zero", "error: a device, not a file"},
  };
  ASSERT_EQ(mkfifo((root_ + "/fifo").c_str(), 0644), 0);
  for (const auto& [path, want] : cases) EXPECT_EQ(Read(path), want) << path;

  const std::string big = root_ + "/big";
  const int fd = open(big.c_str(), O_CREAT | O_WRONLY, 0644);
  ASSERT_GE(fd, 0);
  ASSERT_EQ(ftruncate(fd, (16 << 20) + 1), 0);
  close(fd);
  EXPECT_EQ(Read(big), "error: File too large");
  Put("/empty", "");
  EXPECT_EQ(Read(root_ + "/EMPTY"), "");
}

TEST_F(PosixFileSystemTest, AFolderFoundAsWrittenIsNotLookedPastForAFileOfAnotherCase) {
  fs::create_directories(root_ + "/node1/TAPDEK.CFG");
  Put("/node1/tapdek.cfg", "file");
  EXPECT_FALSE(fs_.FileExists(root_ + "/node1/TAPDEK.CFG"));
  EXPECT_EQ(Read(root_ + "/node1/TAPDEK.CFG"), "error: a folder, not a file");
  EXPECT_EQ(Read(root_ + "/node1/Tapdek.cfg"), "error: a folder, not a file");  // "TAPDEK.CFG" sorts first
  EXPECT_EQ(Read(root_ + "/node1/tapdek.cfg"), "file");
}

TEST_F(PosixFileSystemTest, UnreadableFileIsPermissionDenied) {
  if (geteuid() == 0) GTEST_SKIP() << "root reads every file";
  chmod((root_ + "/node1/door.sys").c_str(), 0);
  EXPECT_EQ(Read(root_ + "/node1/door.sys"), "error: Permission denied");
}

}  // namespace
}  // namespace tapdek
