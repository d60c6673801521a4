#pragma once

#include "platform/setup_probe.h"

namespace tapdek {

class PosixSetupProbe : public SetupProbe {
 public:
  bool ProbeLine(const std::string& line_name, std::string& found, std::string& error,
                 ErrorKind& kind) override;
  bool ProbeConsole(const std::string& setting, bool line_is_stdio, std::string& found,
                    std::string& error) override;
  bool ProbeAppend(const std::string& path, std::string& found, std::string& error) override;
  bool FolderExists(const std::string& path) override;
  std::string UserName() override;
  std::string AbsolutePath(const std::string& path) override;
  std::string FoundPath(const std::string& path) override;
};

}  // namespace tapdek
