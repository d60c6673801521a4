#include "kit/connection/drop_files.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "kit/door_end.h"
#include "kit/testing/sample_drop_files.h"
#include "platform/fakes/fake_clock.h"
#include "platform/fakes/fake_keyboard.h"
#include "platform/fakes/fake_screen.h"
#include "platform/fakes/fake_services.h"

namespace tapdek {
namespace {

using Lines = std::vector<std::string>;
using Reader = std::function<void(DoorContext&, const std::string&)>;

// The sample drop files' lines: Joe User, level 50, 60 minutes.
const Lines kDoorSys = samples::DoorSysLines();
const Lines kDorinfo = samples::DorinfoLines();
const Lines kTribbs = samples::TribbsLines();
const Lines kDoor32 = samples::Door32Lines(2, 5);

const char kDir[] = "/BBS/NODE1";

std::string Join(const Lines& lines, const std::string& end) {
  std::string out;
  for (const std::string& l : lines) out += l + end;
  return out;
}

// Line n (1-based) replaced.
Lines With(Lines lines, size_t n, const std::string& text) {
  lines.at(n - 1) = text;
  return lines;
}

// One door's services and record; a fresh one per case, since DoorState is
// not assignable.
struct Door {
  FakeClock clock;
  FakeWaiter waiter{clock};
  FakeKeyboard keyboard{clock};
  FakeScreen screen;
  FakeShell shell;
  FakeFileSystem files;
  FakeLineOpener lines;
  DoorContext ctx{DoorServices{screen, keyboard, clock, waiter, shell, files, lines}, "1"};

