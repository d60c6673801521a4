// The telnet decoder on a caller's socket: any bytes a client (or anything
// that connects to the BBS's port) sends, in pieces, between the door's own
// sends, and a hang-up at the end.

#include <fcntl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include "fuzz/fuzz_check.h"
#include "platform/posix/telnet_line.h"

namespace {

constexpr char kIac = '\xff';

std::string Drain(int fd) {
  std::string out;
  char buf[4096];
  ssize_t n;
  while ((n = recv(fd, buf, sizeof buf, MSG_DONTWAIT)) > 0) out.append(buf, static_cast<size_t>(n));
  return out;
}

std::string Escaped(const std::string& data) {
  std::string out;
  for (char c : data) {
    out.push_back(c);
    if (c == kIac) out.push_back(kIac);
  }
  return out;
}

}  // namespace

// Input: pieces of a header byte (bit 7: the door sends the piece, else the
// caller does; bits 0-6: the length) and the bytes.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  int fds[2];
  FUZZ_CHECK(socketpair(AF_UNIX, SOCK_STREAM, 0, fds) == 0, "socketpair");
  const int door_fd = fds[0], caller_fd = fds[1];
  tapdek::Error error;
  std::unique_ptr<tapdek::Line> line = tapdek::OpenTelnetFd(door_fd, error);
  FUZZ_CHECK(line != nullptr, error.Message());
  line->Flush();
  Drain(caller_fd);  // the door's opening negotiation

  // While the caller has sent no command, both ways are plain data: IAC
  // doubled out, CR NUL and CR LF in arriving as CR.
  bool plain = true;
  bool after_cr = false;
  for (size_t i = 0; i < size;) {
    const bool door_sends = data[i] & 0x80;
    const size_t len = std::min<size_t>(data[i] & 0x7f, size - i - 1);
    const std::string piece(reinterpret_cast<const char*>(data) + i + 1, len);
    i += 1 + len;
    if (door_sends) {
      // A stream libtelnet cannot go on with (a bad compressed one) ends the
      // call; a plain one never does.
      const bool sent = line->Send(piece) && line->Flush();
      const std::string got = Drain(caller_fd);
      if (plain) {
        FUZZ_CHECK(sent, "a send to a caller still there");
        FUZZ_CHECK(got == Escaped(piece), "the door's bytes as sent");
      }
      continue;
    }
    FUZZ_CHECK(write(caller_fd, piece.data(), piece.size()) == static_cast<ssize_t>(piece.size()), "write");
    if (piece.find(kIac) != std::string::npos) plain = false;
    std::string received;
    while (line->ByteWaiting()) {
      const int b = line->ReadByte();
      FUZZ_CHECK(b >= 0 && b <= 255, std::to_string(b));
      received.push_back(static_cast<char>(b));
    }
    FUZZ_CHECK(line->ReadByte() == -1, "a byte after ByteWaiting said none");
    FUZZ_CHECK(received.size() <= piece.size(), "more bytes out than in");
    if (plain) {
      std::string expected;
      for (char c : piece) {
        if (!(after_cr && (c == '\0' || c == '\n'))) expected.push_back(c);
        after_cr = !(after_cr && (c == '\0' || c == '\n')) && c == '\r';
      }
      FUZZ_CHECK(received == expected, "the caller's bytes as sent");
    }
    Drain(caller_fd);  // answers to the caller's negotiation
  }

  close(caller_fd);
  line->Absorb();
  FUZZ_CHECK(!line->CarrierDetect(), "a hang-up went unseen");
  line.reset();
  FUZZ_CHECK(fcntl(door_fd, F_GETFD) == -1, "the caller's socket left open");
  return 0;
}
