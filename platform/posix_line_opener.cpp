#include "platform/posix_line_opener.h"

#include <algorithm>
#include <string_view>

#include "platform/own_descriptors.h"
#include "platform/serial_line.h"
#include "platform/settings.h"
#include "platform/stream_line.h"
#include "platform/tcp_line.h"
#include "platform/telnet_line.h"
#include "platform/text_fields.h"

namespace tapdek {
namespace {

constexpr int kMaxEnvPort = 9;

// A descriptor number: plain decimal digits, no sign, no blanks.
bool ParseFd(std::string_view text, int& fd) { return ParseDigits(text, 9, fd); }

}  // namespace

std::string PosixLineOpener::LineForPort(int com_port) {
  if (com_port >= 1 && com_port <= kMaxEnvPort) {
    std::string line_name = Setting("TAPDEK_COM" + std::to_string(com_port));
    if (!line_name.empty()) return line_name;
  }
  return "/dev/ttyS" + std::to_string(com_port - 1);
}

std::unique_ptr<Line> PosixLineOpener::Open(const std::string& line_name, std::string& error) {
  const std::string_view view(line_name);
  if (line_name == "stdio") {
    for (int fd : {0, 1}) {
      const std::string why = NotHandedOver(fd);
      if (why.empty()) continue;
      error = "COM line stdio: standard " + std::string(fd == 0 ? "input" : "output") + " is " + why;
      return nullptr;
    }
    return OpenStdioLine(error);
  }
  for (std::string_view prefix : {std::string_view("fd:"), std::string_view("telnet-fd:"),
                                  std::string_view("telnet-answer-fd:")}) {
    if (!view.starts_with(prefix)) continue;
    int fd = -1;
    if (!ParseFd(view.substr(prefix.size()), fd)) {
      error = "COM line " + line_name + ": not a descriptor number";
      return nullptr;
    }
    if (const std::string why = NotHandedOver(fd); !why.empty()) {
      error = "COM line " + line_name + ": descriptor " + std::to_string(fd) + " is " + why;
      return nullptr;
    }
    if (prefix == "fd:") return OpenFdLine(fd, error);
    return OpenTelnetFd(fd, prefix == "telnet-fd:" ? TelnetOpening::kOffer : TelnetOpening::kAnswerOnly, error);
  }
  if (view.starts_with("tcp:")) return OpenLoopbackTcp(line_name.substr(4), error);
  if (const std::string own = OwnTerminalAt(line_name); !own.empty()) {
    error = "COM line " + line_name + ": the same terminal as " + own + ": the caller would get the sysop's screen";
    return nullptr;
  }
  return OpenSerialLine(line_name, error);
}

namespace {

// Standard input or output by any of its names: the caller's terminal then
// is the door's own.
bool NamesStdio(const std::string& line) {
  return line == "stdio" || line == "fd:0" || line == "fd:1" || line == "telnet-fd:0" || line == "telnet-fd:1" ||
         line == "telnet-answer-fd:0" || line == "telnet-answer-fd:1";
}

int NamedDescriptor(std::string_view line) {
  for (std::string_view prefix :
       {std::string_view("fd:"), std::string_view("telnet-fd:"), std::string_view("telnet-answer-fd:")}) {
    int fd = -1;
    if (line.starts_with(prefix) && ParseFd(line.substr(prefix.size()), fd)) return fd;
  }
  return -1;
}

}  // namespace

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
