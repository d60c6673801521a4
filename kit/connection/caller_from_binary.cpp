// The caller's record from the binary drop files. Every field is read only
// where the file holds all of its bytes; numbers are little-endian.

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <string>
#include <string_view>

#include "kit/connection/caller_from_drop.h"
#include "kit/connection/text_reader.h"

namespace tapdek {

namespace {

bool Holds(std::string_view bytes, size_t offset, size_t width) {
  return offset <= bytes.size() && width <= bytes.size() - offset;
}

uint8_t Byte(std::string_view bytes, size_t offset) { return static_cast<uint8_t>(bytes[offset]); }

uint16_t Word(std::string_view bytes, size_t offset) {
  return static_cast<uint16_t>(Byte(bytes, offset) | (Byte(bytes, offset + 1) << 8));
}

int16_t Int16(std::string_view bytes, size_t offset) { return static_cast<int16_t>(Word(bytes, offset)); }

// A padded text field without the blanks and NULs it is padded with.
std::string Padded(std::string_view bytes, size_t offset, size_t width) {
  std::string_view text = bytes.substr(offset, width);
  const size_t nul = text.find('\0');
  if (nul != std::string_view::npos) text = text.substr(0, nul);
  while (!text.empty() && text.front() == ' ') text.remove_prefix(1);
  while (!text.empty() && text.back() == ' ') text.remove_suffix(1);
  return std::string(text);
}

// A Pascal string of at most `max` characters: its length byte, then the
// text; a length past the maximum or the file's end is cut to them.
std::string Pascal(std::string_view bytes, size_t offset, size_t max) {
  const size_t length = std::min<size_t>(Byte(bytes, offset), max);
  const size_t kept = std::min(length, bytes.size() - offset - 1);
  return Padded(bytes, offset + 1, kept);
}

bool SameNoCase(const std::string& a, std::string_view b) {
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
           return std::toupper(static_cast<unsigned char>(x)) == std::toupper(static_cast<unsigned char>(y));
         });
}

// PCBOARD.SYS, the 128 bytes of its first block (the fields after them are
// left).
namespace pcb {
constexpr size_t kSysopFlag = 8;
constexpr size_t kGraphics = 11;
constexpr size_t kDteSpeed = 13;
constexpr size_t kConnectSpeed = 18;
constexpr size_t kSpeedWidth = 5;
constexpr size_t kFirstName = 25;
constexpr size_t kFirstNameWidth = 15;
// The password, 12 bytes at 40, is never read.
constexpr size_t kFullName = 84;
constexpr size_t kFullNameWidth = 25;
constexpr size_t kMinutesLeft = 109;
constexpr size_t kNode = 111;
constexpr size_t kComPort = 125;
}  // namespace pcb

// EXITINFO.BBS as RemoteAccess 1 lays it out: the speed, the system's
// record, the time log, then the caller's user record.
namespace exi {
constexpr size_t kBaud = 0;
constexpr size_t kUser = 241;
constexpr size_t kName = kUser;  // String[35]
constexpr size_t kNameMax = 35;
constexpr size_t kLocation = kUser + 36;  // String[25]
constexpr size_t kLocationMax = 25;
// The password, a String[15] at kUser + 62, is never read.
constexpr size_t kSecurityLevel = kUser + 132;
constexpr size_t kLoginTime = 420;  // String[5], "HH:MM"
constexpr size_t kTimeLimit = 435;
constexpr size_t kGraphicsMode = 646;
}  // namespace exi

// "HH:MM" as minutes since midnight; -1 for anything else.
int MinuteOfDay(const std::string& text) {
  if (text.size() != 5 || text[2] != ':') return -1;
  for (size_t i : {0, 1, 3, 4})
    if (!std::isdigit(static_cast<unsigned char>(text[i]))) return -1;
  const int hours = (text[0] - '0') * 10 + (text[1] - '0');
  const int minutes = (text[3] - '0') * 10 + (text[4] - '0');
  if (hours > 23 || minutes > 59) return -1;
  return hours * 60 + minutes;
}

}  // namespace

