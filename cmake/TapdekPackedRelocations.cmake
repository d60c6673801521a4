# TAPDEK_PACKED_RELOCATIONS: the link options that pack a static PIE's
# relative relocations (RELR), or none. lld before 15 spells it
# --pack-dyn-relocs=relr, later lld and GNU ld -z pack-relative-relocs. A
# static PIE applies them itself at its start, which takes a C library that
# knows the format (glibc 2.36 on): each spelling is tried on a program that
# is run, so that a C library that would leave the pointers unrelocated
# keeps the plain form.
include(CheckCXXSourceRuns)
set(tapdek_relr_probe [=[
#include <cstring>
static int Next(int x) { return x + 1; }
static const char* const kNames[] = {"a", "bb", "ccc"};
static int (*const kNext)(int) = Next;
int main() { return std::strlen(kNames[2]) == 3 && kNames[0][0] == 'a' && kNext(1) == 2 ? 0 : 1; }
]=])
set(TAPDEK_PACKED_RELOCATIONS "")
foreach(spelling IN ITEMS "-Wl,-z,pack-relative-relocs" "-Wl,--pack-dyn-relocs=relr")
  string(MAKE_C_IDENTIFIER "TAPDEK_RELR${spelling}" result)
  # Fatal warnings: a linker that does not know -z pack-relative-relocs
  # warns and links without it.
  set(CMAKE_REQUIRED_LINK_OPTIONS ${TAPDEK_DOOR_LINK_OPTIONS} ${spelling} -Wl,--fatal-warnings)
  set(CMAKE_REQUIRED_QUIET ON)
  check_cxx_source_runs("${tapdek_relr_probe}" ${result})
  unset(CMAKE_REQUIRED_LINK_OPTIONS)
  unset(CMAKE_REQUIRED_QUIET)
  if(${result})
    set(TAPDEK_PACKED_RELOCATIONS ${spelling})
    break()
  endif()
endforeach()
if(NOT TAPDEK_PACKED_RELOCATIONS)
  message(STATUS "packed relocations (RELR) not available: the door's start applies them one by one")
endif()
