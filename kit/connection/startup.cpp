#include "kit/connection/startup.h"

#include <cmath>
#include <string>
#include <string_view>
#include <utility>

#include "kit/call_log.h"
#include "kit/connection/drop_files.h"
#include "kit/connection/line_choice.h"
#include "kit/connection/node_config.h"
#include "kit/connection/port_and_exit.h"
#include "kit/connection/port_and_exit_internal.h"
#include "kit/connection/startup_internal.h"
#include "kit/connection/text_reader.h"
#include "kit/door_end.h"
#include "kit/supervision/status_line.h"
#include "kit/termio/output.h"
#include "kit/supervision/status_line_internal.h"
#include "kit/termio/output_internal.h"
#include "platform/pure/text_fields.h"

namespace tapdek {
namespace {


// Start-up failures: shown on the sysop's screen only, then a pause the
// sysop may cut short with a key, then the end; `failure` (naming the file
// or setting) goes to standard error, and the exit code is 2.
[[noreturn]] void StartupFailure(DoorContext& ctx, bool bell, const std::string& message, Error failure) {
  ctx.call.failure = std::move(failure);
  if (bell) LocalBell(ctx);
  LocalWrite(ctx, message);
  LocalPause(ctx, TicksToMs(55));
  DoorExit(ctx, 0);
}

bool IsControlByte(char c) { return static_cast<unsigned char>(c) < 0x20 || c == 0x7F; }

bool HasControlByte(const std::string& text) {
  for (const char c : text)
    if (IsControlByte(c)) return true;
  return false;
}

// A drop-file name in the DOS-era text the sysop's screen shows: each control
// byte as '?', so none moves the cursor or cuts the line.
std::string WithoutControls(std::string text) {
  for (char& c : text)
    if (IsControlByte(c)) c = '?';
  return text;
}

// A text of a file in a message: quoted, each control byte (C0, DEL, C1)
// as \xNN, so that none cuts the message short or reaches the sysop's
// terminal.
std::string Visible(const std::string& text) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string out = "\"";
  for (const char c : text) {
    const auto b = static_cast<unsigned char>(c);
    if (b < 0x20 || (b >= 0x7F && b <= 0x9F)) {  // C1 too: an 8-bit terminal takes 0x9B for a CSI
      out += "\\x";
      out += kHex[b >> 4];
      out += kHex[b & 15];
    } else {
      out += c;
    }
  }
  return out + "\"";
}

std::string Plural(size_t n, const char* word) { return std::to_string(n) + " " + word + (n == 1 ? "" : "s"); }

NodeConfig ReadNodeRecord(DoorContext& ctx, const std::string& node_file) {
  const int node = ctx.s.NodeNumber;
  const std::string number = std::to_string(node);
  if (node < 0) {
    StartupFailure(ctx, true, "Node " + number + " is not a valid node number.",
                   {ErrorKind::kBadValue, "", "node " + number + " on the command line is not a valid node number"});
  }
  const std::string config = ctx.call.config_shown.empty() ? "the configuration file" : ctx.call.config_shown;
  if (node_file.empty()) {
    StartupFailure(ctx, true, "Could not find your .CNF file.",
                   {ErrorKind::kBadValue, config, "names no node file (its third line is blank)"});
  }
  if (HasControlByte(node_file)) {
    StartupFailure(ctx, true, "Could not find your .CNF file.",
                   {ErrorKind::kBadValue, config,
                    "the node file's name, " + Visible(node_file) + ", holds a control byte"});
  }
  // Read first: a file that is there costs no look of its own.
  std::string contents;
  Error error;
  if (!ctx.files.ReadFile(node_file, contents, error)) {
    // Missing is the sysop's usual slip; anything else (a folder, a FIFO, a
    // device, no permission) is said as what it is.
    const bool missing = error.kind == ErrorKind::kNotFound || error.kind == ErrorKind::kFolderNotFound;
    if (missing && !FileExists(ctx, node_file)) StartupFailure(ctx, true, "Could not find your .CNF file.", error);
    throw FatalError(node_file, error);
  }
  NodeConfig record;
  if (!FindNodeRecord(contents, node, record)) {
    const size_t records = contents.size() / node_record::kSize;
    StartupFailure(ctx, true, "Node " + number + " has no record in your .CNF file.",
                   {ErrorKind::kTooShort, node_file,
                    "no record for node " + number + " (the file holds " + Plural(records, "whole record") +
                        " of " + std::to_string(node_record::kSize) + " bytes)"});
  }
  return record;
}

// Reads the drop file the record names; what it says of the line.
DropFileLine ReadDropFile(DoorContext& ctx, const std::string& node_file, const std::string& dir) {
  DoorState& s = ctx.s;
  const DropReader reader = DropReaderFor(s.DropFileName);
  if (reader == DropReader::kNone) {
    const std::string readable = std::string("is not one the door reads (") + kDropFileNamesRead + ")";
    const std::string shown = WithoutControls(s.DropFileName);
    if (!ctx.call.drop_file_named.empty()) {
      StartupFailure(ctx, false, "Could not find your " + shown + " file.",
                     {ErrorKind::kBadValue,
                      ctx.call.drop_file_setting + "=" +
                          (HasControlByte(ctx.call.drop_file_named) ? Visible(ctx.call.drop_file_named)
                                                                     : ctx.call.drop_file_named),
                      "the file's name " + readable});
    }
    const std::string node = std::to_string(s.NodeNumber);
    StartupFailure(ctx, false, "Could not find your " + shown + " file.",
                   {ErrorKind::kBadValue, node_file,
                    "the drop-file name of node " + node +
                        (ctx.call.drop_name.empty() ? " is blank" : ", " + Visible(ctx.call.drop_name) + ", " + readable)});
  }
  return ReadDropFileWith(reader, ctx, dir);
}

// Without a configuration file the drop file's own names are the call's;
// a format that does not carry both needs the file.
void TakeNamesFromDropFile(DoorContext& ctx) {
  if (ctx.call.names_from_drop.empty()) return;
  const Caller& caller = ctx.caller;
  const bool bbs = caller.bbs_name.known(), sysop = caller.sysop_name.known();
  if (!bbs || !sysop) {
    const std::string missing = !bbs && !sysop ? "the BBS's and the sysop's names"
                                : !bbs         ? "the BBS's name"
                                               : "the sysop's name";
    throw FatalError(ErrorKind::kNotFound, ctx.call.names_from_drop,
                     "File not found, and " + ctx.call.drop_dir + "/" + ctx.call.drop_name + " does not carry " +
                         missing + "; write it with the BBS's name on line 1 and the sysop's on line 2");
  }
  ctx.s.BbsName = caller.bbs_name.value;
  ctx.s.SysopName = caller.sysop_name.value;
}

void ReadCallerOnNode(DoorContext& ctx, const std::string& node_file) {
  DoorState& s = ctx.s;
  const bool named = !ctx.call.drop_file_named.empty();
  const NodeConfig record =
      named ? RecordForDropFile(ctx.call.drop_file_named) : ReadNodeRecord(ctx, node_file);
  s.DropFileName = record.DropFileName;
  s.ComIrq = record.ComIrq;
  s.UseFossil = record.UseFossil;
  s.PortSpeed = record.PortSpeed;
  s.FlowControl = s.PortSpeed > 2400 ? 3 : s.PortSpeed == 2400 ? 2 : 1;
  // Decided with the upper-cased name, opened and named as written: Linux
  // BBS packages write door32.sys in /home/bbs/node1.
  ctx.call.drop_dir = record.dir_as_written;
  ctx.call.drop_name = record.name_as_written;
  const std::pair<const char*, const std::string*> fields[] = {{"folder", &record.dir_as_written},
                                                                {"name", &record.name_as_written}};
  for (const auto& [field, text] : fields) {
    if (HasControlByte(*text)) {
      StartupFailure(ctx, false, "Could not find your " + WithoutControls(s.DropFileName) + " file.",
                     {ErrorKind::kBadValue, node_file,
                      std::string("the drop-file ") + field + " of node " + std::to_string(s.NodeNumber) + ", " +
                          Visible(*text) + ", holds a control byte"});
    }
  }

  const DropFileLine drop = ReadDropFile(ctx, node_file, record.dir_as_written);
  TakeNamesFromDropFile(ctx);
  LineChoice choice = ChooseLine(ctx.call.named_line, drop, ctx.lines);
  if (!choice.error.empty()) throw FatalError(ErrorKind::kBadValue, drop.file, choice.error);
  s.ComPort = static_cast<int16_t>(choice.com_port);
  ctx.comm.driver().UseLine(choice.line);
  ctx.call.line = std::move(choice);
  ctx.call.line_chosen = true;
}

void SetLocalMode(DoorContext& ctx) {
  DoorState& s = ctx.s;
  s.ComPort = 0;
  s.DataBits = 8;
  s.Parity = 0;
  s.StopBits = 1;
  s.UserName = s.SysopName;
  s.AnsiOn = 1;
  s.SecurityLevel = 1000;
  s.TimeAllowed = 90;
  Caller& c = ctx.caller;
  if (const std::string sysop = TrimBlanks(s.SysopName); !sysop.empty()) c.name.Set(sysop, kLocalMode);
  c.security_level.Set(s.SecurityLevel, kLocalMode);
  c.minutes_left.Set(s.TimeAllowed, kLocalMode);
  c.emulation.Set(Emulation::kAnsi, kLocalMode);
  c.node.Set(0, kLocalMode);
  c.line.Set(CallerLine{}, kLocalMode);
}

}  // namespace

