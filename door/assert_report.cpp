#include "door/assert_report.h"

#include <errno.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>

namespace tapdek {

void ReportAssertion(const char* assertion, const char* file, unsigned line, const char* function) noexcept {
  // Formatted into a buffer and written in one write: the failure may have
  // come from inside stdio or malloc, whose state is not to be trusted.
  char text[1024];
  const char* program = program_invocation_short_name;
  const bool named = program != nullptr && program[0] != '\0';
  const int n = std::snprintf(text, sizeof text, "%s%s%s:%u: %s%sAssertion `%s' failed.\n", named ? program : "",
                              named ? ": " : "", file, line, function != nullptr ? function : "",
                              function != nullptr ? ": " : "", assertion);
  if (n > 0) {
    size_t left = static_cast<size_t>(n) < sizeof text ? static_cast<size_t>(n) : sizeof text - 1;
    const char* at = text;
    while (left > 0) {
      const ssize_t wrote = write(STDERR_FILENO, at, left);
      if (wrote < 0 && errno == EINTR) continue;
      if (wrote <= 0) break;
      at += wrote;
      left -= static_cast<size_t>(wrote);
    }
  }
  std::abort();
}

}  // namespace tapdek
