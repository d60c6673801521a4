#include "platform/telnet_line.h"

namespace tapdek {

std::unique_ptr<Line> OpenTelnetFd(int fd, std::string& error) {
  error = "telnet line fd:" + std::to_string(fd) + ": telnet is not supported yet";
  return nullptr;
}

}  // namespace tapdek