Caller CallerFromPcboard(std::string_view bytes, const std::string& path) {
  Caller c;
  // WWIV ends its first four fields with a C string's NUL, where the sysop
  // flag (a blank, N or X) belongs; its minute fields then hold seconds.
  const bool wwiv = Holds(bytes, pcb::kSysopFlag, 1) && bytes[pcb::kSysopFlag] == '\0';
  if (wwiv) c.written_by = BbsSoftware::kWwiv;
  if (Holds(bytes, pcb::kGraphics, 1)) {
    const char g = bytes[pcb::kGraphics];
    if (g == 'Y' || g == 'N' || g == '7') c.emulation.Set(g == 'Y' ? Emulation::kAnsi : Emulation::kAscii, path);
  }
  std::string name;
  if (Holds(bytes, pcb::kFullName, pcb::kFullNameWidth)) name = Padded(bytes, pcb::kFullName, pcb::kFullNameWidth);
  if (name.empty() && Holds(bytes, pcb::kFirstName, pcb::kFirstNameWidth))
    name = Padded(bytes, pcb::kFirstName, pcb::kFirstNameWidth);
  if (!name.empty()) c.name.Set(name, path);
  if (Holds(bytes, pcb::kMinutesLeft, 2)) {
    const int32_t left = Int16(bytes, pcb::kMinutesLeft);
    c.minutes_left.Set(wwiv ? left / 60 : left, path);
  }
  // A blank (or NUL) is a board without nodes.
  if (Holds(bytes, pcb::kNode, 1) && bytes[pcb::kNode] != ' ' && bytes[pcb::kNode] != '\0')
    c.node.Set(Byte(bytes, pcb::kNode), path);
  if (Holds(bytes, pcb::kComPort, 1)) {
    const std::string connect = Padded(bytes, pcb::kConnectSpeed, pcb::kSpeedWidth);
    const char port = bytes[pcb::kComPort];
    CallerLine line;
    if (!SameNoCase(connect, "Local") && port >= '1' && port <= '9') {
      line.kind = LineKind::kSerial;
      line.port = port - '0';
      line.baud = TextValue(Padded(bytes, pcb::kDteSpeed, pcb::kSpeedWidth));
      if (line.baud == 0) line.baud = TextValue(connect);
    }
    c.line.Set(line, path);
  }
  return c;
}

Caller CallerFromExitinfo(std::string_view bytes, const std::string& path, int32_t now_seconds) {
  Caller c;
  if (Holds(bytes, exi::kBaud, 2)) {
    // The record names no port: a remote caller is on the first one.
    CallerLine line;
    line.baud = Word(bytes, exi::kBaud);
    if (line.baud != 0) line.kind = LineKind::kSerial;
    c.line.Set(line, path);
  }
  if (Holds(bytes, exi::kName, 1)) {
    std::string name = Pascal(bytes, exi::kName, exi::kNameMax);
    if (!name.empty()) c.name.Set(std::move(name), path);
  }
  if (Holds(bytes, exi::kLocation, 1)) {
    std::string location = Pascal(bytes, exi::kLocation, exi::kLocationMax);
    if (!location.empty()) c.location.Set(std::move(location), path);
  }
  if (Holds(bytes, exi::kSecurityLevel, 2)) c.security_level.Set(Word(bytes, exi::kSecurityLevel), path);
  if (Holds(bytes, exi::kTimeLimit, 2)) {
    // The call's limit, less the minutes since log-on (across midnight too).
    int32_t left = Word(bytes, exi::kTimeLimit);
    const int login = Holds(bytes, exi::kLoginTime, 1) ? MinuteOfDay(Pascal(bytes, exi::kLoginTime, 5)) : -1;
    if (login >= 0) {
      constexpr int kDay = 24 * 60;
      const int now = static_cast<int>((now_seconds / 60) % kDay + kDay) % kDay;
      left = std::max(0, left - (now - login + kDay) % kDay);
    }
    c.minutes_left.Set(left, path);
  }
  if (Holds(bytes, exi::kGraphicsMode, 1))
    c.emulation.Set(bytes[exi::kGraphicsMode] != 0 ? Emulation::kAnsi : Emulation::kAscii, path);
  return c;
}

}  // namespace tapdek
