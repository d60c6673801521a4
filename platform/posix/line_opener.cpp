#include "platform/posix/line_opener.h"

#include "platform/pure/line_name.h"
#include "platform/posix/serial_line.h"
#include "platform/posix/settings.h"
#include "platform/posix/stream_line.h"
#include "platform/posix/tcp_line.h"
#include "platform/posix/telnet_line.h"

namespace tapdek {
namespace {

constexpr int kMaxEnvPort = 9;

}  // namespace

std::string PosixLineOpener::LineForPort(int com_port) {
  if (com_port >= 1 && com_port <= kMaxEnvPort) {
    std::string line_name = Setting("TAPDEK_COM" + std::to_string(com_port));
    if (!line_name.empty()) return line_name;
  }
  return "/dev/ttyS" + std::to_string(com_port - 1);
}

std::unique_ptr<Line> PosixLineOpener::Open(const std::string& line_name, std::string& error) {
  const LineName line = ParseLineName(line_name);
  switch (line.kind) {
    case LineName::Kind::kStdio: return OpenStdioLine(error);
    case LineName::Kind::kFd: return OpenFdLine(line.fd, error);
    case LineName::Kind::kTelnetFd: return OpenTelnetFd(line.fd, TelnetOpening::kOffer, error);
    case LineName::Kind::kTelnetAnswerFd: return OpenTelnetFd(line.fd, TelnetOpening::kAnswerOnly, error);
    case LineName::Kind::kBadFd: error = "COM line " + line_name + ": not a descriptor number"; return nullptr;
    case LineName::Kind::kTcp: return OpenLoopbackTcp(line.rest, error);
    case LineName::Kind::kDevice: break;
  }
  return OpenSerialLine(line_name, error);
}

bool AnyLineIsStdio(const std::string& named_line) {
  if (!named_line.empty()) return NamesStdio(named_line);
  for (int n = 1; n <= kMaxEnvPort; ++n)
    if (NamesStdio(Setting("TAPDEK_COM" + std::to_string(n)))) return true;
  return false;
}

}  // namespace tapdek
