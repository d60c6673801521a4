#include "platform/tcp_line.h"

namespace tapdek {

std::unique_ptr<Line> OpenLoopbackTcp(const std::string& address, std::string& error) {
  error = "tcp:" + address + ": connections are not supported yet";
  return nullptr;
}

}  // namespace tapdek
