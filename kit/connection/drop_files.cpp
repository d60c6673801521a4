#include "kit/connection/drop_files.h"

#include <algorithm>
#include <limits>
#include <string>
#include <utility>

#include "kit/connection/caller_from_drop.h"
#include "kit/connection/drop_lines.h"
#include "kit/connection/text_reader.h"
#include "kit/door_end.h"
#include "platform/pure/text_fields.h"

namespace tapdek {

namespace {

constexpr int32_t kLevelCap = 32000;

std::string DropPath(DoorContext& ctx, const std::string& dir) {
  return dir + "/" + (ctx.call.drop_name.empty() ? ctx.s.DropFileName : ctx.call.drop_name);
}

// The file's bytes; the caller of this wipes them.
std::string ReadDropBytes(DoorContext& ctx, const std::string& path) {
  std::string bytes;
  Error error;
  if (!ctx.files.ReadFile(path, bytes, error)) {
    WipeBytes(bytes);
    throw FatalError(path, error);
  }
  return bytes;
}

TextReader OpenDropFile(DoorContext& ctx, const std::string& dir, std::string& path) {
  path = DropPath(ctx, dir);
  return TextReader(ReadDropBytes(ctx, path), path);
}

int32_t NowSeconds(DoorContext& ctx) { return static_cast<int32_t>(ctx.clock.SecondsSinceMidnight()); }

int16_t ToInt16(int32_t v) {
  return static_cast<int16_t>(std::clamp<int32_t>(v, std::numeric_limits<int16_t>::min(),
                                                  std::numeric_limits<int16_t>::max()));
}

// The 16-bit field cannot hold what a 32-bit level can; below the cap only a
// level under -32768 would not fit, and it is held at the bottom instead.
int16_t CapLevel(int32_t level) { return ToInt16(std::min(level, kLevelCap)); }

// Data bits from a one-character text; 8 and 7 also fix parity and stop bits.
void DataBitsRule(DoorState& s, std::string_view d) {
  s.DataBits = ToInt16(TextValue(d));
  if (d == "8") {
    s.Parity = 0;
    s.StopBits = 1;
  } else if (d == "7") {
    s.Parity = 1;
    s.StopBits = 2;
  }
}

// The character at `index`, or nothing when the text is too short.
std::string CharAt(const std::string& text, size_t index) {
  if (index >= text.size()) return {};
  return text.substr(index, 1);
}

void SkipFields(DoorState& s, TextReader& in, int count) {
  for (int i = 0; i < count; ++i) s.InputUpper = in.Field();
}

// The fields before a password, then the password, read past and kept
// nowhere (what InputUpper ends with is a later field's all the same).
void SkipToAfterPassword(DoorState& s, TextReader& in, int before) {
  SkipFields(s, in, before);
  in.SkipField();
}

// A file the record readers read: its bytes, zeroed when it goes.
struct WipedBytes {
  std::string bytes;
  ~WipedBytes() { WipeBytes(bytes); }
};

// The record's facts in DoorState's fields, for the formats read through it.
void StateFromCaller(DoorState& s, const Caller& c, bool remote_without_port) {
  s.UserName = c.name.known() ? c.name.value : c.alias.value;
  s.SecurityLevel = CapLevel(c.security_level.value);
  s.TimeAllowed = ToInt16(c.minutes_left.value);
  s.AnsiOn = c.emulation.known() && c.emulation.value != Emulation::kAscii ? 1 : 0;
  const CallerLine& line = c.line.value;
  const bool remote = line.kind != LineKind::kLocal;
  s.ComPort = remote ? ToInt16(line.port != 0 ? line.port : remote_without_port ? 1 : 0) : 0;
  s.BaudRate = line.baud;
  s.DataBits = 8;
  s.Parity = 0;
  s.StopBits = 1;
}

std::string Count(size_t n, const char* unit) { return std::to_string(n) + " " + unit + (n == 1 ? "" : "s"); }

// A text file needs `lines` lines for the facts DoorState takes; `what` is
// the last of them.
void NeedLines(const std::string& bytes, const std::string& path, size_t lines, const char* what) {
  const size_t has = DropLines(bytes).count();
  if (has < lines) {
    throw FatalError(ErrorKind::kTooShort, path,
                     "has " + Count(has, "line") + "; line " + std::to_string(lines) + " (" + what + ") is missing");
  }
}

// A binary file needs `size` bytes.
void NeedBytes(const std::string& bytes, const std::string& path, size_t size, const char* what) {
  if (bytes.size() < size) {
    throw FatalError(ErrorKind::kTooShort, path,
                     "has " + Count(bytes.size(), "byte") + "; " + what + " needs " + std::to_string(size));
  }
}

// Reads the file the record's way: checked by `need`, read by `reader`.
template <typename Need>
void ReadThroughCaller(DoorContext& ctx, const std::string& dir, DropReader reader, Need need,
                       bool remote_without_port = false) {
  const std::string path = DropPath(ctx, dir);
  WipedBytes file{ReadDropBytes(ctx, path)};
  need(file.bytes, path);
  ctx.caller = CallerFromDropFile(reader, file.bytes, path, NowSeconds(ctx));
  StateFromCaller(ctx.s, ctx.caller, remote_without_port);
}

}  // namespace

void ReadDoorSys(DoorContext& ctx, const std::string& dir) {
  std::string path;
  TextReader in = OpenDropFile(ctx, dir, path);
  DoorState& s = ctx.s;
  s.ComPort = ToInt16(TextValue(CharAt(in.Field(), 3)));
  s.BaudRate = in.Number32();
  DataBitsRule(s, CharAt(in.Field(), 0));
  SkipFields(s, in, 6);
  s.UserName = in.Field();
  s.InputUpper = in.WholeLine();
  SkipToAfterPassword(s, in, 2);
  s.SecurityLevel = CapLevel(in.Number32());
  SkipFields(s, in, 3);
  s.TimeAllowed = in.Number16();
  s.AnsiOn = in.Field() == "GR" ? 1 : 0;
  ctx.caller = CallerFromDoorSys(in.bytes(), path);
}

void ReadDorinfo(DoorContext& ctx, const std::string& dir) {
  std::string path;
  TextReader in = OpenDropFile(ctx, dir, path);
  DoorState& s = ctx.s;
  SkipFields(s, in, 3);
  s.ComPort = ToInt16(TextValue(CharAt(in.Field(), 3)));
  // "2400 BAUD,N,8,1": the speed is all but the last 11 characters and the
  // data bits the first of the last three. A shorter line has no speed, and
  // under three characters no data-bits character either.
  const std::string speed = in.WholeLine();
  s.BaudRate =
      speed.size() >= 11 ? TextValue(std::string_view(speed).substr(0, speed.size() - 11)) : 0;
  DataBitsRule(s, speed.size() >= 3 ? CharAt(speed, speed.size() - 3) : std::string());
  SkipFields(s, in, 1);
  const std::string first = in.Field();
  const std::string last = in.Field();
  s.UserName = first + " " + last;
  s.InputUpper = in.WholeLine();
  s.AnsiOn = in.Field() == "1" ? 1 : 0;
  s.SecurityLevel = CapLevel(in.Number32());
  s.TimeAllowed = in.Number16();
  ctx.caller = CallerFromDorinfo(in.bytes(), path);
}

void ReadTribbs(DoorContext& ctx, const std::string& dir) {
  std::string path;
  TextReader in = OpenDropFile(ctx, dir, path);
  DoorState& s = ctx.s;
  SkipFields(s, in, 1);
  s.UserName = in.Field();
  SkipToAfterPassword(s, in, 0);
  s.SecurityLevel = CapLevel(in.Number32());
  SkipFields(s, in, 1);
  s.AnsiOn = in.Field() == "Y" ? 1 : 0;
  s.TimeAllowed = in.Number16();
  SkipFields(s, in, 1);
  s.InputUpper = in.WholeLine();
  SkipFields(s, in, 2);
  s.ComPort = ToInt16(TextValue(CharAt(in.Field(), 0)));
  s.BaudRate = in.Number32();
  if (s.BaudRate < 1) s.ComPort = 0;
  SkipFields(s, in, 2);
  s.DataBits = 8;
  s.Parity = 0;
  s.StopBits = 1;
  ctx.caller = CallerFromTribbs(in.bytes(), path);
}

DropReader DropReaderFor(std::string_view name) {
  if (name.starts_with("DOOR32")) return DropReader::kDoor32;
  if (name.starts_with("DOOR")) return DropReader::kDoorSys;
  if (name.starts_with("DORI")) return DropReader::kDorinfo;
  if (name.starts_with("TRIB")) return DropReader::kTribbs;
  if (name.starts_with("CHAIN")) return DropReader::kChain;
  if (name.starts_with("CALLINFO")) return DropReader::kCallinfo;
  if (name.starts_with("SFDOORS")) return DropReader::kSfdoors;
  if (name.starts_with("PCBOARD")) return DropReader::kPcboard;
  if (name.starts_with("EXITINFO")) return DropReader::kExitinfo;
  return DropReader::kNone;
}

const char* DropReaderName(DropReader reader) {
  switch (reader) {
    case DropReader::kDoor32: return "DOOR32.SYS";
    case DropReader::kDoorSys: return "DOOR.SYS";
    case DropReader::kDorinfo: return "DORINFO";
    case DropReader::kTribbs: return "TRIBBS.SYS";
    case DropReader::kChain: return "CHAIN.TXT";
    case DropReader::kCallinfo: return "CALLINFO.BBS";
    case DropReader::kSfdoors: return "SFDOORS.DAT";
    case DropReader::kPcboard: return "PCBOARD.SYS";
    case DropReader::kExitinfo: return "EXITINFO.BBS";
    case DropReader::kNone: break;
  }
  return "";
}

namespace {

DropFileLine ReadWith(DropReader reader, DoorContext& ctx, const std::string& dir) {
  switch (reader) {
    case DropReader::kDoor32: return ReadDoor32(ctx, dir);
    case DropReader::kDoorSys: ReadDoorSys(ctx, dir); break;
    case DropReader::kDorinfo: ReadDorinfo(ctx, dir); break;
    case DropReader::kTribbs: ReadTribbs(ctx, dir); break;
    case DropReader::kChain: ReadChain(ctx, dir); break;
    case DropReader::kCallinfo: ReadCallinfo(ctx, dir); break;
    case DropReader::kSfdoors: ReadSfdoors(ctx, dir); break;
    case DropReader::kPcboard: ReadPcboard(ctx, dir); break;
    case DropReader::kExitinfo: ReadExitinfo(ctx, dir); break;
    case DropReader::kNone: break;
  }
  DropFileLine line;
  line.file = dir + "/" + ctx.call.drop_name;
  line.com_port = ctx.s.ComPort;
  return line;
}

}  // namespace

DropFileLine ReadDropFileWith(DropReader reader, DoorContext& ctx, const std::string& dir) {
  // What the door's configuration said, for the names the drop file lacks
  // (those two alone: a copy of the whole caller is most of a page of the
  // deepest stack a call has).
  const auto configured_bbs = ctx.caller.bbs_name;
  const auto configured_sysop = ctx.caller.sysop_name;
  DropFileLine line = ReadWith(reader, ctx, dir);
  if (!ctx.caller.bbs_name.known()) ctx.caller.bbs_name = configured_bbs;
  if (!ctx.caller.sysop_name.known()) ctx.caller.sysop_name = configured_sysop;
  return line;
}

void ReadChain(DoorContext& ctx, const std::string& dir) {
  ReadThroughCaller(ctx, dir, DropReader::kChain, [](const std::string& bytes, const std::string& path) {
    NeedLines(bytes, path, 21, "the COM port");
  });
}

void ReadCallinfo(DoorContext& ctx, const std::string& dir) {
  ReadThroughCaller(ctx, dir, DropReader::kCallinfo, [](const std::string& bytes, const std::string& path) {
    NeedLines(bytes, path, 29, "the COM port");
  });
}

void ReadSfdoors(DoorContext& ctx, const std::string& dir) {
  ReadThroughCaller(ctx, dir, DropReader::kSfdoors, [](const std::string& bytes, const std::string& path) {
    NeedLines(bytes, path, 11, "the security level");
  });
}

void ReadPcboard(DoorContext& ctx, const std::string& dir) {
  ReadThroughCaller(ctx, dir, DropReader::kPcboard, [](const std::string& bytes, const std::string& path) {
    NeedBytes(bytes, path, 128, "a PCBOARD.SYS record");
  });
}

void ReadExitinfo(DoorContext& ctx, const std::string& dir) {
  ReadThroughCaller(
      ctx, dir, DropReader::kExitinfo,
      [](const std::string& bytes, const std::string& path) {
        NeedBytes(bytes, path, 647, "the caller's record up to its graphics mode");
      },
      /*remote_without_port=*/true);
}

DropFileLine ReadDoor32(DoorContext& ctx, const std::string& dir) {
  std::string path;
  TextReader in = OpenDropFile(ctx, dir, path);
  DoorState& s = ctx.s;
  // Every line is read whole: names and the BBS name may hold commas.
  const int32_t comm_type = TextValue(in.WholeLine());
  const int32_t handle = TextValue(in.WholeLine());
  const int32_t baud = TextValue(in.WholeLine());
  s.InputUpper = in.WholeLine();  // BBS name and version
  s.InputUpper = in.WholeLine();  // user record number
  const std::string real_name = TrimBlanks(in.WholeLine());
  s.InputUpper = in.WholeLine();  // alias
  const int32_t level = TextValue(in.WholeLine());
  const int32_t minutes = TextValue(in.WholeLine());
  const int32_t emulation = TextValue(in.WholeLine());
  s.InputUpper = in.WholeLine();  // node number; the command line's counts

  s.ComPort = comm_type == 0 ? 0 : 1;
  s.BaudRate = baud;
  s.UserName = real_name;
  s.SecurityLevel = CapLevel(level);
  s.TimeAllowed = ToInt16(minutes);
  s.AnsiOn = emulation >= 1 && emulation <= 4 ? 1 : 0;
  s.DataBits = 8;
  s.Parity = 0;
  s.StopBits = 1;
  DropFileLine line;
  line.file = path;
  line.com_port = s.ComPort;
  line.door32 = true;
  line.comm_type = comm_type;
  line.handle = handle;
  ctx.caller = CallerFromDoor32(in.bytes(), path);
  return line;
}

}  // namespace tapdek
