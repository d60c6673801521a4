#include "platform/posix/tcp_line.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <string>

#include "platform/fakes/loopback.h"
#include "platform/fakes/read_available.h"

namespace tapdek {
namespace {

TEST(LoopbackTcpTest, ConnectsAndCarriesRawBytesBothWays) {
  struct Case {
    int family;
    const char* host;
  };
  for (const Case c : {Case{AF_INET, "127.0.0.1"}, Case{AF_INET6, "[::1]"}, Case{AF_INET, "localhost"},
                       Case{AF_INET, "LocalHost."}, Case{AF_INET6, "localhost"}}) {
    int port = 0;
    const int listener = ListenOnLoopback(port, c.family);
    if (listener < 0) continue;
    const std::string address = std::string(c.host) + ":" + std::to_string(port);
    Error error;
    auto line = OpenLoopbackTcp(address, error);
    ASSERT_NE(line, nullptr) << address << ": " << error.Message();
    const int bbs = accept(listener, nullptr, nullptr);
    ASSERT_GE(bbs, 0);
    EXPECT_TRUE(line->Send(std::string("\xff\r\0", 3)));
    EXPECT_TRUE(line->Flush());
    EXPECT_EQ(ReadAvailable(bbs), std::string("\xff\r\0", 3)) << address;
    ASSERT_EQ(write(bbs, "\xff\r\0", 3), 3);
    pollfd p{line->PollFd(), POLLIN, 0};
    poll(&p, 1, 1000);
    EXPECT_EQ(line->ReadByte(), 0xff);
    EXPECT_EQ(line->ReadByte(), '\r');
    EXPECT_EQ(line->ReadByte(), 0);
    close(bbs);
    poll(&p, 1, 1000);
    EXPECT_FALSE(line->CarrierDetect()) << address;
    line->Close();
    close(listener);
  }
}

TEST(LoopbackTcpTest, RefusesWhatIsNotALoopbackListener) {
  int port = 0;
  const int listener = ListenOnLoopback(port);
  ASSERT_GE(listener, 0);
  close(listener);  // nobody listens there now
  const std::string gone = "127.0.0.1:" + std::to_string(port);
  struct Case {
    std::string address, error;
  };
  const Case cases[] = {
      {"10.0.0.1:2000", "tcp:10.0.0.1:2000: only loopback addresses are accepted"},
      {"0.0.0.0:2000", "tcp:0.0.0.0:2000: only loopback addresses are accepted"},
      {"[::ffff:10.0.0.1]:2000", "tcp:[::ffff:10.0.0.1]:2000: only loopback addresses are accepted"},
      {"127.0.0.1", "tcp:127.0.0.1: not an address of the form 127.0.0.1:PORT"},
      {"127.0.0.1:", "tcp:127.0.0.1:: not an address of the form 127.0.0.1:PORT"},
      {"127.0.0.1:http", "tcp:127.0.0.1:http: not an address of the form 127.0.0.1:PORT"},
      {"127.0.0.1:70000", "tcp:127.0.0.1:70000: not an address of the form 127.0.0.1:PORT"},
      {"::1:2000", "tcp:::1:2000: not an address of the form 127.0.0.1:PORT"},
      {"bbs.example:2000",
       "tcp:bbs.example:2000: a name other than localhost is not looked up: give 127.0.0.1, [::1] or localhost"},
      {"localhost.example:2000", "tcp:localhost.example:2000: a name other than localhost is not looked up: give "
                                 "127.0.0.1, [::1] or localhost"},
      {gone, "tcp:" + gone + ": Connection refused"},
  };
  for (const Case& c : cases) {
    Error error;
    EXPECT_EQ(OpenLoopbackTcp(c.address, error), nullptr) << c.address;
    EXPECT_EQ(error.Message(), c.error);
    EXPECT_EQ(error.kind, c.address == gone ? ErrorKind::kSystem : ErrorKind::kBadValue) << c.address;
  }
}

}  // namespace
}  // namespace tapdek
