// The caller's record from every drop file the door reads, first on the
// real files Synchronet, WWIV and ENiGMA wrote (testdata/real/, with the
// NOTE.txt each call left), then on the fields some BBS writes oddly.

#include "kit/caller.h"

#include <gtest/gtest.h>

#include <cctype>
#include <climits>
#include <cstdlib>
#include <string>
#include <vector>

#include "kit/connection/caller_from_drop.h"
#include "kit/connection/drop_files.h"
#include "kit/door_end.h"
#include "kit/testing/fake_door.h"
#include "kit/testing/real_drop_files.h"

namespace tapdek {
namespace {

using E = Emulation;
using L = LineKind;
using B = BbsSoftware;

constexpr int kUnsaid = INT_MIN;
constexpr char kDir[] = "/bbs/node1";

std::string ReadReal(const std::string& relative) {
  const std::string bytes = samples::RealDropFile(relative);
  EXPECT_FALSE(bytes.empty()) << relative;
  return bytes;
}

std::string Folder(const std::string& path) { return path.substr(0, path.rfind('/')); }
std::string BaseName(const std::string& path) { return path.substr(path.rfind('/') + 1); }

std::string Upper(std::string text) {
  for (char& c : text) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return text;
}

// What a NOTE.txt says of its call: "Synchronet 3.22a, node 1, Caller2 (user
// 3), ..., %T=14397 s left, written 002218".
struct Note {
  std::string bbs;
  int node = 0;
  std::string user;
  int minutes = kUnsaid;  // %T, as minutes
  bool rip_answer = false;
  int written_seconds = 0;  // seconds since midnight
};

Note ReadNote(const std::string& folder) {
  const std::string text = ReadReal(folder + "/NOTE.txt");
  Note note;
  note.bbs = text.substr(0, text.find(' '));
  const size_t node = text.find(", node ") + 7;
  note.node = std::atoi(text.c_str() + node);
  const size_t user = text.find(", ", node) + 2;
  note.user = text.substr(user, text.find(" (", user) - user);
  if (note.user.starts_with("user ")) note.user.erase(0, 5);
  const size_t t = text.find("%T=");
  if (t != std::string::npos) {
    const int value = std::atoi(text.c_str() + t + 3);
    note.minutes = text.find(" min", t) == text.find(' ', t) ? value : value / 60;
  }
  note.rip_answer = text.find("RIPSCRIP") != std::string::npos;
  const std::string hhmmss = text.substr(text.find("written ") + 8, 6);
  note.written_seconds = std::stoi(hhmmss.substr(0, 2)) * 3600 + std::stoi(hhmmss.substr(2, 2)) * 60 +
                         std::stoi(hhmmss.substr(4, 2));
  return note;
}

B NoteBbs(const std::string& word) {
  if (word == "Synchronet") return B::kSynchronet;
  if (word == "WWIV") return B::kWwiv;
  return B::kEnigma;
}

// A drop file put where a node record names it and read as DoorInit reads it.
struct Read {
  Read(const std::string& name, const std::string& bytes, int now_seconds = 43200) {
    door.clock.SetTimeOfDay(now_seconds);
    door.ctx.s.DropFileName = Upper(name);
    door.ctx.call.drop_name = name;
    door.files.Put(path(), bytes);
  }
  std::string path() const { return std::string(kDir) + "/" + door.ctx.call.drop_name; }
  DropFileLine Run() { return ReadDropFileWith(DropReaderFor(door.ctx.s.DropFileName), door.ctx, kDir); }
  FakeDoor door;
};

struct Want {
  const char* file;  // under testdata/real/
  const char* name;
  const char* alias;
  const char* location;
  int level;
  int minutes;
  E emulation;
  int node;
  const char* bbs_name;
  const char* sysop;
  CallerLine line;
  B written_by;
};

void ExpectText(const Said<std::string>& fact, const char* want, const std::string& path, const char* what) {
  if (want == nullptr) {
    EXPECT_FALSE(fact.known()) << what << ": " << fact.value;
  } else {
    EXPECT_EQ(fact.value, want) << what;
    EXPECT_EQ(fact.from, path) << what;
  }
}

void ExpectNumber(const Said<int32_t>& fact, int want, const std::string& path, const char* what) {
  if (want == kUnsaid) {
    EXPECT_FALSE(fact.known()) << what << ": " << fact.value;
  } else {
    EXPECT_EQ(fact.value, want) << what;
    EXPECT_EQ(fact.from, path) << what;
  }
}

// clang-format off
const Want kRealSamples[] = {
    {"enigma/DOOR.SYS/002203-stdio/DOOR.SYS", "Rip Caller", "ripcaller", "Here", 100, kUnsaid, E::kAnsi, 1,
     nullptr, "ripcaller", {L::kSerial, 1, -1, 57600}, B::kEnigma},
    {"enigma/DOOR.SYS/002406-stdio/DOOR.SYS", "Rip Caller Two", "ripcaller2", "Here", 30, kUnsaid, E::kAnsi, 1,
     nullptr, "ripcaller", {L::kSerial, 1, -1, 57600}, B::kEnigma},
    {"enigma/DOOR32.SYS/002227-stdio/door32.sys", "Rip Caller", "ripcaller", nullptr, 100, 546, E::kAnsi, 1,
     nullptr, nullptr, {L::kTelnet, 0, -1, 115200}, B::kUnknown},
    {"enigma/DOOR32.SYS/002314-socket/door32.sys", "Rip Caller", "ripcaller", nullptr, 100, 546, E::kAnsi, 1,
     nullptr, nullptr, {L::kTelnet, 0, -1, 115200}, B::kUnknown},
    {"enigma/DOOR32.SYS/002430-stdio/door32.sys", "Rip Caller Two", "ripcaller2", nullptr, 30, 546, E::kAnsi, 1,
     nullptr, nullptr, {L::kTelnet, 0, -1, 115200}, B::kUnknown},
    {"enigma/DORINFO1.DEF/002251-stdio/DORINFO1.DEF", "ripcaller ripcaller", nullptr, "Here", 100, 546, E::kAnsi, kUnsaid,
     "Tapdek Test BBS", "ripcaller ripcaller", {L::kSerial, 1, -1, 57600}, B::kUnknown},
    {"synchronet/CALLINFO.BBS/002001-socket/CALLINFO.BBS", "Caller", nullptr, "Here, There", 50, 239, E::kAnsi, 1,
     nullptr, nullptr, {L::kSerial, 1, -1, 38400}, B::kUnknown},
    {"synchronet/CALLINFO.BBS/002218-socket/CALLINFO.BBS", "Caller2", nullptr, "Here, There", 50, 239, E::kAnsi, 1,
     nullptr, nullptr, {L::kSerial, 1, -1, 38400}, B::kUnknown},
    {"synchronet/CHAIN.TXT/001936-socket/CHAIN.TXT", "TEST CALLER", "CALLER", nullptr, 50, 239, E::kAnsi, kUnsaid,
     "My BBS", "Sysop", {L::kSerial, 1, -1, 38400}, B::kUnknown},
    {"synchronet/CHAIN.TXT/002202-socket/CHAIN.TXT", "TEST CALLER2", "CALLER2", nullptr, 50, 239, E::kAnsi, kUnsaid,
     "My BBS", "Sysop", {L::kSerial, 1, -1, 38400}, B::kUnknown},
    {"synchronet/DOOR.SYS-31(GAP)/002018-socket/DOOR.SYS", "Caller", nullptr, "Here, There", 50, 239, E::kAnsi, 1,
     nullptr, nullptr, {L::kSerial, 1, -1, 38400}, B::kUnknown},
    {"synchronet/DOOR.SYS-31(GAP)/002235-socket/DOOR.SYS", "Caller2", nullptr, "Here, There", 50, 239, E::kAnsi, 1,
     nullptr, nullptr, {L::kSerial, 1, -1, 38400}, B::kUnknown},
    {"synchronet/DOOR.SYS-52/001942-socket/DOOR.SYS", "Caller", "Caller", "Here, There", 50, 239, E::kAnsi, 1,
     nullptr, "Sysop", {L::kSerial, 1, -1, 38400}, B::kUnknown},
    {"synchronet/DOOR.SYS-52/002207-socket/DOOR.SYS", "Caller2", "Caller2", "Here, There", 50, 239, E::kAnsi, 1,
     nullptr, "Sysop", {L::kSerial, 1, -1, 38400}, B::kUnknown},
    {"synchronet/DOOR32.SYS/002040-socket/DOOR32.SYS", "Test Caller", "Caller", nullptr, 50, 239, E::kAnsi, 1,
     nullptr, nullptr, {L::kTelnet, 0, 17, 38400}, B::kSynchronet},
    {"synchronet/DOOR32.SYS/002046-stdio/DOOR32.SYS", "Test Caller", "Caller", nullptr, 50, 239, E::kAnsi, 1,
     nullptr, nullptr, {L::kLocal, 0, -1, 38400}, B::kSynchronet},
    {"synchronet/DOOR32.SYS/002051-lowtmp/door32.sys", "Test Caller", "Caller", nullptr, 50, 239, E::kAnsi, 1,
     nullptr, nullptr, {L::kTelnet, 0, 17, 38400}, B::kSynchronet},
    {"synchronet/DOOR32.SYS/002306-socket/DOOR32.SYS", "Test Caller2", "Caller2", nullptr, 50, 239, E::kAnsi, 1,
     nullptr, nullptr, {L::kTelnet, 0, 17, 38400}, B::kSynchronet},
    {"synchronet/DOOR32.SYS/002311-stdio/DOOR32.SYS", "Test Caller2", "Caller2", nullptr, 50, 239, E::kAnsi, 1,
     nullptr, nullptr, {L::kLocal, 0, -1, 38400}, B::kSynchronet},
    {"synchronet/DOOR32.SYS/002317-lowtmp/door32.sys", "Test Caller2", "Caller2", nullptr, 50, 239, E::kAnsi, 1,
     nullptr, nullptr, {L::kTelnet, 0, 17, 38400}, B::kSynchronet},
    {"synchronet/DORINFO1.DEF/002029-socket/DORINFO1.DEF", "CALLER", nullptr, "HERE, THERE", 50, 239, E::kAnsi, kUnsaid,
     "MY BBS", "SYSOP", {L::kSerial, 1, -1, 38400}, B::kUnknown},
    {"synchronet/DORINFO1.DEF/002029-socket/EXITINFO.BBS", "Caller", nullptr, "Here, There", 50, 240, E::kAnsi, kUnsaid,
     nullptr, nullptr, {L::kSerial, 0, -1, 38400}, B::kUnknown},
    {"synchronet/DORINFO1.DEF/002250-socket/DORINFO1.DEF", "CALLER2", nullptr, "HERE, THERE", 50, 239, E::kAnsi, kUnsaid,
     "MY BBS", "SYSOP", {L::kSerial, 1, -1, 38400}, B::kUnknown},
    {"synchronet/DORINFO1.DEF/002250-socket/EXITINFO.BBS", "Caller2", nullptr, "Here, There", 50, 240, E::kAnsi, kUnsaid,
     nullptr, nullptr, {L::kSerial, 0, -1, 38400}, B::kUnknown},
    {"synchronet/DORINFOx.DEF/001952-socket/DORINFO1.DEF", "CALLER", nullptr, "HERE, THERE", 50, 239, E::kAnsi, kUnsaid,
     "MY BBS", "SYSOP", {L::kSerial, 1, -1, 38400}, B::kUnknown},
    {"synchronet/DORINFOx.DEF/001952-socket/EXITINFO.BBS", "Caller", nullptr, "Here, There", 50, 240, E::kAnsi, kUnsaid,
     nullptr, nullptr, {L::kSerial, 0, -1, 38400}, B::kUnknown},
    {"synchronet/DORINFOx.DEF/002213-socket/DORINFO1.DEF", "CALLER2", nullptr, "HERE, THERE", 50, 239, E::kAnsi, kUnsaid,
     "MY BBS", "SYSOP", {L::kSerial, 1, -1, 38400}, B::kUnknown},
    {"synchronet/DORINFOx.DEF/002213-socket/EXITINFO.BBS", "Caller2", nullptr, "Here, There", 50, 240, E::kAnsi, kUnsaid,
     nullptr, nullptr, {L::kSerial, 0, -1, 38400}, B::kUnknown},
    {"synchronet/PCBOARD.SYS/002007-socket/PCBOARD.SYS", "Caller", nullptr, nullptr, kUnsaid, 239, E::kAnsi, 1,
     nullptr, nullptr, {L::kSerial, 1, -1, 38400}, B::kUnknown},
    {"synchronet/PCBOARD.SYS/002224-socket/PCBOARD.SYS", "Caller2", nullptr, nullptr, kUnsaid, 239, E::kAnsi, 1,
     nullptr, nullptr, {L::kSerial, 1, -1, 38400}, B::kUnknown},
    {"synchronet/SFDOORS.DAT/002013-socket/SFDOORS.DAT", "Caller", nullptr, "Here, There", 50, 239, E::kAnsi, 1,
     nullptr, nullptr, {L::kSerial, 1, -1, 38400}, B::kUnknown},
    {"synchronet/SFDOORS.DAT/002229-socket/SFDOORS.DAT", "Caller2", nullptr, "Here, There", 50, 239, E::kAnsi, 1,
     nullptr, nullptr, {L::kSerial, 1, -1, 38400}, B::kUnknown},
    {"synchronet/TRIBBS.SYS/002035-socket/TRIBBS.SYS", "Caller", "Caller", "Here, There", 50, 239, E::kAnsi, 1,
     "My BBS", "Sysop", {L::kSerial, 1, -1, 30000}, B::kUnknown},
    {"synchronet/TRIBBS.SYS/002300-socket/TRIBBS.SYS", "Caller2", "Caller2", "Here, There", 50, 239, E::kAnsi, 1,
     "My BBS", "Sysop", {L::kSerial, 1, -1, 30000}, B::kUnknown},
    {"wwiv/ALL/002101-none/callinfo.bbs", "Rip Caller", nullptr, nullptr, 10, 8, E::kAnsi, kUnsaid,
     nullptr, nullptr, {L::kSerial, 1, -1, 38400}, B::kUnknown},
    {"wwiv/ALL/002101-none/chain.txt", "Rip Caller", "RIP CALLER", nullptr, 10, 9, E::kAnsi, kUnsaid,
     "My WWIV BBS", "The New Sysop", {L::kSerial, 1, -1, 38400}, B::kUnknown},
    {"wwiv/ALL/002101-none/door.sys", "Rip Caller", "RIP CALLER", "San Francisco, CA", 10, 8, E::kAnsi, 1,
     nullptr, "The New Sysop", {L::kSerial, 1, -1, 38400}, B::kUnknown},
    {"wwiv/ALL/002101-none/door32.sys", "Rip Caller", "RIP CALLER", nullptr, 10, 8, E::kAnsi, 1,
     nullptr, nullptr, {L::kTelnet, 0, 4, 38400}, B::kWwiv},
    {"wwiv/ALL/002101-none/dorinfo1.def", "RIP CALLER", nullptr, "San Francisco, CA", 10, 8, E::kAnsi, kUnsaid,
     "My WWIV BBS", "The New Sysop", {L::kSerial, 1, -1, 38400}, B::kUnknown},
    {"wwiv/ALL/002101-none/pcboard.sys", "RIP CALLER", nullptr, nullptr, kUnsaid, 9, E::kAnsi, 1,
     nullptr, nullptr, {L::kSerial, 1, -1, 38400}, B::kWwiv},
    {"wwiv/ALL/002319-none/callinfo.bbs", "Sam Sysop", nullptr, nullptr, 255, 253, E::kAnsi, kUnsaid,
     nullptr, nullptr, {L::kSerial, 1, -1, 38400}, B::kUnknown},
    {"wwiv/ALL/002319-none/chain.txt", "Sam Sysop", "SAM SYSOP", nullptr, 255, 254, E::kAnsi, kUnsaid,
     "My WWIV BBS", "The New Sysop", {L::kSerial, 1, -1, 38400}, B::kUnknown},
    {"wwiv/ALL/002319-none/door.sys", "Sam Sysop", "SAM SYSOP", "San Francisco, CA", 255, 253, E::kAnsi, 1,
     nullptr, "The New Sysop", {L::kSerial, 1, -1, 38400}, B::kUnknown},
    {"wwiv/ALL/002319-none/door32.sys", "Sam Sysop", "SAM SYSOP", nullptr, 255, 253, E::kAnsi, 1,
     nullptr, nullptr, {L::kTelnet, 0, 4, 38400}, B::kWwiv},
    {"wwiv/ALL/002319-none/dorinfo1.def", "SAM SYSOP", nullptr, "San Francisco, CA", 255, 253, E::kAnsi, kUnsaid,
     "My WWIV BBS", "The New Sysop", {L::kSerial, 1, -1, 38400}, B::kUnknown},
    {"wwiv/ALL/002319-none/pcboard.sys", "SAM SYSOP", nullptr, nullptr, kUnsaid, 254, E::kAnsi, 1,
     nullptr, nullptr, {L::kSerial, 1, -1, 38400}, B::kWwiv},
};
// clang-format on

TEST(CallerRecordTest, EveryRealSampleGivesTheCallerItsNoteDescribes) {
  for (const Want& w : kRealSamples) {
    SCOPED_TRACE(w.file);
    const Note note = ReadNote(Folder(w.file));
    Read read(BaseName(w.file), ReadReal(w.file), note.written_seconds);
    read.Run();
    const Caller& c = read.door.ctx.caller;
    const std::string path = read.path();

    ExpectText(c.name, w.name, path, "name");
    ExpectText(c.alias, w.alias, path, "alias");
    ExpectText(c.location, w.location, path, "location");
    ExpectNumber(c.security_level, w.level, path, "security level");
    ExpectNumber(c.minutes_left, w.minutes, path, "minutes left");
    ExpectNumber(c.node, w.node, path, "node");
    ExpectText(c.bbs_name, w.bbs_name, path, "BBS name");
    ExpectText(c.sysop_name, w.sysop, path, "sysop");
    EXPECT_EQ(c.emulation.value, w.emulation);
    EXPECT_EQ(c.emulation.from, path);
    EXPECT_EQ(c.line.from, path);
    EXPECT_EQ(c.line.value.kind, w.line.kind);
    EXPECT_EQ(c.line.value.port, w.line.port);
    EXPECT_EQ(c.line.value.handle, w.line.handle);
    EXPECT_EQ(c.line.value.baud, w.line.baud);
    EXPECT_EQ(c.written_by, w.written_by);

    // What the NOTE says. ENiGMA writes the user's name as DORINFO's first
    // and last name both.
    const std::string user = Upper(note.user);
    EXPECT_TRUE(Upper(c.name.value) == user || Upper(c.alias.value) == user ||
                Upper(c.name.value) == user + " " + user)
        << note.user;
    if (c.node.known()) {
      EXPECT_EQ(c.node.value, note.node);
    }
    // Files give whole minutes of what %T gave; some round, some cut.
    if (c.minutes_left.known() && note.minutes != kUnsaid) {
      EXPECT_LE(std::abs(c.minutes_left.value - note.minutes), 1);
    }
    if (c.written_by != B::kUnknown) {
      EXPECT_EQ(c.written_by, NoteBbs(note.bbs));
    }
    // Every BBS here writes ANSI, a RIPscrip caller's too: the terminal's
    // answer (DetectGraphics) makes it RIPscrip.
    EXPECT_EQ(c.emulation.value, E::kAnsi) << (note.rip_answer ? "RIPscrip caller" : "ANSI caller");
  }
}

// The formats read through the record give DoorState the record's facts.
TEST(CallerRecordTest, NewFormatsFillDoorStateFromTheRecord) {
  struct Case {
    const char* file;
    const char* user;
    int level, minutes, com_port;
    int32_t baud;
  };
  const Case cases[] = {
      {"synchronet/CHAIN.TXT/002202-socket/CHAIN.TXT", "TEST CALLER2", 50, 239, 1, 38400},
      {"synchronet/CALLINFO.BBS/002218-socket/CALLINFO.BBS", "Caller2", 50, 239, 1, 38400},
      {"synchronet/SFDOORS.DAT/002229-socket/SFDOORS.DAT", "Caller2", 50, 239, 1, 38400},
      {"synchronet/PCBOARD.SYS/002224-socket/PCBOARD.SYS", "Caller2", 0, 239, 1, 38400},
      // EXITINFO.BBS names no port: a remote caller is on the first.
      {"synchronet/DORINFO1.DEF/002250-socket/EXITINFO.BBS", "Caller2", 50, 240, 1, 38400},
      {"wwiv/ALL/002101-none/chain.txt", "Rip Caller", 10, 9, 1, 38400},
      {"wwiv/ALL/002101-none/pcboard.sys", "RIP CALLER", 0, 9, 1, 38400},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file);
    Read read(BaseName(c.file), ReadReal(c.file), ReadNote(Folder(c.file)).written_seconds);
    const DropFileLine line = read.Run();
    const DoorState& s = read.door.ctx.s;
    EXPECT_EQ(s.UserName, c.user);
    EXPECT_EQ(s.SecurityLevel, c.level);
    EXPECT_EQ(s.TimeAllowed, c.minutes);
    EXPECT_EQ(s.AnsiOn, 1);
    EXPECT_EQ(s.ComPort, c.com_port);
    EXPECT_EQ(s.BaudRate, c.baud);
    EXPECT_EQ(s.DataBits, 8);
    EXPECT_EQ(s.Parity, 0);
    EXPECT_EQ(s.StopBits, 1);
    EXPECT_EQ(line.com_port, c.com_port);
    EXPECT_EQ(line.file, read.path());
    EXPECT_FALSE(line.door32);
  }
}

// Where the file shows which BBS wrote it, an odd field is read as that BBS
// means it; the same bytes without that sign are read as the format says.
TEST(CallerRecordTest, OddFieldsAreReadAsTheBbsMeansThemOnlyWhereTheFileNamesIt) {
  const std::string wwiv_door32 = ReadReal("wwiv/ALL/002101-none/door32.sys");
  {
    Read read("door32.sys", wwiv_door32);
    const DropFileLine line = read.Run();
    const Caller& c = read.door.ctx.caller;
    EXPECT_EQ(c.line.value.kind, L::kTelnet);
    EXPECT_EQ(c.line.value.handle, 4);
    EXPECT_EQ(c.minutes_left.value, 8);  // 480 seconds
    // DoorState and the line choice read the file as they always have.
    EXPECT_EQ(line.comm_type, 0);
    EXPECT_EQ(read.door.ctx.s.TimeAllowed, 480);
  }
  {
    std::string other = wwiv_door32;
    other.replace(other.find("WWIV 5.9.0"), 10, "Other BBS 1");
    Read read("door32.sys", other);
    read.Run();
    const Caller& c = read.door.ctx.caller;
    EXPECT_EQ(c.written_by, B::kUnknown);
    EXPECT_EQ(c.line.value.kind, L::kLocal);
    EXPECT_EQ(c.line.value.handle, -1);
    EXPECT_EQ(c.minutes_left.value, 480);
    EXPECT_EQ(c.software.value, "Other BBS 1");
  }
  {
    // PCBOARD.SYS with the blank sysop flag PCBoard writes: minutes, not seconds.
    std::string pcboard = ReadReal("wwiv/ALL/002101-none/pcboard.sys");
    pcboard[8] = ' ';
    Read read("pcboard.sys", pcboard);
    read.Run();
    EXPECT_EQ(read.door.ctx.caller.written_by, B::kUnknown);
    EXPECT_EQ(read.door.ctx.caller.minutes_left.value, 597);
  }
  {
    // ENiGMA's DOOR.SYS without its folders: its 256 minutes are the caller's.
    std::string door_sys = ReadReal("enigma/DOOR.SYS/002203-stdio/DOOR.SYS");
    door_sys.replace(door_sys.find("X:\\MAIN\\"), 8, "C:\\MAIN\\");
    Read read("DOOR.SYS", door_sys);
    read.Run();
    EXPECT_EQ(read.door.ctx.caller.written_by, B::kUnknown);
    EXPECT_EQ(read.door.ctx.caller.minutes_left.value, 256);
    EXPECT_EQ(read.door.ctx.s.TimeAllowed, 256);
  }
}

TEST(CallerRecordTest, EmulationFromEachFormatsWords) {
  struct Case {
    const char* name;
    std::vector<std::string> lines;
    E want;
  };
  auto lines = [](size_t count, size_t n, const std::string& text) {
    std::vector<std::string> out(count, "0");
    out[n - 1] = text;
    return out;
  };
  const Case cases[] = {
      {"DOOR32.SYS", lines(11, 10, "3"), E::kRipscrip},
      {"DOOR32.SYS", lines(11, 10, "2"), E::kAnsi},
      {"DOOR32.SYS", lines(11, 10, "0"), E::kAscii},
      {"DOOR32.SYS", lines(11, 10, "9"), E::kAscii},
      {"DOOR.SYS", lines(20, 20, "NG"), E::kAscii},
      {"DOOR.SYS", lines(20, 20, "gr"), E::kAnsi},
      {"DORINFO1.DEF", lines(12, 10, "2"), E::kAnsi},
      {"TRIBBS.SYS", lines(20, 20, "Y"), E::kRipscrip},
      {"CALLINFO.BBS", lines(29, 6, "MONO"), E::kAscii},
      {"SFDOORS.DAT", lines(11, 10, "FALSE"), E::kAscii},
      {"CHAIN.TXT", lines(21, 14, "0"), E::kAscii},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.name) + " " + std::to_string(c.want == E::kAscii));
    std::string bytes;
    for (const std::string& l : c.lines) bytes += l + "\n";
    const Caller record = CallerFromDropFile(DropReaderFor(c.name), bytes, "f", 0);
    EXPECT_EQ(record.emulation.value, c.want);
    EXPECT_TRUE(record.emulation.known());
  }
}

