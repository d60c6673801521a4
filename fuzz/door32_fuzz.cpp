// DOOR32.SYS as a BBS package (or a damaged disk) wrote it; its comm type
// and handle name the caller's line.

#include <cstddef>
#include <cstdint>
#include <string>

#include "fuzz/drop_file_fuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  tapdek::FakeDoor door("1");
  if (!tapdek::fuzz::ReadDropFile(door, data, size, "DOOR32.SYS", tapdek::ReadDoor32)) return 0;
  const tapdek::DoorState& s = door.ctx.s;
  FUZZ_CHECK(s.ComPort == 0 || s.ComPort == 1, std::to_string(s.ComPort));
  FUZZ_CHECK(s.UserName.find_first_of("\r\n") == std::string::npos, s.UserName);
  FUZZ_CHECK(s.UserName.empty() || (s.UserName.front() != ' ' && s.UserName.back() != ' '), s.UserName);
  // A remote caller's line is a descriptor of the handle, and nothing else.
  door.ctx.comm.driver().Init(0);
  FUZZ_CHECK(door.lines.opened.size() == 1, "one line opened");
  const std::string& line = door.lines.opened.front();
  if (s.ComPort == 0) {
    FUZZ_CHECK(line == "COM1", line);
  } else {
    const size_t colon = line.find(':');
    FUZZ_CHECK(colon != std::string::npos, line);
    const std::string kind = line.substr(0, colon), handle = line.substr(colon + 1);
    FUZZ_CHECK(kind == "fd" || kind == "telnet-fd", line);
    FUZZ_CHECK(!handle.empty() && handle.find_first_not_of("0123456789") == std::string::npos, line);
  }
  return 0;
}
