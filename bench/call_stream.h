#pragma once

// What a RIPscrip caller receives from one whole call of the door, cut where
// the door waits for the caller's reply. The benchmark's one way to the
// door's texts: the floor writes these bytes and the bench checks both
// programs against them.

#include <string>

#include "door/keyboard_scene.h"
#include "testing/expected_stream.h"

namespace tapdek::bench {

/// The RIPscrip query, after which the door waits for the reply.
inline constexpr char kRipQuery[] = "\x1b[0!";
/// What a RIPscrip 1.54 terminal answers to it.
inline constexpr char kRipReply[] = "RIPSCRIP015400";

struct CallStream {
  std::string to_query;     ///< everything up to and including the query
  std::string after_reply;  ///< the rest, sent after the reply window
  std::string Whole() const { return to_query + after_reply; }
};

inline CallStream RipCallStream() {
  const std::string whole = e2e::ExpectedCallerStream(true, KeyboardScene());
  const size_t query = whole.find(kRipQuery);
  const size_t cut = query == std::string::npos ? 0 : query + sizeof kRipQuery - 1;
  return {whole.substr(0, cut), whole.substr(cut)};
}

}  // namespace tapdek::bench
