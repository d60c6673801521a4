// The keyboard decoder (the sysop's or a caller's) on any bytes, cut into
// reads of any size and spaced by any time. Besides the sanitizers, it checks
// that every key is one the kit knows, that the keys are never longer than
// the bytes they came from, that read boundaries inside the timeout change
// nothing, and that the timeout always brings the decoder back to rest.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "platform/pure/key_decoder.h"

namespace {

void Check(bool ok) {
  if (!ok) std::abort();
}

void CheckKeys(const std::vector<std::string>& keys) {
  for (const std::string& k : keys) {
    if (k.size() == 1) {
      Check(k[0] != '\0');
    } else {
      Check(k.size() == 2 && k[0] == '\0');
      const int scan = static_cast<unsigned char>(k[1]);
      Check((scan >= 59 && scan <= 68) || (scan >= 71 && scan <= 83 && scan != 74 && scan != 76 && scan != 78) ||
            scan == 133 || scan == 134);
    }
  }
}

size_t Length(const std::vector<std::string>& keys) {
  size_t n = 0;
  for (const std::string& k : keys) n += k.size();
  return n;
}

tapdek::KeyDecoder Make(bool utf8, bool caller) {
  return caller ? tapdek::KeyDecoder::ForCaller() : tapdek::KeyDecoder(utf8);
}

void Append(std::vector<std::string>& to, std::vector<std::string>&& keys) {
  CheckKeys(keys);
  for (std::string& k : keys) to.push_back(std::move(k));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  // The first byte: the character set (or a caller's decoder), and how the
  // rest is cut into reads.
  const bool utf8 = (data[0] & 1) != 0;
  const bool caller = (data[0] & 2) != 0;
  const unsigned cut_seed = data[0] >> 2;
  const std::string_view bytes(reinterpret_cast<const char*>(data + 1), size - 1);

  // All at once, and in pieces at the same moment: the same keys.
  tapdek::KeyDecoder whole = Make(utf8, caller), pieces = Make(utf8, caller);
  std::vector<std::string> a, b;
  Append(a, whole.Feed(bytes, 0));
  for (size_t at = 0, n = 0; at < bytes.size(); at += n) {
    n = 1 + (at * 7 + cut_seed) % 13;
    Append(b, pieces.Feed(bytes.substr(at, n), 0));
  }
  Check(a == b);
  Check(Length(a) <= bytes.size());
  Check(whole.PendingTimeoutMs(0) == pieces.PendingTimeoutMs(0));

  // Spaced in time: a read's first byte says how long before it arrived.
  tapdek::KeyDecoder timed = Make(utf8, caller);
  std::vector<std::string> c;
  int64_t now = 0;
  for (size_t at = 0; at < bytes.size();) {
    const unsigned char head = static_cast<unsigned char>(bytes[at]);
    now += head % 4 == 0 ? tapdek::KeyDecoder::kSequenceTimeoutMs + head : head % 32;
    const size_t n = 1 + head % 16;
    Append(c, timed.Feed(bytes.substr(at, n), now));
    const int left = timed.PendingTimeoutMs(now);
    Check(left >= -1 && left <= tapdek::KeyDecoder::kSequenceTimeoutMs);
    at += n;
  }
  now += tapdek::KeyDecoder::kSequenceTimeoutMs;
  Append(c, timed.Expire(now));
  Check(timed.PendingTimeoutMs(now) == -1);
  Check(Length(c) <= bytes.size());
  return 0;
}
