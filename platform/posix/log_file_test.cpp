#include "platform/posix/log_file.h"

#include <stdlib.h>
#include <unistd.h>

#include "platform/fakes/scratch_folder.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>

namespace tapdek {
namespace {

class PosixLogFileTest : public ::testing::Test {
 protected:
  ScratchFolder scratch_{"tapdek-log"};
  const std::string dir_ = scratch_.path();
  std::string Contents() const {
    std::ifstream in(dir_ + "/TAPDEK.LOG");
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
  }
};

TEST_F(PosixLogFileTest, LinesOfTwoDoorsAreAppendedWhole) {
  PosixLogFile a(dir_ + "/TAPDEK.LOG");
  PosixLogFile b(dir_ + "/TAPDEK.LOG");
  ASSERT_TRUE(a.ok());
  a.Append("one\n");
  b.Append("two\n");
  a.Append("three\n");
  EXPECT_EQ(Contents(), "one\ntwo\nthree\n");
}

TEST_F(PosixLogFileTest, ALogThatCannotBeOpenedDropsItsLines) {
  PosixLogFile missing(dir_ + "/no/such/folder/TAPDEK.LOG");
  EXPECT_FALSE(missing.ok());
  missing.Append("lost\n");  // neither fails nor throws
  PosixLogFile folder(dir_);
  EXPECT_FALSE(folder.ok());
}

TEST(LocalTimeStampTest, IsDateAndTime) {
  const std::string stamp = LocalTimeStamp();
  ASSERT_EQ(stamp.size(), 19u);
  EXPECT_EQ(stamp[4], '-');
  EXPECT_EQ(stamp[10], ' ');
  EXPECT_EQ(stamp[13], ':');
}

}  // namespace
}  // namespace tapdek
