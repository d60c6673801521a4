#pragma once

namespace tapdek {

/// What the program does when an assertion fails: says so on standard
/// error, as the C library words it ("PROGRAM: FILE:LINE: FUNCTION:
/// Assertion `EXPRESSION' failed."), and aborts. The C library's own report
/// checks whether standard error is a wide stream, which links its wide
/// printf: 2 KB of jump tables that every call's start would relocate.
[[noreturn]] void ReportAssertion(const char* assertion, const char* file, unsigned line,
                                  const char* function) noexcept;

}  // namespace tapdek
