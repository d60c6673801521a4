#include "platform/posix/file_writer.h"

#include "platform/fakes/scratch_folder.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

namespace tapdek {
namespace {

namespace fs = std::filesystem;

std::string Slurp(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream out;
  out << in.rdbuf();
  return out.str();
}

class FileWriterTest : public ::testing::Test {
 protected:
  ScratchFolder scratch_{"file_writer_test"};
  const fs::path dir_ = scratch_.path();
};

TEST_F(FileWriterTest, WritesTheWholeFileAndLeavesNothingElse) {
  std::string error;
  ASSERT_TRUE(WriteWholeFile((dir_ / "out.png").string(), std::string("\x89PNG\0rest", 9), error)) << error;
  EXPECT_EQ(Slurp(dir_ / "out.png"), std::string("\x89PNG\0rest", 9));
  EXPECT_EQ(std::distance(fs::directory_iterator(dir_), fs::directory_iterator()), 1);
}

// Whoever can write the folder must not make the writer overwrite another
// file through a link planted where its scratch file would go.
TEST_F(FileWriterTest, ALinkPlantedAtTheScratchNameIsNotFollowed) {
  const fs::path victim = dir_ / "victim";
  std::ofstream(victim) << "keep me";
  const std::string out = (dir_ / "out.png").string();
  fs::create_symlink(victim, out + ".tmp" + std::to_string(getpid()));
  std::string error;
  ASSERT_TRUE(WriteWholeFile(out, "picture", error)) << error;
  EXPECT_EQ(Slurp(victim), "keep me");
  EXPECT_EQ(Slurp(out), "picture");
}

TEST_F(FileWriterTest, AFolderThatIsNotThereIsAnErrorAndNothingIsLeft) {
  std::string error;
  EXPECT_FALSE(WriteWholeFile((dir_ / "no" / "out.png").string(), "x", error));
  EXPECT_FALSE(error.empty());
  EXPECT_FALSE(WriteWholeFile(dir_.string(), "x", error));  // a folder is no file
  EXPECT_EQ(std::distance(fs::directory_iterator(dir_), fs::directory_iterator()), 0);
}

}  // namespace
}  // namespace tapdek
