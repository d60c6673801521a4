#include "kit/connection/line_choice.h"

namespace tapdek {

LineChoice ChooseLine(const NamedLine& named, const DropFileLine& drop, LineOpener& lines) {
  LineChoice choice;
  if (!named.line.empty()) {
    choice.source = LineSource::kNamed;
    choice.line = named.line;
    choice.com_port = drop.com_port != 0 ? drop.com_port : 1;
    choice.why = named.setting;
    return choice;
  }
  if (drop.door32) {
    if (drop.comm_type < 0 || drop.comm_type > 2) {
      choice.error = "unknown comm type " + std::to_string(drop.comm_type);
      return choice;
    }
    if (drop.comm_type == 0) return choice;
    if (drop.handle < 0) {
      choice.error = "comm handle " + std::to_string(drop.handle) + " is not an open descriptor";
      return choice;
    }
    choice.source = LineSource::kDoor32Handle;
    // A BBS that writes comm type 2 speaks telnet with the caller already:
    // the door answers what is asked and opens nothing itself.
    choice.line = (drop.comm_type == 1 ? "fd:" : "telnet-answer-fd:") + std::to_string(drop.handle);
    choice.com_port = 1;
    choice.why = "DOOR32.SYS handle in " + drop.file;
    return choice;
  }
  if (drop.com_port == 0) return choice;
  choice.source = LineSource::kComSetting;
  choice.line = lines.LineForPort(drop.com_port);
  choice.com_port = drop.com_port;
  const std::string port = std::to_string(drop.com_port);
  choice.why = "COM" + port + " in " + drop.file + ", by TAPDEK_COM" + port;
  return choice;
}

std::string DescribeLine(const LineChoice& choice) {
  if (choice.line.empty()) return "local";
  return choice.line + " (" + choice.why + ")";
}

}  // namespace tapdek
