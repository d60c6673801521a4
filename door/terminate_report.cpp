#include "door/terminate_report.h"

#include <cxxabi.h>

#include <cstdio>
#include <cstdlib>
#include <exception>
#include <typeinfo>

namespace tapdek {

void ReportTerminate() noexcept {
  static bool reporting = false;
  if (reporting) std::abort();  // the report itself went wrong
  reporting = true;
  std::fputs("terminate called", stderr);
  if (const std::type_info* type = abi::__cxa_current_exception_type()) {
    std::fprintf(stderr, " after throwing an instance of '%s'", type->name());
    try {
      throw;
    } catch (const std::exception& e) {
      std::fprintf(stderr, "\n  what():  %s", e.what());
    } catch (...) {
    }
  }
  std::fputs("\n", stderr);
  std::abort();
}

}  // namespace tapdek
