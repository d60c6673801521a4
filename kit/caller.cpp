#include "kit/caller.h"

namespace tapdek {

const char* EmulationName(Emulation e) {
  switch (e) {
    case Emulation::kAscii: return "ASCII";
    case Emulation::kAnsi: return "ANSI";
    case Emulation::kRipscrip: return "RIPscrip";
  }
  return "ASCII";
}

}  // namespace tapdek
