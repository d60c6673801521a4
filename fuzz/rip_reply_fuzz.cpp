// The RIPscrip query's reply window: whatever the caller's terminal sends,
// in pieces at any moments, and a hang-up at any moment.

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "fuzz/fuzz_check.h"
#include "kit/connection/graphics_detect.h"
#include "kit/door_end.h"
#include "kit/testing/fake_door.h"

namespace {

struct Piece {
  int64_t at_ms;
  std::string bytes;
};

}  // namespace

// Input: a flags byte (bit 0: the caller hangs up; bit 1: the call starts
// just before midnight), a byte for the start's fraction of a second, a
// byte for the hang-up's moment (in 10 ms), then pieces: a byte for the
// moment (in 10 ms after the query), a length byte and the bytes.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 3) return 0;
  const bool hang_up = data[0] & 1;
  const double start = ((data[0] & 2) ? 86399.0 : 43200.0) + data[1] / 256.0;
  const int64_t hang_up_ms = data[2] * 10;
  std::vector<Piece> pieces;
  for (size_t i = 3; i + 2 <= size;) {
    const int64_t at = data[i] * 10;
    const size_t len = std::min<size_t>(data[i + 1], size - i - 2);
    pieces.push_back({at, std::string(reinterpret_cast<const char*>(data) + i + 2, len)});
    i += 2 + len;
  }

  tapdek::FakeDoor door;
  door.clock.SetTimeOfDay(start);
  door.OpenRemote();
  door.ctx.s.TimeAllowed = 60;
  door.ctx.s.StartSeconds = static_cast<int32_t>(std::floor(start + 0.5));
  for (const Piece& p : pieces) door.line.FeedAt(p.at_ms, p.bytes);
  if (hang_up) door.line.HangUpAt(hang_up_ms);

  try {
    tapdek::DetectGraphics(door.ctx);
  } catch (const tapdek::DoorEnd&) {
    FUZZ_CHECK(hang_up, "the door ended on a caller still there");
    return 0;
  }
  // The window is over one second and at most two long, so what comes in
  // the first second counts, and what comes after two does not (a
  // millisecond more for the rounding up to the change of second).
  FUZZ_CHECK(door.clock.MonotonicMs() > 1000 && door.clock.MonotonicMs() <= 2001,
             std::to_string(door.clock.MonotonicMs()));
  // Waiting, not spinning: one wait to each piece, each change of second.
  FUZZ_CHECK(door.waiter.waits() <= static_cast<int64_t>(pieces.size()) + 4, std::to_string(door.waiter.waits()));
  FUZZ_CHECK(!hang_up || hang_up_ms > 1000, "a hang-up in the window went unseen");
  if (hang_up && hang_up_ms <= 2001) return 0;
  // Bytes typed ahead of the query are purged; the rest arrive in time order.
  std::stable_sort(pieces.begin(), pieces.end(), [](const Piece& a, const Piece& b) { return a.at_ms < b.at_ms; });
  std::string reply;
  bool late = false;  // bytes that may or may not fall inside the window
  for (const Piece& p : pieces) {
    if (p.at_ms > 0 && p.at_ms < 1000) reply += p.bytes;
    if (p.at_ms >= 1000 && p.at_ms <= 2001 && !p.bytes.empty()) late = true;
  }
  if (reply.size() >= 3 || !late) {
    FUZZ_CHECK(door.ctx.s.RipCapable == (reply.compare(0, 3, "RIP") == 0 ? 1 : 0), reply);
  }
  return 0;
}
