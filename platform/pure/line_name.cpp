#include "platform/pure/line_name.h"

#include <string_view>

#include "platform/pure/text_fields.h"

namespace tapdek {

LineName ParseLineName(const std::string& name) {
  const std::string_view view(name);
  if (name == "stdio") return {LineName::Kind::kStdio, -1, ""};
  for (const auto& [prefix, kind] : {std::pair{std::string_view("fd:"), LineName::Kind::kFd},
                                     std::pair{std::string_view("telnet-fd:"), LineName::Kind::kTelnetFd},
                                     std::pair{std::string_view("telnet-answer-fd:"), LineName::Kind::kTelnetAnswerFd}}) {
    if (!view.starts_with(prefix)) continue;
    int fd = -1;
    if (!ParseDigits(view.substr(prefix.size()), 9, fd)) return {LineName::Kind::kBadFd, -1, ""};
    return {kind, fd, ""};
  }
  if (view.starts_with("tcp:")) return {LineName::Kind::kTcp, -1, name.substr(4)};
  return {LineName::Kind::kDevice, -1, name};
}

bool NamesStdio(const std::string& name) {
  const LineName line = ParseLineName(name);
  const bool descriptor = line.kind == LineName::Kind::kFd || line.kind == LineName::Kind::kTelnetFd ||
                          line.kind == LineName::Kind::kTelnetAnswerFd;
  return line.kind == LineName::Kind::kStdio || (descriptor && (line.fd == 0 || line.fd == 1));
}

}  // namespace tapdek
