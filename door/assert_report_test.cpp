#include "door/assert_report.h"

#include <csignal>

#include <gtest/gtest.h>

namespace tapdek {
namespace {

TEST(AssertReportDeathTest, SaysWhatFailedWhereAsTheCLibraryDoesAndAborts) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(ReportAssertion("n > 0", "kit/x.cpp", 42, "void f(int)"), testing::KilledBySignal(SIGABRT),
              "^door_tests: kit/x.cpp:42: void f\\(int\\): Assertion `n > 0' failed.\n$");
  // Without a function's name, as the C library words it then.
  EXPECT_EXIT(ReportAssertion("ok", "a.c", 7, nullptr), testing::KilledBySignal(SIGABRT),
              "^door_tests: a.c:7: Assertion `ok' failed.\n$");
}

}  // namespace
}  // namespace tapdek
