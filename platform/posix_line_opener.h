#pragma once

#include "platform/line_opener.h"

namespace tapdek {

/// Lines from the environment: TAPDEK_COMn for COM n (1 to 9), TAPDEK_LINE for
/// the line that stands for every port.
class PosixLineOpener : public LineOpener {
 public:
  std::string LineForPort(int com_port) override;
  std::string ForcedLine() override;
  std::unique_ptr<Line> Open(const std::string& line_name, std::string& error) override;
};

/// True when TAPDEK_LINE or any TAPDEK_COMn (1 to 9) names stdio.
bool AnyLineIsStdio();

}  // namespace tapdek