// The caller's password, in DOOR.SYS, TRIBBS.SYS, CALLINFO.BBS, SFDOORS.DAT
// and PCBOARD.SYS, is in nothing the readers leave.
TEST(CallerRecordTest, NoPasswordOutlivesTheReader) {
  const char* files[] = {
      "synchronet/DOOR.SYS-52/002207-socket/DOOR.SYS",   "synchronet/DOOR.SYS-31(GAP)/002235-socket/DOOR.SYS",
      "synchronet/TRIBBS.SYS/002300-socket/TRIBBS.SYS",  "synchronet/CALLINFO.BBS/002218-socket/CALLINFO.BBS",
      "synchronet/SFDOORS.DAT/002229-socket/SFDOORS.DAT", "synchronet/PCBOARD.SYS/002224-socket/PCBOARD.SYS",
  };
  for (const char* file : files) {
    SCOPED_TRACE(file);
    const std::string bytes = ReadReal(file);
    ASSERT_NE(bytes.find("SECRET1"), std::string::npos);
    Read read(BaseName(file), bytes, ReadNote(Folder(file)).written_seconds);
    read.Run();
    const DoorState& s = read.door.ctx.s;
    const Caller& c = read.door.ctx.caller;
    for (const std::string* text : {&s.InputUpper, &s.InputText, &s.UserName, &s.BbsName, &s.SysopName,
                                    &c.name.value, &c.alias.value, &c.location.value, &c.bbs_name.value,
                                    &c.sysop_name.value, &c.software.value}) {
      EXPECT_EQ(text->find("SECRET"), std::string::npos) << *text;
    }
  }
}

