// The caller's record from the text drop files, line by line as each
// format numbers its lines (from 1).

#include <algorithm>
#include <cctype>
#include <string>
#include <string_view>
#include <utility>

#include "kit/connection/caller_from_drop.h"
#include "kit/connection/drop_lines.h"
#include "kit/connection/text_reader.h"

namespace tapdek {

namespace {

std::string Upper(std::string text) {
  for (char& c : text) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return text;
}

bool StartsWithNoCase(const std::string& text, std::string_view prefix) {
  return Upper(text.substr(0, prefix.size())) == Upper(std::string(prefix));
}

void SetText(Said<std::string>& fact, const DropLines& in, size_t n, const std::string& path) {
  std::string text = in.Text(n);
  if (!text.empty()) fact.Set(std::move(text), path);
}

void SetNumber(Said<int32_t>& fact, const DropLines& in, size_t n, const std::string& path) {
  if (in.Has(n)) fact.Set(in.Number(n), path);
}

// "First" and "Last" as one name; either may be blank.
std::string JoinName(const std::string& first, const std::string& last) {
  if (first.empty()) return last;
  if (last.empty()) return first;
  return first + " " + last;
}

void SetJoined(Said<std::string>& fact, const DropLines& in, size_t first, size_t last, const std::string& path) {
  std::string name = JoinName(in.Text(first), in.Text(last));
  if (!name.empty()) fact.Set(std::move(name), path);
}

// "COM1:", "COM1" or "1": the port's number; 0 for COM0 or no number.
int32_t PortNumber(std::string text) {
  if (StartsWithNoCase(text, "COM")) text.erase(0, 3);
  return std::max<int32_t>(0, TextValue(text));
}

CallerLine SerialOrLocal(int32_t port, int32_t baud) {
  CallerLine line;
  line.kind = port > 0 ? LineKind::kSerial : LineKind::kLocal;
  line.port = port;
  line.baud = baud;
  return line;
}

void SetEmulation(Caller& c, bool ansi, const std::string& path) {
  c.emulation.Set(ansi ? Emulation::kAnsi : Emulation::kAscii, path);
}

}  // namespace

Caller CallerFromDoorSys(std::string_view bytes, const std::string& path) {
  const DropLines in(bytes);
  Caller c;
  // ENiGMA has no such folders and always writes these two.
  const bool enigma = in.Text(33) == "X:\\MAIN\\" && in.Text(34) == "X:\\GEN\\";
  if (enigma) c.written_by = BbsSoftware::kEnigma;
  if (in.Has(1)) c.line.Set(SerialOrLocal(PortNumber(in.Text(1)), in.Number(2)), path);
  SetNumber(c.node, in, 4, path);
  SetText(c.name, in, 10, path);
  SetText(c.location, in, 11, path);
  // Line 14 holds the caller's password and is never read.
  SetNumber(c.security_level, in, 15, path);
  if (!enigma) SetNumber(c.minutes_left, in, 19, path);
  if (in.Has(20)) SetEmulation(c, Upper(in.Text(20)) == "GR", path);
  SetText(c.sysop_name, in, 35, path);
  SetText(c.alias, in, 36, path);
  return c;
}

Caller CallerFromDorinfo(std::string_view bytes, const std::string& path) {
  const DropLines in(bytes);
  Caller c;
  SetText(c.bbs_name, in, 1, path);
  SetJoined(c.sysop_name, in, 2, 3, path);
  if (in.Has(4)) c.line.Set(SerialOrLocal(PortNumber(in.Text(4)), in.Number(5)), path);
  SetJoined(c.name, in, 7, 8, path);
  SetText(c.location, in, 9, path);
  // 0 ASCII, 1 ANSI, 2 Avatar (whose terminals draw ANSI too).
  if (in.Has(10)) SetEmulation(c, in.Number(10) == 1 || in.Number(10) == 2, path);
  SetNumber(c.security_level, in, 11, path);
  SetNumber(c.minutes_left, in, 12, path);
  return c;
}

Caller CallerFromTribbs(std::string_view bytes, const std::string& path) {
  const DropLines in(bytes);
  Caller c;
  SetText(c.name, in, 2, path);
  // Line 3 holds the caller's password and is never read.
  SetNumber(c.security_level, in, 4, path);
  if (in.Has(6)) SetEmulation(c, Upper(in.Text(6)) == "Y", path);
  if (Upper(in.Text(20)) == "Y") c.emulation.Set(Emulation::kRipscrip, path);
  SetNumber(c.minutes_left, in, 7, path);
  SetText(c.location, in, 9, path);
  SetNumber(c.node, in, 11, path);
  if (in.Has(12)) {
    // No speed is a local caller, as the door has always read it.
    const int32_t baud = in.Number(13);
    c.line.Set(SerialOrLocal(baud < 1 ? 0 : PortNumber(in.Text(12)), baud), path);
  }
  SetText(c.bbs_name, in, 17, path);
  SetText(c.sysop_name, in, 18, path);
  SetText(c.alias, in, 19, path);
  return c;
}

Caller CallerFromDoor32(std::string_view bytes, const std::string& path) {
  const DropLines in(bytes);
  Caller c;
  SetText(c.software, in, 4, path);
  const std::string& software = c.software.value;
  if (StartsWithNoCase(software, "WWIV")) c.written_by = BbsSoftware::kWwiv;
  if (StartsWithNoCase(software, "Synchronet")) c.written_by = BbsSoftware::kSynchronet;
  if (StartsWithNoCase(software, "ENiGMA")) c.written_by = BbsSoftware::kEnigma;
  const bool wwiv = c.written_by == BbsSoftware::kWwiv;
  if (in.Has(1)) {
    const int32_t type = in.Number(1);
    CallerLine line;
    line.handle = in.Has(2) ? in.Number(2) : -1;
    line.baud = in.Number(3);
    // WWIV on Linux says local while it hands the door the caller's raw
    // telnet socket.
    if (type == 2 || (type == 0 && wwiv && line.handle >= 0)) {
      line.kind = LineKind::kTelnet;
    } else if (type == 1) {
      line.kind = LineKind::kSerial;
    } else {
      line.handle = -1;
    }
    if (type >= 0 && type <= 2) c.line.Set(line, path);
  }
  SetText(c.name, in, 6, path);
  SetText(c.alias, in, 7, path);
  SetNumber(c.security_level, in, 8, path);
  if (in.Has(9)) c.minutes_left.Set(wwiv ? in.Number(9) / 60 : in.Number(9), path);
  if (in.Has(10)) {
    // 0 ASCII, 1 ANSI, 2 Avatar, 3 RIPscrip, 4 Max Graphics (which draws ANSI).
    const int32_t e = in.Number(10);
    c.emulation.Set(e == 3 ? Emulation::kRipscrip : e >= 1 && e <= 4 ? Emulation::kAnsi : Emulation::kAscii, path);
  }
  SetNumber(c.node, in, 11, path);
  return c;
}

Caller CallerFromChain(std::string_view bytes, const std::string& path) {
  const DropLines in(bytes);
  Caller c;
  SetText(c.alias, in, 2, path);
  SetText(c.name, in, 3, path);
  SetNumber(c.security_level, in, 11, path);
  if (in.Has(14)) SetEmulation(c, in.Number(14) == 1, path);
  if (in.Has(15)) {
    const bool remote = in.Number(15) != 0;
    c.line.Set(SerialOrLocal(remote ? PortNumber(in.Text(21)) : 0, remote ? in.Number(20) : 0), path);
  }
  // Seconds (WWIV writes them with two decimals).
  if (in.Has(16)) c.minutes_left.Set(in.Number(16) / 60, path);
  SetText(c.bbs_name, in, 22, path);
  SetText(c.sysop_name, in, 23, path);
  return c;
}

Caller CallerFromCallinfo(std::string_view bytes, const std::string& path) {
  const DropLines in(bytes);
  Caller c;
  SetText(c.name, in, 1, path);
  SetText(c.location, in, 3, path);
  SetNumber(c.security_level, in, 4, path);
  SetNumber(c.minutes_left, in, 5, path);
  const std::string color = Upper(in.Text(6));
  if (color == "COLOR" || color == "MONO") SetEmulation(c, color == "COLOR", path);
  // Line 7 holds the caller's password and is never read.
  const std::string where = Upper(in.Text(28));
  if (where == "REMOTE") c.line.Set(SerialOrLocal(PortNumber(in.Text(29)), in.Number(31)), path);
  if (where == "LOCAL") c.line.Set(SerialOrLocal(0, 0), path);
  SetNumber(c.node, in, 35, path);
  return c;
}

Caller CallerFromSfdoors(std::string_view bytes, const std::string& path) {
  const DropLines in(bytes);
  Caller c;
  SetText(c.name, in, 2, path);
  // Line 3 holds the caller's password and is never read.
  if (in.Has(5)) {
    const int32_t baud = in.Number(5);  // 0 for a local caller
    c.line.Set(SerialOrLocal(baud == 0 ? 0 : PortNumber(in.Text(6)), baud), path);
  }
  SetNumber(c.minutes_left, in, 7, path);
  if (in.Has(10)) SetEmulation(c, Upper(in.Text(10)) == "TRUE", path);
  SetNumber(c.security_level, in, 11, path);
  SetNumber(c.node, in, 24, path);
  SetText(c.location, in, 32, path);
  return c;
}

Caller CallerFromDropFile(DropReader reader, std::string_view bytes, const std::string& path,
                          int32_t now_seconds) {
  switch (reader) {
    case DropReader::kDoor32: return CallerFromDoor32(bytes, path);
    case DropReader::kDoorSys: return CallerFromDoorSys(bytes, path);
    case DropReader::kDorinfo: return CallerFromDorinfo(bytes, path);
    case DropReader::kTribbs: return CallerFromTribbs(bytes, path);
    case DropReader::kChain: return CallerFromChain(bytes, path);
    case DropReader::kCallinfo: return CallerFromCallinfo(bytes, path);
    case DropReader::kSfdoors: return CallerFromSfdoors(bytes, path);
    case DropReader::kPcboard: return CallerFromPcboard(bytes, path);
    case DropReader::kExitinfo: return CallerFromExitinfo(bytes, path, now_seconds);
    case DropReader::kNone: break;
  }
  return {};
}

}  // namespace tapdek
