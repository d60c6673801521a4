#pragma once

namespace tapdek {

/// What the program does when the C++ runtime gives up (an exception with no
/// handler, a throw from a noexcept function): says so on standard error,
/// with the exception's type and what() when there is one, and aborts.
/// The runtime's own report demangles the type's name, and its demangler
/// brings 3 KB of tables that every call's start would relocate.
[[noreturn]] void ReportTerminate() noexcept;

}  // namespace tapdek
