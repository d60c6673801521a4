#include "kit/connection/startup.h"

#include <cmath>
#include <string>
#include <string_view>

#include "kit/connection/drop_files.h"
#include "kit/connection/node_config.h"
#include "kit/connection/port_and_exit.h"
#include "kit/connection/port_and_exit_internal.h"
#include "kit/connection/startup_internal.h"
#include "kit/connection/text_reader.h"
#include "kit/door_end.h"
#include "kit/supervision/status_line.h"
#include "kit/termio/output.h"

namespace tapdek {
namespace {

int NodeFromTail(std::string_view tail) {
  const size_t first = tail.find_first_not_of(' ');
  if (first == std::string_view::npos) return 0;
  const std::string head = UpperCase(tail.substr(first, 2));
  return static_cast<int>(TextValue(head));
}

// Start-up failures: shown on the sysop's screen only, then a pause the
// sysop may cut short with a key, then the end.
[[noreturn]] void StartupFailure(DoorContext& ctx, bool bell, const std::string& message) {
  if (bell) LocalBell(ctx);
  LocalWrite(ctx, message);
  LocalPause(ctx, TicksToMs(55));
  DoorExit(ctx, 0);
}

bool StartsWith(std::string_view text, std::string_view prefix) { return text.substr(0, prefix.size()) == prefix; }

void ReadCallerOnNode(DoorContext& ctx, const std::string& node_file) {
  DoorState& s = ctx.s;
  if (s.NodeNumber < 0)
    StartupFailure(ctx, true, "Node " + std::to_string(s.NodeNumber) + " is not a valid node number.");
  if (FileExists(ctx, node_file) == 0) StartupFailure(ctx, true, "Could not find your .CNF file.");

  std::string contents, error;
  if (!ctx.files.ReadFile(node_file, contents, error)) throw FatalError(node_file, error);
  NodeConfig record;
  if (!FindNodeRecord(contents, s.NodeNumber, record))
    StartupFailure(ctx, true, "Node " + std::to_string(s.NodeNumber) + " has no record in your .CNF file.");

  const std::string dir = TrimUpper(record.DropFileDir);
  s.DropFileName = TrimUpper(record.DropFileName);
  s.ComIrq = record.ComIrq;
  s.UseFossil = record.UseFossil;
  s.PortSpeed = record.PortSpeed;
  s.FlowControl = s.PortSpeed > 2400 ? 3 : s.PortSpeed == 2400 ? 2 : 1;

  const std::string_view name = s.DropFileName;
  if (StartsWith(name, "DOOR32")) {
    ReadDoor32(ctx, dir);
  } else if (StartsWith(name, "DOOR")) {
    ReadDoorSys(ctx, dir);
  } else if (StartsWith(name, "DORI")) {
    ReadDorinfo(ctx, dir);
  } else if (StartsWith(name, "TRIB")) {
    ReadTribbs(ctx, dir);
  } else {
    StartupFailure(ctx, false, "Could not find your " + s.DropFileName + " file.");
  }

  // BBS packages that run doors on stdio (or hand over another line) say so
  // in a setting; the caller is then remote on that line whatever the drop
  // file names as its port.
  const std::string forced = ctx.lines.ForcedLine();
  if (!forced.empty()) {
    ctx.comm.driver().SetLineOverride(forced);
    if (s.ComPort == 0) s.ComPort = 1;
  }
}

void SetLocalMode(DoorState& s) {
  s.ComPort = 0;
  s.DataBits = 8;
  s.Parity = 0;
  s.StopBits = 1;
  s.UserName = s.SysopName;
  s.AnsiOn = 1;
  s.SecurityLevel = 1000;
  s.TimeAllowed = 90;
}

}  // namespace

void DoorInit(DoorContext& ctx, const std::string& node_file) {
  DoorState& s = ctx.s;
  BreakGuard(ctx, 1);
  s.NodeNumber = static_cast<int16_t>(NodeFromTail(ctx.command_tail));
  LocalLocate(ctx, 1, 1);
  if (s.NodeNumber != 0) {
    ReadCallerOnNode(ctx, node_file);
  } else {
    SetLocalMode(s);
  }
  DoorOpenPort(ctx);
  s.CrLf = "\r\n";
  DoorPrint(ctx, "\x1b[=3h\x1b[0m", 0);
  s.StartSeconds = static_cast<int32_t>(std::floor(ctx.clock.SecondsSinceMidnight() + 0.5));
  DoorClearScreen(ctx);
  DoorStatusLine(ctx, kStatusUser);
}

int FileExists(DoorContext& ctx, const std::string& path) { return ctx.files.FileExists(path) ? -1 : 0; }

void BreakGuard(DoorContext&, int) {
  // Raw mode keeps Ctrl-C and Ctrl-Break ordinary keys for as long as the
  // door runs, and no handler is installed that could outlive it: there is
  // no vector to record or patch.
}

}  // namespace tapdek
