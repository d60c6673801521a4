// The C++ runtime's default terminate handler, which std::terminate calls
// unless the program sets its own. Defined here, it keeps the runtime's
// verbose handler and its demangler out of the static link (only the door's
// static program is built with this file).

#include <exception>

#include "door/terminate_report.h"

namespace __gnu_cxx {
void __verbose_terminate_handler() { tapdek::ReportTerminate(); }
}  // namespace __gnu_cxx
