#pragma once

// The drop files real BBSes wrote (kit/connection/testdata/real/), for the
// kit's tests (kit_tests defines TAPDEK_KIT_TESTDATA).

#include <fstream>
#include <sstream>
#include <string>

namespace tapdek::samples {

/// The bytes of `relative` under testdata/real/ ("wwiv/ALL/002101-none/chain.txt");
/// empty when it cannot be read.
inline std::string RealDropFile(const std::string& relative) {
  std::ifstream in(std::string(TAPDEK_KIT_TESTDATA) + "/real/" + relative, std::ios::binary);
  std::stringstream bytes;
  bytes << in.rdbuf();
  return bytes.str();
}

}  // namespace tapdek::samples
