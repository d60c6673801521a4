#include "kit/connection/drop_files.h"

#include <algorithm>
#include <limits>
#include <string>
#include <utility>

#include "kit/connection/text_reader.h"
#include "kit/door_end.h"
#include "platform/pure/text_fields.h"

namespace tapdek {

namespace {

constexpr int32_t kLevelCap = 32000;

TextReader OpenDropFile(DoorContext& ctx, const std::string& dir, std::string& path) {
  path = dir + "/" + (ctx.call.drop_name.empty() ? ctx.s.DropFileName : ctx.call.drop_name);
  std::string bytes;
  Error error;
  if (!ctx.files.ReadFile(path, bytes, error)) throw FatalError(path, error);
  return TextReader(std::move(bytes), path);
}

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
  SkipFields(s, in, 3);
  s.SecurityLevel = CapLevel(in.Number32());
  SkipFields(s, in, 3);
  s.TimeAllowed = in.Number16();
  s.AnsiOn = in.Field() == "GR" ? 1 : 0;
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
}

void ReadTribbs(DoorContext& ctx, const std::string& dir) {
  std::string path;
  TextReader in = OpenDropFile(ctx, dir, path);
  DoorState& s = ctx.s;
  SkipFields(s, in, 1);
  s.UserName = in.Field();
  SkipFields(s, in, 1);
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
}

DropReader DropReaderFor(std::string_view name) {
  if (name.starts_with("DOOR32")) return DropReader::kDoor32;
  if (name.starts_with("DOOR")) return DropReader::kDoorSys;
  if (name.starts_with("DORI")) return DropReader::kDorinfo;
  if (name.starts_with("TRIB")) return DropReader::kTribbs;
  return DropReader::kNone;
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
  return line;
}

}  // namespace tapdek
