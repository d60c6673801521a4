#pragma once

#include <cstdint>
#include <string>

#include "platform/line_opener.h"

namespace tapdek {

/// A line named for the call, and the setting that named it ("--line" or
/// "TAPDEK_LINE"); an empty line names none.
struct NamedLine {
  std::string line;
  std::string setting;
};

/// What the drop file says of the caller's line.
struct DropFileLine {
  std::string file;  ///< the drop file's path, for messages
  int com_port = 0;  ///< the COM port it names; 0 a local caller
  bool door32 = false;
  int32_t comm_type = 0;  ///< DOOR32.SYS: 0 local, 1 a descriptor, 2 a telnet socket
  int32_t handle = 0;     ///< DOOR32.SYS: the descriptor of comm types 1 and 2
};

/// Why the call is on the line it is on.
enum class LineSource { kLocal, kNamed, kDoor32Handle, kComSetting };

/// Which line a call uses and why.
struct LineChoice {
  LineSource source = LineSource::kLocal;
  std::string line;   ///< the line's name; empty for a local caller
  int com_port = 0;   ///< what ComPort becomes
  std::string why;    ///< the setting or file that chose it, for messages
  std::string error;  ///< set when the drop file (DropFileLine::file) names no usable line
};

/// Decides the call's line, in this order: a named line (the caller is then
/// remote on it, whatever the drop file says, and DOOR32's handle is neither
/// used nor checked); DOOR32.SYS's comm type and handle; the COM port's
/// setting (TAPDEK_COMn). Opens nothing, so a setup check can ask it too.
LineChoice ChooseLine(const NamedLine& named, const DropFileLine& drop, LineOpener& lines);

/// "telnet-fd:5 (DOOR32.SYS handle in /bbs/node1/door32.sys)", "local".
std::string DescribeLine(const LineChoice& choice);

}  // namespace tapdek
