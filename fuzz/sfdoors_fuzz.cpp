// SFDOORS.DAT as a BBS package (or a damaged disk) wrote it.

#include <cstddef>
#include <cstdint>
#include <string>

#include "fuzz/drop_file_fuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  tapdek::FakeDoor door("1");
  if (!tapdek::fuzz::ReadDropFile(door, data, size, "SFDOORS.DAT", tapdek::ReadSfdoors, 32767)) return 0;
  const tapdek::Caller& c = door.ctx.caller;
  for (const std::string* text : {&c.name.value, &c.alias.value, &c.location.value, &c.bbs_name.value,
                                  &c.sysop_name.value}) {
    // One line of the file, without its ends' blanks.
    FUZZ_CHECK(text->find_first_of("\r\n") == std::string::npos, *text);
    FUZZ_CHECK(text->empty() || (text->front() != ' ' && text->back() != ' '), *text);
  }
  return 0;
}