int NodeNumberFromTail(std::string_view tail) {
  const size_t first = tail.find_first_not_of(' ');
  if (first == std::string_view::npos) return 0;
  const std::string head = UpperCase(tail.substr(first, 2));
  return static_cast<int>(TextValue(head));
}

void DoorInit(DoorContext& ctx, const std::string& node_file) {
  DoorState& s = ctx.s;
  BreakGuard(ctx, 1);
  s.NodeNumber = static_cast<int16_t>(NodeNumberFromTail(ctx.command_tail));
  LocalLocate(ctx, 1, 1);
  if (s.NodeNumber != 0) {
    ReadCallerOnNode(ctx, node_file);
  } else {
    SetLocalMode(ctx);
    ctx.call.line_chosen = true;
  }
  DoorOpenPort(ctx);
  if (ctx.call.log != nullptr && !ctx.call.failure) ctx.call.log->Started(s, ctx.call);
  s.CrLf = "\r\n";
  DoorPrint(ctx, "\x1b[=3h\x1b[0m", 0);
  s.StartSeconds = static_cast<int32_t>(std::floor(ctx.clock.SecondsSinceMidnight() + 0.5));
  DoorClearScreen(ctx);
  DoorStatusLine(ctx, StatusView::kUser);
}


bool FileExists(DoorContext& ctx, const std::string& path) { return ctx.files.FileExists(path); }

void BreakGuard(DoorContext&, int) {
  // Raw mode keeps Ctrl-C and Ctrl-Break ordinary keys for as long as the
  // door runs, and no handler is installed that could outlive it: there is
  // no vector to record or patch.
}

}  // namespace tapdek
