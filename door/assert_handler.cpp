// The C library's report of a failed assertion, which its own start-up code
// names. Defined here, it keeps the library's wide printf out of the static
// link (only the door's static program is built with this file).

#include "door/assert_report.h"

extern "C" [[noreturn]] void __assert_fail(const char* assertion, const char* file, unsigned line,
                                           const char* function) noexcept {
  tapdek::ReportAssertion(assertion, file, line, function);
}
