// SFDOORS.DAT as a BBS package (or a damaged disk) wrote it.

#include <cstddef>
#include <cstdint>

#include "fuzz/drop_file_fuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  tapdek::fuzz::ReadTextDropFile(data, size, "SFDOORS.DAT", tapdek::ReadSfdoors);
  return 0;
}
