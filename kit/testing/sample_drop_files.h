#pragma once

// Drop files shaped as BBS packages write them, and node records, for the
// tests: one caller, Joe User, security level 50, 60 minutes.

#include <algorithm>
#include <string>
#include <vector>

#include "kit/connection/node_config.h"

namespace tapdek::samples {

/// Lines each ended with `eol` (CR LF unless said otherwise; "\n" for the
/// LF-only files of Linux BBS packages).
inline std::string Lines(const std::vector<std::string>& lines, const std::string& eol = "\r\n") {
  std::string out;
  for (const std::string& l : lines) out += l + eol;
  return out;
}

// clang-format off
/// DOOR.SYS's lines for a caller on `com` ("COM1:") named `user`.
inline std::vector<std::string> DoorSysLines(const std::string& com = "COM1:", const std::string& user = "JOE USER") {
  return {com, "38400", "8", "1", "38400", "Y", "Y", "Y", "Y", user, "Anytown, USA",
          "555-555-1212", "555-555-1313", "SECRET", "50", "12", "12/20/26", "3600", "60", "GR", "24", "N",
          "1,2,3,4,5,6,7", "1", "12/31/99", "7", "Z", "0", "0", "0", "99999", "01/01/80", "/bbs/data/",
          "/bbs/data/", "Sam Sysop", "Joe", "00:00", "Y", "N", "Y", "7", "0", "12/20/26", "20:15", "19:00",
          "9999", "0", "0", "0", "None", "0", "0"};
}

/// DORINFO's lines for a caller on `com` ("COM1").
inline std::vector<std::string> DorinfoLines(const std::string& com = "COM1") {
  return {"MY BBS", "SAM", "SYSOP", com, "38400 BAUD,N,8,1", "0", "JOE", "USER", "ANYTOWN, USA", "1",
          "50", "60", "-1"};
}

/// TRIBBS.SYS's lines for a caller on port `com` ("1").
inline std::vector<std::string> TribbsLines(const std::string& com = "1") {
  return {"7", "Joe User", "SECRET", "50", "N", "Y", "60", "555-555-1212", "Anytown, USA", "01/01/80",
          "1", com, "38400", "38400", "Y", "Y", "My BBS", "Sam Sysop", "Joe"};
}

/// DOOR32.SYS's lines: comm type 0 local, 1 an inherited descriptor
/// `handle`, 2 a telnet socket.
inline std::vector<std::string> Door32Lines(int comm_type = 0, int handle = 0) {
  return {std::to_string(comm_type), std::to_string(handle), "38400", "My BBS 3.20", "7", "Joe User", "Joe",
          "50", "60", "1", "1"};
}
// clang-format on

inline std::string DoorSysFile(const std::string& com = "COM1:", const std::string& user = "JOE USER",
                               const std::string& eol = "\r\n") {
  return Lines(DoorSysLines(com, user), eol);
}
inline std::string DorinfoFile(const std::string& com = "COM1", const std::string& eol = "\r\n") {
  return Lines(DorinfoLines(com), eol);
}
inline std::string TribbsFile(const std::string& com = "1", const std::string& eol = "\r\n") {
  return Lines(TribbsLines(com), eol);
}
inline std::string Door32File(int comm_type = 0, int handle = 0, const std::string& eol = "\r\n") {
  return Lines(Door32Lines(comm_type, handle), eol);
}

/// One node record: the drop file's folder and name, the FOSSIL flag, the
/// speed and the interrupt line, each in its field, blank-padded; a text
/// longer than its field is cut to it.
inline std::string NodeRecord(const std::string& dir, const std::string& name, const std::string& fossil = "",
                              const std::string& speed = "", const std::string& irq = "") {
  namespace nr = node_record;
  std::string r(nr::kSize, ' ');
  const auto put = [&r](size_t offset, size_t width, const std::string& text) {
    r.replace(offset, std::min(width, text.size()), text, 0, width);
  };
  put(nr::kDirOffset, nr::kDirWidth, dir);
  put(nr::kNameOffset, nr::kNameWidth, name);
  put(nr::kIrqOffset, nr::kIrqWidth, irq);
  put(nr::kFossilOffset, nr::kFossilWidth, fossil);
  put(nr::kSpeedOffset, nr::kSpeedWidth, speed);
  return r;
}

}  // namespace tapdek::samples
