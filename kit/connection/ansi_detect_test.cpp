#include "kit/connection/ansi_detect.h"

#include <gtest/gtest.h>

#include <string>

#include "kit/door_end.h"
#include "kit/termio/interactive_fixture.h"

namespace tapdek {
namespace {

class AnsiDetectTest : public InteractiveTest {};

TEST_F(AnsiDetectTest, AnAnsiTerminalAnswersWithItsCursorPosition) {
  line_->Feed("typed ahead");
  CallerAt(300, "x\x1b[24;80R");
  EXPECT_TRUE(DetectAnsi(ctx_));
  EXPECT_EQ(line_->sent(), "\x1b[6n");
  EXPECT_LT(clock_.MonotonicMs(), 400) << "the answer ends the wait";
}

TEST_F(AnsiDetectTest, NoAnswerOrAnotherOneIsNoAnsi) {
  for (const std::string reply : {"", "[24;80R", "\x1b[24R", "\x1b[;80R", "\x1b[2a;8R", "\x1b[24;80H"}) {
    SCOPED_TRACE(reply);
    line_->ClearSent();
    const int64_t start = clock_.MonotonicMs();
    if (!reply.empty()) CallerAt(100, reply);
    EXPECT_FALSE(DetectAnsi(ctx_, 1000));
    EXPECT_EQ(clock_.MonotonicMs() - start, 1000);
    EXPECT_EQ(line_->sent(), "\x1b[6n\r    \r");
  }
}

TEST_F(AnsiDetectTest, AHangUpEndsTheCall) {
  line_->HangUpAt(200);
  EXPECT_THROW(DetectAnsi(ctx_), DoorEnd);
}

}  // namespace
}  // namespace tapdek