TEST(CallerRecordTest, ShortFilesOfTheNewFormatsNameWhatIsMissing) {
  struct Case {
    const char* name;
    std::string bytes;
    const char* failure;
  };
  const Case cases[] = {
      {"CHAIN.TXT", std::string(20, '\n'), "has 20 lines; line 21 (the COM port) is missing"},
      {"CALLINFO.BBS", "Caller\r\n", "has 1 line; line 29 (the COM port) is missing"},
      {"SFDOORS.DAT", "", "has 0 lines; line 11 (the security level) is missing"},
      {"PCBOARD.SYS", std::string(127, ' '), "has 127 bytes; a PCBOARD.SYS record needs 128"},
      {"EXITINFO.BBS", std::string(646, '\0'),
       "has 646 bytes; the caller's record up to its graphics mode needs 647"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Read read(c.name, c.bytes);
    try {
      read.Run();
      ADD_FAILURE() << "read";
    } catch (const FatalError& e) {
      EXPECT_EQ(e.kind(), ErrorKind::kTooShort);
      EXPECT_EQ(e.file(), read.path());
      EXPECT_EQ(e.failure(), c.failure);
    }
  }
}

// Every cut of the binary files is read within its bytes: what the cut
// holds whole is read, the rest unsaid.
TEST(CallerRecordTest, CutBinaryFilesReadOnlyWhatTheyHold) {
  const std::string pcboard = ReadReal("synchronet/PCBOARD.SYS/002224-socket/PCBOARD.SYS");
  const std::string exitinfo = ReadReal("synchronet/DORINFO1.DEF/002250-socket/EXITINFO.BBS");
  for (size_t n = 0; n <= pcboard.size(); ++n) {
    const Caller c = CallerFromPcboard(std::string_view(pcboard).substr(0, n), "p");
    EXPECT_EQ(c.name.known(), n >= 40) << n;  // the first name, then the full one at 84..108
    EXPECT_EQ(c.minutes_left.known(), n >= 111) << n;
  }
  for (size_t n = 0; n <= exitinfo.size(); ++n) {
    const Caller c = CallerFromExitinfo(std::string_view(exitinfo).substr(0, n), "e", 0);
    EXPECT_EQ(c.name.known(), n >= 243) << n;  // its length byte and a first character
    EXPECT_EQ(c.emulation.known(), n >= 647) << n;
  }
  // A length byte past its field's maximum is held to the maximum.
  std::string long_name = exitinfo;
  long_name.replace(241, 201, static_cast<char>(200) + std::string(200, 'A'));
  EXPECT_EQ(CallerFromExitinfo(long_name, "e", 0).name.value.size(), 35u);
}

// The door's configuration names the BBS and its sysop where the drop file
// does not.
TEST(CallerRecordTest, ConfigurationNamesStayWhereTheDropFileHasNone) {
  const char kConfig[] = "/door/TAPDEK.CFG";
  for (const char* file : {"synchronet/PCBOARD.SYS/002224-socket/PCBOARD.SYS", "wwiv/ALL/002101-none/chain.txt"}) {
    SCOPED_TRACE(file);
    Read read(BaseName(file), ReadReal(file));
    read.door.ctx.caller.bbs_name.Set("Config BBS", kConfig);
    read.door.ctx.caller.sysop_name.Set("Config Sysop", kConfig);
    read.door.ctx.caller.alias.Set("stale", kConfig);
    read.Run();
    const Caller& c = read.door.ctx.caller;
    const bool chain = BaseName(file) == "chain.txt";
    EXPECT_EQ(c.bbs_name.value, chain ? "My WWIV BBS" : "Config BBS");
    EXPECT_EQ(c.bbs_name.from, chain ? read.path() : kConfig);
    EXPECT_EQ(c.sysop_name.value, chain ? "The New Sysop" : "Config Sysop");
    // Nothing else of what was there before outlives the read.
    EXPECT_EQ(c.alias.value, chain ? "RIP CALLER" : "");
  }
}

TEST(CallerRecordTest, ReaderByName) {
  const std::pair<const char*, DropReader> cases[] = {
      {"DOOR32.SYS", DropReader::kDoor32},     {"DOOR.SYS", DropReader::kDoorSys},
      {"DOORFILE.SR", DropReader::kDoorSys},   {"DORINFO3.DEF", DropReader::kDorinfo},
      {"TRIBBS.SYS", DropReader::kTribbs},     {"CHAIN.TXT", DropReader::kChain},
      {"CALLINFO.BBS", DropReader::kCallinfo}, {"SFDOORS.DAT", DropReader::kSfdoors},
      {"PCBOARD.SYS", DropReader::kPcboard},   {"EXITINFO.BBS", DropReader::kExitinfo},
      {"XTRN.DAT", DropReader::kNone},         {"USERINFO.DAT", DropReader::kNone},
      {"", DropReader::kNone},
  };
  for (const auto& [name, reader] : cases) EXPECT_EQ(DropReaderFor(name), reader) << name;
}

}  // namespace
}  // namespace tapdek
