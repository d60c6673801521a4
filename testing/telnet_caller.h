#pragma once

#include <string>
#include <string_view>

namespace tapdek::e2e {

/// A caller's telnet client, as a terminal program plays it: it takes the
/// door's offers (binary, echo, suppress go-ahead), refuses the rest, keeps
/// the caller's data apart from the protocol and doubles byte 255 it sends.
/// Made with `telnet` false it is a plain terminal on a raw line (a socket or
/// a pseudo-terminal's master), bytes as they are.
class TelnetCaller {
 public:
  /// Takes over a connected descriptor (closed by the destructor).
  explicit TelnetCaller(int fd, bool telnet = true) : fd_(fd), telnet_(telnet) {}
  /// Connects to 127.0.0.1:port; fd() is -1 when that failed.
  static TelnetCaller Connect(int port);
  TelnetCaller(TelnetCaller&& other) noexcept;
  TelnetCaller& operator=(TelnetCaller&&) = delete;
  ~TelnetCaller();

  int fd() const { return fd_; }

  /// Sends caller data (IAC doubled on telnet) or raw protocol bytes.
  bool Send(std::string_view data);
  bool SendRaw(std::string_view bytes);

  /// Reads until `text` is in the data received so far (true) or the door
  /// closes the connection or `timeout_ms` passes (false).
  bool WaitFor(std::string_view text, int timeout_ms);
  /// Reads until the door closes the connection; false on timeout.
  bool WaitClosed(int timeout_ms);

  /// The door's data, protocol taken out.
  const std::string& data() const { return data_; }
  /// Every option the door asked for, as "WILL 0", "DO 3", ... in order.
  const std::string& negotiation() const { return negotiation_; }
  bool closed() const { return closed_; }

 private:
  // One read within timeout_ms; false when nothing more will come.
  bool ReadSome(int timeout_ms);
  void Decode(unsigned char byte);

  int fd_ = -1;
  bool telnet_ = true;
  std::string data_;
  std::string negotiation_;
  bool closed_ = false;
  int state_ = 0;  // 0 data, 1 after IAC, 2 after WILL/WONT/DO/DONT, 3 in SB, 4 IAC in SB
  unsigned char verb_ = 0;
};

}  // namespace tapdek::e2e
