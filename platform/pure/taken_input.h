#pragma once

#include <cstddef>
#include <deque>

namespace tapdek {

/// What a line has taken in and the door's loop has not yet had: the
/// caller's bytes not yet read, bounded so that a flooding caller cannot grow
/// them, and the news a call took in without showing it to the loop (bytes a
/// carrier look took, a loss), which the next Absorb reports.
class TakenInput {
 public:
  /// Bytes beyond this many unread ones are dropped.
  static constexpr size_t kCap = 64 * 1024;

  void Keep(const char* bytes, size_t n) {
    const size_t room = kCap - bytes_.size();
    bytes_.insert(bytes_.end(), bytes, bytes + (n < room ? n : room));
  }
  bool empty() const { return bytes_.empty(); }
  /// The next byte (0 to 255), or -1 when there is none.
  int Pop() {
    if (bytes_.empty()) return -1;
    const int byte = static_cast<unsigned char>(bytes_.front());
    bytes_.pop_front();
    return byte;
  }
  /// Moves up to `max` bytes into `out`; how many it moved.
  size_t Move(char* out, size_t max) {
    const size_t n = bytes_.size() < max ? bytes_.size() : max;
    for (size_t i = 0; i < n; ++i) out[i] = bytes_[i];
    bytes_.erase(bytes_.begin(), bytes_.begin() + static_cast<std::ptrdiff_t>(n));
    return n;
  }
  void Clear() { bytes_.clear(); }

  /// News the loop has not seen.
  void Unseen() { unseen_ = true; }
  /// After a look that shows the loop every byte there is (ByteWaiting,
  /// PurgeInput): of `news`, only a loss stays unseen.
  void Shown(bool news, bool lost) { unseen_ = lost && (unseen_ || news); }
  /// For Absorb: whether there is news, `news` or unseen; none is left unseen.
  bool Report(bool news) {
    news = news || unseen_;
    unseen_ = false;
    return news;
  }
  /// Nothing kept and nothing unseen (a closed line).
  void Reset() {
    bytes_.clear();
    unseen_ = false;
  }

 private:
  std::deque<char> bytes_;
  bool unseen_ = false;
};

}  // namespace tapdek
