#include "comm/comm.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "platform/fakes/fake_clock.h"
#include "platform/fakes/fake_line.h"
#include "platform/fakes/fake_services.h"

namespace tapdek {
namespace {

class CommTest : public ::testing::Test {
 protected:
  FakeLine* AddLine(const std::string& line_name) { return opener_.Add(line_name, std::make_unique<FakeLine>(clock_)); }
  int OpenFossil(int port, int32_t speed, int flow = 0) {
    int word = 0;
    comm_.CommOpen({.port = port, .speed = speed, .flow = static_cast<Flow>(flow), .use_fossil = true}, word);
    return word;
  }

  FakeClock clock_;
  FakeLineOpener opener_;
  Comm comm_{opener_};
};

TEST_F(CommTest, LocalModeOpensNothingAndAnswersQuietly) {
  FakeLine* line = AddLine("COM1");
  line->Feed("x");
  int word = 7;
  comm_.CommOpen({.port = 0, .speed = 38400, .use_fossil = true}, word);
  EXPECT_EQ(word, 7);
  EXPECT_TRUE(opener_.opened.empty());
  EXPECT_EQ(comm_.line(), nullptr);
  comm_.CommSend("hello");
  EXPECT_FALSE(comm_.CommCarrierLost());
  EXPECT_FALSE(comm_.CommCharWaiting());
  comm_.CommPurgeInput();
  comm_.CommClose();
  EXPECT_EQ(line->sent(), "");
  EXPECT_FALSE(line->closed());
}

TEST_F(CommTest, FossilAnswerDependsOnSpeed) {
  struct Case {
    int32_t speed;
    int word;
    bool configured;
  };
  const std::vector<Case> cases = {
      {300, 0x1954, true},   {1200, 0x1954, true},  {2400, 0x1954, true}, {4800, 0x1954, true},
      {9600, 0x1954, true},  {19200, 0x1954, true}, {38400, 0x1954, true}, {0, 0x1954, false},
      {57600, 0, false},     {115200, 0, false},    {110, 0, false},       {-1, 0, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.speed);
    FakeClock clock;
    FakeLineOpener opener;
    FakeLine* line = opener.Add("COM2", std::make_unique<FakeLine>(clock));
    Comm comm(opener);
    int word = 0;
    comm.CommOpen({.port = 2, .data_bits = 7, .parity = Parity::kEven, .stop_bits = 2, .speed = c.speed, .flow = Flow::kRtsCts, .use_fossil = true}, word);
    EXPECT_EQ(word, c.word);
    EXPECT_EQ(opener.opened, std::vector<std::string>{"COM2"});  // function 04h came first
    EXPECT_EQ(line->configured(), c.configured);
    if (c.configured) {
      EXPECT_EQ(line->settings().speed, c.speed);
      EXPECT_EQ(line->settings().data_bits, 7);
      EXPECT_EQ(line->settings().parity, 2);
      EXPECT_EQ(line->settings().stop_bits, 2);
    }
  }
}

TEST_F(CommTest, FlowMaskReachesTheLine) {
  const int expected[] = {0, 1, 2, 3, 0, 0};
  for (int flow = 0; flow < 6; ++flow) {
    SCOPED_TRACE(flow);
    FakeClock clock;
    FakeLineOpener opener;
    FakeLine* line = opener.Add("COM1", std::make_unique<FakeLine>(clock));
    Comm comm(opener);
    int word = 0;
    comm.CommOpen({.port = 1, .speed = 9600, .flow = static_cast<Flow>(flow), .use_fossil = true}, word);
    EXPECT_EQ(line->settings().flow, expected[flow]);
    EXPECT_EQ(line->settings().speed, 9600);
  }
}

TEST_F(CommTest, FossilWithoutLineAnswersZeroAndKeepsTheReason) {
  EXPECT_EQ(OpenFossil(3, 9600), 0);
  EXPECT_EQ(comm_.driver().last_error().Message(), "cannot open line COM3");
  EXPECT_EQ(comm_.driver().last_error().kind, ErrorKind::kNotFound);
  EXPECT_EQ(comm_.line(), nullptr);
  EXPECT_TRUE(comm_.CommCarrierLost());
}

TEST_F(CommTest, DriverlessTakesAnySpeedAndLeavesTheIrqWord) {
  FakeLine* line = AddLine("COM4");
  int irq = 0;
  comm_.CommOpen({.port = 4, .parity = Parity::kOdd, .speed = 57600, .flow = Flow::kBoth}, irq);
  EXPECT_EQ(irq, 0);
  EXPECT_EQ(comm_.line(), line);
  EXPECT_EQ(line->settings().speed, 57600);
  EXPECT_EQ(line->settings().parity, 1);
  EXPECT_EQ(line->settings().flow, 3);
  EXPECT_FALSE(comm_.CommCarrierLost());
}

TEST_F(CommTest, DriverlessWithMissingLineShowsAsLostCarrier) {
  int irq = 0;
  comm_.CommOpen({.port = 1, .speed = 19200}, irq);
  EXPECT_TRUE(comm_.CommCarrierLost());
  EXPECT_FALSE(comm_.CommCharWaiting());
  comm_.CommSend("dropped");
  comm_.CommPurgeInput();
  comm_.CommClose();
}

TEST_F(CommTest, SendStopsAtHangUp) {
  FakeLine* line = AddLine("COM1");
  OpenFossil(1, 38400);
  line->HangUpAfterSent(3);
  comm_.CommSend("abcdef");
  EXPECT_EQ(line->sent(), "abc");
  EXPECT_TRUE(comm_.CommCarrierLost());
  comm_.CommSend("more");
  EXPECT_EQ(line->sent(), "abc");
}

TEST_F(CommTest, ReceiveWaitingAndPurge) {
  FakeLine* line = AddLine("COM1");
  OpenFossil(1, 0);
  EXPECT_FALSE(comm_.CommCharWaiting());
  line->Feed("ab\xff");
  EXPECT_TRUE(comm_.CommCharWaiting());
  EXPECT_EQ(comm_.CommReadChar(), 'a');
  comm_.CommPurgeInput();
  EXPECT_EQ(line->purges(), 1);
  EXPECT_FALSE(comm_.CommCharWaiting());
  EXPECT_EQ(comm_.CommReadChar(), -1);
  line->Feed("\xff");
  EXPECT_EQ(comm_.CommReadChar(), 255);
  line->Feed("z");
  line->HangUp();
  EXPECT_FALSE(comm_.CommCharWaiting());  // no carrier: nothing is said to wait
}

TEST_F(CommTest, StatusBits) {
  FakeLine* line = AddLine("COM1");
  OpenFossil(1, 0);
  FossilDriver& d = comm_.driver();
  EXPECT_EQ(d.Status(0), 0x6088);
  line->Feed("x");
  line->SetBusyPolls(1);
  EXPECT_EQ(d.Status(0), 0x0188);
  line->HangUp();
  EXPECT_EQ(d.Status(0) & 0x00FF, 0x0008);
  EXPECT_EQ(d.Status(1), 0x6008);  // another port is not open
}

TEST_F(CommTest, CloseReleasesTheLineOnce) {
  FakeLine* line = AddLine("COM1");
  OpenFossil(1, 2400);
  comm_.CommClose();
  EXPECT_TRUE(line->closed());
  EXPECT_EQ(comm_.line(), nullptr);
  EXPECT_TRUE(comm_.CommCarrierLost());
  // The release that follows polls for an empty transmitter and must see one.
  EXPECT_NE(comm_.driver().Status(0) & FossilDriver::kTxEmpty, 0);
  comm_.driver().Deinit(0);
  comm_.CommSend("late");
  EXPECT_EQ(line->sent(), "");
}

TEST_F(CommTest, LineChoice) {
  AddLine("COM1");
  AddLine("fd:5");
  AddLine("stdio");
  EXPECT_EQ(OpenFossil(1, 0), 0x1954);
  comm_.CommClose();
  comm_.driver().UseLine("fd:5");
  EXPECT_EQ(OpenFossil(2, 0), 0x1954);  // the chosen line stands for every port
  EXPECT_EQ(opener_.opened, (std::vector<std::string>{"COM1", "fd:5"}));
}

}  // namespace
}  // namespace tapdek
