#include "platform/pure/passwd_name.h"

namespace tapdek {

std::string PasswdName(std::string_view text, unsigned long uid) {
  while (!text.empty()) {
    const size_t end = text.find('\n');
    const std::string_view line = text.substr(0, end);
    text = end == std::string_view::npos ? std::string_view() : text.substr(end + 1);
    const size_t name_end = line.find(':');
    if (name_end == 0 || name_end == std::string_view::npos || line[0] == '#' || line[0] == '+' || line[0] == '-')
      continue;
    const size_t uid_start = line.find(':', name_end + 1);
    if (uid_start == std::string_view::npos) continue;
    const size_t uid_end = line.find(':', uid_start + 1);
    if (uid_end == std::string_view::npos) continue;
    const std::string_view digits = line.substr(uid_start + 1, uid_end - uid_start - 1);
    if (digits.empty() || digits.size() > 10) continue;
    unsigned long value = 0;
    bool number = true;
    for (const char c : digits) {
      if (c < '0' || c > '9') number = false;
      value = value * 10 + static_cast<unsigned long>(c - '0');
    }
    if (number && value == uid) return std::string(line.substr(0, name_end));
  }
  return {};
}

}  // namespace tapdek
