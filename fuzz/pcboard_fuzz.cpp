// PCBOARD.SYS, binary, as a BBS package (or a damaged disk) wrote it.

#include <cstddef>
#include <cstdint>
#include <string>

#include "fuzz/drop_file_fuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  tapdek::FakeDoor door("1");
  if (!tapdek::fuzz::ReadDropFile(door, data, size, "PCBOARD.SYS", tapdek::ReadPcboard, 32767)) return 0;
  const tapdek::Caller& c = door.ctx.caller;
  FUZZ_CHECK(c.name.value.size() <= 35, c.name.value);
  FUZZ_CHECK(c.location.value.size() <= 25, c.location.value);
  return 0;
}