  Door(const std::string& name, const std::string& bytes) {
    ctx.s.DropFileName = name;
    files.Put(std::string(kDir) + "/" + name, bytes);
  }
  std::string path() const { return std::string(kDir) + "/" + ctx.s.DropFileName; }
};

struct Caller {
  int ComPort;
  int32_t BaudRate;
  int DataBits, Parity, StopBits;
  std::string UserName;
  int SecurityLevel, TimeAllowed, AnsiOn;
};

void ExpectCaller(const DoorState& s, const Caller& want) {
  EXPECT_EQ(s.ComPort, want.ComPort);
  EXPECT_EQ(s.BaudRate, want.BaudRate);
  EXPECT_EQ(s.DataBits, want.DataBits);
  EXPECT_EQ(s.Parity, want.Parity);
  EXPECT_EQ(s.StopBits, want.StopBits);
  EXPECT_EQ(s.UserName, want.UserName);
  EXPECT_EQ(s.SecurityLevel, want.SecurityLevel);
  EXPECT_EQ(s.TimeAllowed, want.TimeAllowed);
  EXPECT_EQ(s.AnsiOn, want.AnsiOn);
}

struct Format {
  const char* name;
  Reader read;
  const Lines* sample;
};
const Format kFormats[] = {
    {"DOOR.SYS", ReadDoorSys, &kDoorSys},
    {"DORINFO1.DEF", ReadDorinfo, &kDorinfo},
    {"TRIBBS.SYS", ReadTribbs, &kTribbs},
    {"DOOR32.SYS", ReadDoor32, &kDoor32},
};

// Reads `lines` in both line endings and checks each result.
void ExpectBothEndings(const char* name, const Reader& read, const Lines& lines,
                       const std::function<void(Door&)>& check) {
  for (const char* end : {"\r\n", "\n"}) {
    SCOPED_TRACE(end[0] == '\r' ? "CR LF" : "LF");
    Door door(name, Join(lines, end));
    read(door.ctx, kDir);
    check(door);
  }
}

TEST(DropFilesTest, SamplesGiveTheCallerInBothLineEndings) {
  const Caller joe_user = {1, 38400, 8, 0, 1, "JOE USER", 50, 60, 1};
  const Caller joe_mixed = {1, 38400, 8, 0, 1, "Joe User", 50, 60, 1};
  const Caller want[] = {joe_user, joe_user, joe_mixed, joe_mixed};
  for (size_t i = 0; i < std::size(kFormats); ++i) {
    SCOPED_TRACE(kFormats[i].name);
    ExpectBothEndings(kFormats[i].name, kFormats[i].read, *kFormats[i].sample,
                      [&](Door& door) { ExpectCaller(door.ctx.s, want[i]); });
  }
}

TEST(DropFilesTest, MissingFileNamesThePathAndTheFailure) {
  for (const Format& f : kFormats) {
    Door door(f.name, "");
    door.ctx.s.DropFileName = "OTHER.SYS";
    try {
      f.read(door.ctx, kDir);
      ADD_FAILURE() << f.name;
    } catch (const FatalError& e) {
      EXPECT_STREQ(e.what(), "/BBS/NODE1/OTHER.SYS: File not found");
    }
  }
}

// Every cut of every sample is read whole or ends with the end-of-file
// error; nothing is read outside the bytes (ASan watches).
TEST(DropFilesTest, CutFilesEndWithInputPastEndOfFile) {
  for (const Format& f : kFormats) {
    for (const char* end : {"\r\n", "\n"}) {
      const std::string bytes = Join(*f.sample, end);
      for (size_t cut = 0; cut <= bytes.size(); ++cut) {
        Door door(f.name, bytes.substr(0, cut));
        try {
          f.read(door.ctx, kDir);
          EXPECT_GT(cut, 0u) << f.name;
        } catch (const FatalError& e) {
          ASSERT_STREQ(e.what(), (door.path() + ": Input past end of file").c_str())
              << f.name << " cut at " << cut;
        }
      }
    }
  }
  // A file one line short of what its reader needs.
  const struct {
    const Format& format;
    size_t lines_needed;
  } needs[] = {{kFormats[0], 20}, {kFormats[1], 12}, {kFormats[2], 15}, {kFormats[3], 11}};
  for (const auto& n : needs) {
    const Lines& sample = *n.format.sample;
    Door whole(n.format.name, Join(Lines(sample.begin(), sample.begin() + n.lines_needed), "\n"));
    EXPECT_NO_THROW(n.format.read(whole.ctx, kDir)) << n.format.name;
    Door shorter(n.format.name,
                 Join(Lines(sample.begin(), sample.begin() + n.lines_needed - 1), "\n"));
    EXPECT_THROW(n.format.read(shorter.ctx, kDir), FatalError) << n.format.name;
  }
}

TEST(DropFilesTest, DoorSysLines) {
  const struct {
    const char* what;
    Lines lines;
    std::function<void(const DoorState&)> check;
  } cases[] = {
      {"7 data bits", With(kDoorSys, 3, "7"),
       [](const DoorState& s) {
         EXPECT_EQ(s.DataBits, 7);
         EXPECT_EQ(s.Parity, 1);
         EXPECT_EQ(s.StopBits, 2);
       }},
      {"data bits N", With(kDoorSys, 3, "N"),
       [](const DoorState& s) {
         EXPECT_EQ(s.DataBits, 0);
         EXPECT_EQ(s.Parity, 0);
         EXPECT_EQ(s.StopBits, 0);
       }},
      {"gr in lower case", With(kDoorSys, 20, "gr"),
       [](const DoorState& s) { EXPECT_EQ(s.AnsiOn, 0); }},
      {"NG", With(kDoorSys, 20, "NG"), [](const DoorState& s) { EXPECT_EQ(s.AnsiOn, 0); }},
      {"GR with blanks", With(kDoorSys, 20, "  GR  "),
       [](const DoorState& s) { EXPECT_EQ(s.AnsiOn, 1); }},
      {"COM0:", With(kDoorSys, 1, "COM0:"), [](const DoorState& s) { EXPECT_EQ(s.ComPort, 0); }},
      {"COM2:", With(kDoorSys, 1, "COM2:"), [](const DoorState& s) { EXPECT_EQ(s.ComPort, 2); }},
      {"short port field", With(kDoorSys, 1, "CO"),
       [](const DoorState& s) { EXPECT_EQ(s.ComPort, 0); }},
      {"empty data bits", With(kDoorSys, 3, ""),
       [](const DoorState& s) { EXPECT_EQ(s.DataBits, 0); }},
      {"level 32001", With(kDoorSys, 15, "32001"),
       [](const DoorState& s) { EXPECT_EQ(s.SecurityLevel, 32000); }},
      {"level 32000", With(kDoorSys, 15, "32000"),
       [](const DoorState& s) { EXPECT_EQ(s.SecurityLevel, 32000); }},
      {"huge level", With(kDoorSys, 15, "99999999999"),
       [](const DoorState& s) { EXPECT_EQ(s.SecurityLevel, 32000); }},
      {"level below 16 bits", With(kDoorSys, 15, "-40000"),
       [](const DoorState& s) { EXPECT_EQ(s.SecurityLevel, -32768); }},
      {"time beyond 16 bits", With(kDoorSys, 19, "99999"),
       [](const DoorState& s) { EXPECT_EQ(s.TimeAllowed, 32767); }},
      {"quoted name keeps its comma", With(kDoorSys, 10, "\"User, Joe\""),
       [](const DoorState& s) {
         EXPECT_EQ(s.UserName, "User, Joe");
         EXPECT_EQ(s.SecurityLevel, 50);
       }},
      // The rest of the name becomes line 11's read, and every later read
      // takes the line before its own.
      {"comma in the name", With(kDoorSys, 10, "User, Joe"),
       [](const DoorState& s) {
         EXPECT_EQ(s.UserName, "User");
         EXPECT_EQ(s.SecurityLevel, 555);
         EXPECT_EQ(s.TimeAllowed, 12);
         EXPECT_EQ(s.AnsiOn, 0);
       }},
      // BAUD is read as line 3, and the name comes from line 9.
      {"text after the speed", With(kDoorSys, 2, "2400 BAUD"),
       [](const DoorState& s) {
         EXPECT_EQ(s.BaudRate, 2400);
         EXPECT_EQ(s.DataBits, 0);
         EXPECT_EQ(s.UserName, "Y");
       }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    ExpectBothEndings("DOOR.SYS", ReadDoorSys, c.lines, [&](Door& d) { c.check(d.ctx.s); });
  }
}

TEST(DropFilesTest, DorinfoSpeedLineAndFlags) {
  const struct {
    const char* line5;
    int32_t baud;
    int data_bits, parity, stop_bits;
  } speeds[] = {
      {"19200 BAUD,N,8,1", 19200, 8, 0, 1},
      {"0 BAUD,N,8,1", 0, 8, 0, 1},
      {"2400 BAUD,E,7,1", 2400, 7, 1, 2},
      // A trailing blank moves both windows: the comma is the data bits.
      {"2400 BAUD,N,8,1 ", 2400, 0, 0, 0},
      {"2400", 0, 4, 0, 0},
      {"81", 0, 0, 0, 0},
      {"", 0, 0, 0, 0},
  };
  for (const auto& c : speeds) {
    SCOPED_TRACE(c.line5);
    ExpectBothEndings("DORINFO1.DEF", ReadDorinfo, With(kDorinfo, 5, c.line5), [&](Door& d) {
      EXPECT_EQ(d.ctx.s.BaudRate, c.baud);
      EXPECT_EQ(d.ctx.s.DataBits, c.data_bits);
      EXPECT_EQ(d.ctx.s.Parity, c.parity);
      EXPECT_EQ(d.ctx.s.StopBits, c.stop_bits);
      EXPECT_EQ(d.ctx.s.UserName, "JOE USER");
    });
  }
  for (const char* graphics : {"2", "3", "01"}) {
    ExpectBothEndings("DORINFO1.DEF", ReadDorinfo, With(kDorinfo, 10, graphics),
                      [](Door& d) { EXPECT_EQ(d.ctx.s.AnsiOn, 0); });
  }
  ExpectBothEndings("DORINFO1.DEF", ReadDorinfo, With(kDorinfo, 4, "COM0"),
                    [](Door& d) { EXPECT_EQ(d.ctx.s.ComPort, 0); });
  ExpectBothEndings("DORINFO1.DEF", ReadDorinfo, With(kDorinfo, 11, "32001"),
                    [](Door& d) { EXPECT_EQ(d.ctx.s.SecurityLevel, 32000); });
}

TEST(DropFilesTest, TribbsPortAndFlags) {
  ExpectBothEndings("TRIBBS.SYS", ReadTribbs, With(kTribbs, 13, "0"), [](Door& d) {
    EXPECT_EQ(d.ctx.s.ComPort, 0);
    EXPECT_EQ(d.ctx.s.BaudRate, 0);
  });
  ExpectBothEndings("TRIBBS.SYS", ReadTribbs, With(kTribbs, 12, "2"),
                    [](Door& d) { EXPECT_EQ(d.ctx.s.ComPort, 2); });
  ExpectBothEndings("TRIBBS.SYS", ReadTribbs, With(kTribbs, 6, "y"),
                    [](Door& d) { EXPECT_EQ(d.ctx.s.AnsiOn, 0); });
  ExpectBothEndings("TRIBBS.SYS", ReadTribbs, With(kTribbs, 4, "32001"),
                    [](Door& d) { EXPECT_EQ(d.ctx.s.SecurityLevel, 32000); });
}

TEST(DropFilesTest, Door32CommTypeAndEmulation) {
  const struct {
    const char* type;
    const char* handle;
    int com_port;
    int comm_type, handle_value;
  } comms[] = {
      {"0", "0", 0, 0, 0},
      {"1", "7", 1, 1, 7},
      {"2", "5", 1, 2, 5},
      {"2", "-1", 1, 2, -1},  // as the file says: what to make of it is the line choice's
      {"3", "5", 1, 3, 5},
  };
  for (const auto& c : comms) {
    SCOPED_TRACE(std::string("type ") + c.type);
    Door d("DOOR32.SYS", Join(With(With(kDoor32, 1, c.type), 2, c.handle), "\n"));
    const DropFileLine line = ReadDoor32(d.ctx, kDir);
    EXPECT_EQ(d.ctx.s.ComPort, c.com_port);
    EXPECT_TRUE(line.door32);
    EXPECT_EQ(line.comm_type, c.comm_type);
    EXPECT_EQ(line.handle, c.handle_value);
    EXPECT_EQ(line.file, d.path());
    EXPECT_TRUE(d.lines.opened.empty());  // the reader opens no line
  }
  for (int emulation = 0; emulation <= 5; ++emulation) {
    SCOPED_TRACE(emulation);
    ExpectBothEndings(
        "DOOR32.SYS", ReadDoor32, With(kDoor32, 10, std::to_string(emulation)),
        [&](Door& d) { EXPECT_EQ(d.ctx.s.AnsiOn, emulation >= 1 && emulation <= 4 ? 1 : 0); });
  }
  ExpectBothEndings("DOOR32.SYS", ReadDoor32, With(With(kDoor32, 6, " User, Joe "), 8, "40000"),
                    [](Door& d) {
                      EXPECT_EQ(d.ctx.s.UserName, "User, Joe");
                      EXPECT_EQ(d.ctx.s.SecurityLevel, 32000);
                      EXPECT_EQ(d.ctx.s.TimeAllowed, 60);
                    });
}

}  // namespace
}  // namespace tapdek
