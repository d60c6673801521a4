// DOOR32.SYS as a BBS package (or a damaged disk) wrote it; its comm type
// and handle name the caller's line.

#include <cstddef>
#include <cstdint>
#include <string>

#include "fuzz/drop_file_fuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  tapdek::FakeDoor door("1");
  tapdek::DropFileLine line;
  const auto reader = [&line](tapdek::DoorContext& ctx, const std::string& dir) {
    line = tapdek::ReadDoor32(ctx, dir);
  };
  if (!tapdek::fuzz::ReadDropFile(door, data, size, "DOOR32.SYS", reader)) return 0;
  const tapdek::DoorState& s = door.ctx.s;
  FUZZ_CHECK(s.ComPort == 0 || s.ComPort == 1, std::to_string(s.ComPort));
  FUZZ_CHECK(s.UserName.find_first_of("\r\n") == std::string::npos, s.UserName);
  FUZZ_CHECK(s.UserName.empty() || (s.UserName.front() != ' ' && s.UserName.back() != ' '), s.UserName);
  // The reader says what the file says of the line, and nothing else.
  FUZZ_CHECK(line.door32 && line.com_port == s.ComPort, std::to_string(line.com_port));
  FUZZ_CHECK((line.comm_type == 0) == (s.ComPort == 0), std::to_string(line.comm_type));
  FUZZ_CHECK(line.file == std::string(tapdek::fuzz::kDropDir) + "/DOOR32.SYS", line.file);
  return 0;
}
