#include "platform/posix/line_opener.h"

#include <algorithm>

#include "platform/posix/own_descriptors.h"
#include "platform/posix/serial_line.h"
#include "platform/posix/settings.h"
#include "platform/posix/stream_line.h"
#include "platform/posix/tcp_line.h"
#include "platform/posix/telnet_line.h"
#include "platform/pure/line_name.h"

namespace tapdek {
namespace {

constexpr int kMaxEnvPort = 9;

// The descriptor a line name names (fd:N, telnet-fd:N, telnet-answer-fd:N);
// -1 for any other.
int NamedDescriptor(const std::string& name) {
  const LineName line = ParseLineName(name);
  const bool descriptor = line.kind == LineName::Kind::kFd || line.kind == LineName::Kind::kTelnetFd ||
                          line.kind == LineName::Kind::kTelnetAnswerFd;
  return descriptor ? line.fd : -1;
}

// A descriptor NotHandedOver refused: not open (or one of the door's own),
// or the sysop's terminal.
ErrorKind KindNotHandedOver(int fd) { return OwnTerminalLike(fd).empty() ? ErrorKind::kNotOpen : ErrorKind::kBadValue; }

}  // namespace

std::string PosixLineOpener::LineForPort(int com_port) {
  if (com_port >= 1 && com_port <= kMaxEnvPort) {
    std::string line_name = Setting("TAPDEK_COM" + std::to_string(com_port));
    if (!line_name.empty()) return line_name;
  }
  return "/dev/ttyS" + std::to_string(com_port - 1);
}

std::unique_ptr<Line> PosixLineOpener::Open(const std::string& line_name, Error& error) {
  const LineName line = ParseLineName(line_name);
  switch (line.kind) {
    case LineName::Kind::kStdio:
      for (int fd : {0, 1}) {
        const std::string why = NotHandedOver(fd);
        if (why.empty()) continue;
        error = {KindNotHandedOver(fd), "COM line stdio",
                 "standard " + std::string(fd == 0 ? "input" : "output") + " is " + why};
        return nullptr;
      }
      return OpenStdioLine(error);
    case LineName::Kind::kBadFd:
      error = {ErrorKind::kBadValue, "COM line " + line_name, "not a descriptor number"};
      return nullptr;
    case LineName::Kind::kFd:
    case LineName::Kind::kTelnetFd:
    case LineName::Kind::kTelnetAnswerFd:
      if (const std::string why = NotHandedOver(line.fd); !why.empty()) {
        error = {KindNotHandedOver(line.fd), "COM line " + line_name,
                 "descriptor " + std::to_string(line.fd) + " is " + why};
        return nullptr;
      }
      if (line.kind == LineName::Kind::kFd) return OpenFdLine(line.fd, error);
      return OpenTelnetFd(
          line.fd, line.kind == LineName::Kind::kTelnetFd ? TelnetOpening::kOffer : TelnetOpening::kAnswerOnly, error);
    case LineName::Kind::kTcp: return OpenLoopbackTcp(line.rest, error);
    case LineName::Kind::kDevice: break;
  }
  if (const std::string own = OwnTerminalAt(line_name); !own.empty()) {
    error = {ErrorKind::kBadValue, "COM line " + line_name,
             "the same terminal as " + own + ": the caller would get the sysop's screen"};
    return nullptr;
  }
  return OpenSerialLine(line_name, error);
}

int HighestNamedDescriptor(const std::string& named_line) {
  int highest = NamedDescriptor(named_line);
  for (int n = 1; n <= kMaxEnvPort; ++n)
    highest = std::max(highest, NamedDescriptor(Setting("TAPDEK_COM" + std::to_string(n))));
  return highest;
}

bool AnyLineIsStdio(const std::string& named_line) {
  if (!named_line.empty()) return NamesStdio(named_line);
  for (int n = 1; n <= kMaxEnvPort; ++n)
    if (NamesStdio(Setting("TAPDEK_COM" + std::to_string(n)))) return true;
  return false;
}

}  // namespace tapdek
