#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/pure/key_decoder.h"

namespace tapdek {

/// The caller's received bytes on their way to keys: the call's context holds
/// it, so a sequence split across reads, or across two of the kit's key
/// reads, stays whole. Only the kit's key routines feed it; a door that reads
/// the line itself never pays for it.
class CallerKeys {
 public:
  /// One byte received at now_ms.
  void Feed(unsigned char byte, int64_t now_ms) { Take(decoder_.Feed(std::string_view(reinterpret_cast<const char*>(&byte), 1), now_ms)); }
  /// Ends a sequence whose time ran out by now_ms.
  void Expire(int64_t now_ms) { Take(decoder_.Expire(now_ms)); }
  /// Milliseconds until Expire acts; -1 when nothing is pending.
  int PendingTimeoutMs(int64_t now_ms) const { return decoder_.PendingTimeoutMs(now_ms); }

  bool HasKey() const { return !ready_.empty(); }
  /// The next decoded key in the PC's form (Keyboard); empty when none.
  std::string TakeKey() {
    if (ready_.empty()) return {};
    std::string key = std::move(ready_.front());
    ready_.erase(ready_.begin());
    return key;
  }
  /// Forgets keys and a part sequence, as the line's input is discarded.
  void Clear() {
    decoder_ = KeyDecoder::ForCaller();
    ready_.clear();
  }

 private:
  void Take(std::vector<std::string>&& keys) {
    for (std::string& k : keys) {
      // Enter arrives as CR LF from many telnet clients: one key.
      const bool line_feed_of_enter = k == "\n" && after_cr_;
      after_cr_ = k == "\r";
      if (!line_feed_of_enter) ready_.push_back(std::move(k));
    }
  }

  KeyDecoder decoder_ = KeyDecoder::ForCaller();
  // At most the two keys one byte can end (Alt: ESC and the key); a vector
  // costs a call that never reads keys no allocation.
  std::vector<std::string> ready_;
  bool after_cr_ = false;
};

}  // namespace tapdek
