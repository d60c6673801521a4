#pragma once

#include "platform/line_opener.h"

namespace tapdek {

/// Lines from the environment: TAPDEK_COMn for COM n (1 to 9).
class PosixLineOpener : public LineOpener {
 public:
  std::string LineForPort(int com_port) override;
  std::unique_ptr<Line> Open(const std::string& line_name, Error& error) override;
};

/// True when the caller may be on standard input and output: the named line
/// (the one that stands for every port; empty when none is named) is stdio,
/// or none is named and a TAPDEK_COMn (1 to 9) is stdio.
bool AnyLineIsStdio(const std::string& named_line);

/// The highest descriptor number the named line or a TAPDEK_COMn (1 to 9)
/// names as fd:N or telnet-fd:N; -1 for none.
int HighestNamedDescriptor(const std::string& named_line);

}  // namespace tapdek
