#pragma once

// Drop files shaped as BBS packages write them, and node records, for the
// kit's tests: one caller, Joe User, security level 50, 60 minutes.

#include <string>
#include <vector>

#include "kit/connection/node_config.h"

namespace tapdek::samples {

/// Lines each ended with CR LF.
inline std::string Lines(const std::vector<std::string>& lines) {
  std::string out;
  for (const std::string& l : lines) out += l + "\r\n";
  return out;
}

// clang-format off
inline const std::string kSampleDoorSys = Lines({
    "COM1:", "38400", "8", "1", "38400", "Y", "Y", "Y", "Y", "JOE USER", "Anytown, USA",
    "555-555-1212", "555-555-1313", "SECRET", "50", "12", "12/20/26", "3600", "60", "GR", "24", "N",
    "1,2,3,4,5,6,7", "1", "12/31/99", "7", "Z", "0", "0", "0", "99999", "01/01/80", "/bbs/data/",
    "/bbs/data/", "Sam Sysop", "Joe", "00:00", "Y", "N", "Y", "7", "0", "12/20/26", "20:15", "19:00",
    "9999", "0", "0", "0", "None", "0", "0"});

/// DORINFO for a caller on `com` ("COM1").
inline std::string SampleDorinfo(const std::string& com) {
  return Lines({"MY BBS", "SAM", "SYSOP", com, "38400 BAUD,N,8,1", "0", "JOE", "USER", "ANYTOWN, USA", "1",
                "50", "60", "-1"});
}

inline const std::string kSampleTribbs = Lines({
    "7", "Joe User", "SECRET", "50", "N", "Y", "60", "555-555-1212", "Anytown, USA", "01/01/80", "1", "1",
    "38400", "38400", "Y", "Y", "My BBS", "Sam Sysop", "Joe"});

/// DOOR32.SYS of that comm type and handle.
inline std::string SampleDoor32(const std::string& comm_type = "0", const std::string& handle = "0") {
  return Lines({comm_type, handle, "38400", "My BBS 3.20", "7", "Joe User", "Joe", "50", "60", "1", "1"});
}
// clang-format on

/// One node record: the drop file's folder and name, the FOSSIL flag and
/// the speed, each in its field.
inline std::string Record(const std::string& dir, const std::string& name, const std::string& fossil = "",
                          const std::string& speed = "") {
  namespace nr = node_record;
  std::string r(nr::kSize, ' ');
  r.replace(nr::kDirOffset, dir.size(), dir);
  r.replace(nr::kNameOffset, name.size(), name);
  r.replace(nr::kFossilOffset, fossil.size(), fossil);
  r.replace(nr::kSpeedOffset, speed.size(), speed);
  return r;
}

}  // namespace tapdek::samples
