#include "platform/posix/telnet_line.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <gtest/gtest.h>
#include <zlib.h>

#include <string>
#include <utility>
#include <vector>

#include "platform/fakes/loopback.h"
#include "platform/fakes/read_available.h"

namespace tapdek {
namespace {

constexpr char IAC = '\xff', DONT = '\xfe', DO = '\xfd', WONT = '\xfc', WILL = '\xfb', SB = '\xfa',
               SE = '\xf0', NOP = '\xf1';
constexpr char BINARY = 0, ECHO_OPT = 1, SGA = 3, TTYPE = 24, NAWS = 31;

std::string Iac(char command, char option) { return {IAC, command, option}; }

const std::string kOffers = Iac(WILL, BINARY) + Iac(DO, BINARY) + Iac(WILL, ECHO_OPT) + Iac(WILL, SGA) +
                            Iac(DO, SGA);

class TelnetLineTest : public ::testing::Test {
 protected:
  void SetUp() override {
    auto [door, caller] = LoopbackPair();
    ASSERT_GE(door, 0);
    caller_ = caller;
    Error error;
    line_ = OpenTelnetFd(door, error);
    ASSERT_NE(line_, nullptr) << error.Message();
    ASSERT_EQ(ReadAvailable(caller_), "");  // the offers go with the door's first output
    ASSERT_TRUE(line_->Flush());
    offers_ = ReadAvailable(caller_);
  }
  void TearDown() override {
    if (line_) line_->Close();
    if (caller_ >= 0) close(caller_);
  }
  void CallerSends(const std::string& bytes) {
    ASSERT_EQ(write(caller_, bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
    // Lets the bytes arrive, then has the line take them as one read.
    pollfd p{line_->PollFd(), POLLIN, 0};
    poll(&p, 1, 1000);
    line_->Absorb();
  }
  std::string KitReads() {
    std::string out;
    for (int b; (b = line_->ReadByte()) >= 0;) out.push_back(static_cast<char>(b));
    return out;
  }

  int caller_ = -1;
  std::unique_ptr<Line> line_;
  std::string offers_;
};

TEST_F(TelnetLineTest, OffersBinaryEchoAndSuppressGoAheadAtOpen) {
  EXPECT_EQ(offers_, kOffers);
  // The caller agreeing to what was asked is not answered again.
  CallerSends(Iac(DO, BINARY) + Iac(WILL, BINARY) + Iac(DO, ECHO_OPT) + Iac(DO, SGA) + Iac(WILL, SGA));
  EXPECT_EQ(ReadAvailable(caller_), "");
  EXPECT_EQ(KitReads(), "");
}

TEST_F(TelnetLineTest, ProtocolNeverReachesTheKitAndUnknownOptionsAreRefused) {
  CallerSends("a" + std::string{IAC, NOP} + "b" + Iac(DO, TTYPE) + Iac(WILL, NAWS) + Iac(WILL, ECHO_OPT) +
              std::string{IAC, SB, TTYPE, 1, IAC, SE} + std::string{IAC, IAC} + "c");
  EXPECT_EQ(KitReads(), "ab\xff" "c");
  EXPECT_EQ(ReadAvailable(caller_), Iac(WONT, TTYPE) + Iac(DONT, NAWS) + Iac(DONT, ECHO_OPT));
}

TEST_F(TelnetLineTest, CommandSplitAcrossReadsIsStillTakenOut) {
  CallerSends(std::string{'x', IAC});
  CallerSends(std::string{DO});
  CallerSends(std::string{TTYPE, 'y'});
  EXPECT_EQ(KitReads(), "xy");
  EXPECT_EQ(ReadAvailable(caller_), Iac(WONT, TTYPE));
}

TEST_F(TelnetLineTest, LineEndsArriveAsCarriageReturn) {
  struct Case {
    std::vector<std::string> reads;
    std::string kit;
  };
  const Case cases[] = {
      {{std::string("a\r\0b", 4)}, "a\rb"},
      {{"a\r\nb"}, "a\rb"},
      {{"a\r", std::string("\0b", 2)}, "a\rb"},  // CR ends one read, NUL starts the next
      {{"a\r", "\nb"}, "a\rb"},
      {{"\r\r\n"}, "\r\r"},
      {{std::string("\n\0\r\x01", 4)}, std::string("\n\0\r\x01", 4)},  // NUL and LF alone stay
      {{"\r", std::string{IAC, IAC}}, "\r\xff"},
  };
  for (const Case& c : cases) {
    for (const std::string& r : c.reads) CallerSends(r);
    EXPECT_EQ(KitReads(), c.kit) << ::testing::PrintToString(c.reads);
    CallerSends("\x01");  // ends a CR the case left pending
    EXPECT_EQ(KitReads(), "\x01");
  }
}

TEST_F(TelnetLineTest, DoorByte255GoesOutDoubled) {
  EXPECT_TRUE(line_->Send(std::string("\xff" "a\r\n\0\xff\xff", 7)));
  EXPECT_TRUE(line_->Flush());
  EXPECT_EQ(ReadAvailable(caller_), std::string("\xff\xff" "a\r\n\0\xff\xff\xff\xff", 10));
  EXPECT_TRUE(line_->OutputEmpty());
}

TEST_F(TelnetLineTest, CallerClosingIsLostCarrier) {
  CallerSends("hi");
  close(caller_);
  caller_ = -1;
  pollfd p{line_->PollFd(), POLLIN, 0};
  poll(&p, 1, 1000);
  EXPECT_FALSE(line_->CarrierDetect());
  EXPECT_EQ(line_->PollFd(), -1);
  EXPECT_FALSE(line_->Send("lost"));
  line_->Close();
  line_->Close();
  EXPECT_EQ(line_->ReadByte(), -1);
}

// The door never offers compression; a caller that starts it anyway ends
// the call, and nothing it sent compressed reaches the kit.
TEST_F(TelnetLineTest, CompressionTheDoorNeverOfferedEndsTheCall) {
  constexpr char kCompress2 = 86;
  const std::string plain = "hello from zlib";
  std::string packed(compressBound(plain.size()), '\0');
  uLongf packed_size = packed.size();
  ASSERT_EQ(compress(reinterpret_cast<Bytef*>(packed.data()), &packed_size,
                     reinterpret_cast<const Bytef*>(plain.data()), plain.size()),
            Z_OK);
  packed.resize(packed_size);
  CallerSends("ab" + std::string{IAC, SB, kCompress2, IAC, SE} + packed);
  EXPECT_EQ(KitReads(), "ab");
  EXPECT_FALSE(line_->CarrierDetect());
  EXPECT_FALSE(line_->Send("more"));
}

TEST_F(TelnetLineTest, PurgeDropsDecodedInput) {
  CallerSends("abc" + Iac(DO, TTYPE));
  line_->PurgeInput();
  EXPECT_FALSE(line_->ByteWaiting());
  EXPECT_EQ(ReadAvailable(caller_), Iac(WONT, TTYPE));
}

TEST(OpenTelnetFdTest, NamesTheLineWhenTheDescriptorIsNotOpen) {
  Error error;
  EXPECT_EQ(OpenTelnetFd(987, error), nullptr);
  EXPECT_EQ(error.Message(), "COM line telnet-fd:987: Bad file descriptor");
  EXPECT_EQ(OpenTelnetFd(987, TelnetOpening::kAnswerOnly, error), nullptr);
  EXPECT_EQ(error.Message(), "COM line telnet-answer-fd:987: Bad file descriptor");
  EXPECT_EQ(error.kind, ErrorKind::kNotOpen);
}

// A BBS that speaks telnet with the caller itself: the door offers nothing,
// but still answers, decodes and doubles.
TEST(TelnetAnswerOnlyTest, SendsNothingUnaskedAndStillSpeaksTheProtocol) {
  auto [door, caller] = LoopbackPair();
  ASSERT_GE(door, 0);
  Error error;
  std::unique_ptr<Line> line = OpenTelnetFd(door, TelnetOpening::kAnswerOnly, error);
  ASSERT_NE(line, nullptr) << error.Message();
  ASSERT_TRUE(line->Send("hi\xff"));
  ASSERT_TRUE(line->Flush());
  EXPECT_EQ(ReadAvailable(caller), "hi\xff\xff");
  const std::string asked = Iac(DO, ECHO_OPT) + Iac(DO, SGA) + Iac(DO, TTYPE) + "a" + std::string{IAC, IAC};
  ASSERT_EQ(write(caller, asked.data(), asked.size()), static_cast<ssize_t>(asked.size()));
  pollfd p{line->PollFd(), POLLIN, 0};
  poll(&p, 1, 1000);
  std::string read;
  while (line->ByteWaiting()) read.push_back(static_cast<char>(line->ReadByte()));
  EXPECT_EQ(read, "a\xff");
  EXPECT_EQ(ReadAvailable(caller), Iac(WILL, ECHO_OPT) + Iac(WILL, SGA) + Iac(WONT, TTYPE));
  line->Close();
  close(caller);
}

}  // namespace
}  // namespace tapdek
