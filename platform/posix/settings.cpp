#include "platform/posix/settings.h"

#include <cstdlib>

namespace tapdek {

std::string Setting(const std::string& name) {
  const char* value = std::getenv(name.c_str());
  return value ? value : "";
}

}  // namespace tapdek
