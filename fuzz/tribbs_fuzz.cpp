// TRIBBS.SYS as a BBS package (or a damaged disk) wrote it.

#include <cstddef>
#include <cstdint>

#include "fuzz/drop_file_fuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  tapdek::FakeDoor door("1");
  tapdek::fuzz::ReadDropFile(door, data, size, "TRIBBS.SYS", tapdek::ReadTribbs);
  return 0;
}
