#pragma once

#include <cstdio>
#include <cstdlib>
#include <string>

// A broken property of a reader: named on standard error, then an abort, so
// libFuzzer keeps the input as a crash.
#define FUZZ_CHECK(cond, what)                                                   \
  do {                                                                           \
    if (!(cond)) {                                                               \
      std::fprintf(stderr, "%s:%d: %s: %s\n", __FILE__, __LINE__, #cond,         \
                   std::string(what).c_str());                                   \
      std::abort();                                                              \
    }                                                                            \
  } while (0)
