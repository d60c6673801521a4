#include "door/terminate_report.h"

#include <csignal>
#include <exception>
#include <stdexcept>

#include <gtest/gtest.h>

namespace tapdek {
namespace {

[[noreturn]] void TerminateWhileHandling(void (*thrower)()) {
  std::set_terminate(ReportTerminate);
  try {
    thrower();
  } catch (...) {
    std::terminate();
  }
  std::terminate();
}

TEST(TerminateReportDeathTest, NamesTheExceptionAndAborts) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_DEATH(TerminateWhileHandling([] { throw std::runtime_error("line gone"); }),
               "terminate called after throwing an instance of '.*runtime_error'\n  what\\(\\):  line gone\n");
  // Not a std::exception: the type alone.
  EXPECT_DEATH(TerminateWhileHandling([] { throw 7; }), "terminate called after throwing an instance of 'i'\n$");
  EXPECT_EXIT(
      {
        std::set_terminate(ReportTerminate);
        std::terminate();
      },
      testing::KilledBySignal(SIGABRT), "^terminate called\n$");
}

}  // namespace
}  // namespace tapdek
