// CHAIN.TXT as WWIV or Synchronet (or a damaged disk) wrote it.

#include <cstddef>
#include <cstdint>

#include "fuzz/drop_file_fuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  tapdek::fuzz::ReadTextDropFile(data, size, "CHAIN.TXT", tapdek::ReadChain);
  return 0;
}
