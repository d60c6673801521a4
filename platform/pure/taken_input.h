#pragma once

#include <cstddef>
#include <cstring>
#include <memory>
#include <span>
#include <utility>

namespace tapdek {

/// What a line has taken in and the door's loop has not yet had: the
/// caller's bytes not yet read, bounded so that a flooding caller cannot grow
/// them, and the news a call took in without showing it to the loop (bytes a
/// carrier look took, a loss), which the next Absorb reports.
///
/// The bytes are kept in one buffer that the kernel reads into (Room, Took),
/// so that a look at the line needs no buffer of its own on the stack. It is
/// made at the first bytes, small, and grows only as far as the caller's
/// bytes fill it: a call that gets a short answer holds a few hundred bytes.
class TakenInput {
 public:
  /// Bytes beyond this many unread ones are dropped.
  static constexpr size_t kCap = 64 * 1024;
  /// The buffer's size at the first bytes.
  static constexpr size_t kFirstSize = 256;

  /// Where the next bytes go, for a read that takes up to its size; empty
  /// once kCap bytes wait unread. The read bytes are kept by Took.
  std::span<char> Room() {
    if (head_ == end_) head_ = end_ = 0;
    if (end_ == size_ && head_ > 0) {
      std::memmove(buffer_.get(), buffer_.get() + head_, end_ - head_);
      end_ -= head_;
      head_ = 0;
    }
    if (end_ == size_ && size_ < kCap) Grow();
    return {buffer_.get() + end_, size_ - end_};
  }
  /// Keeps `n` bytes written at the start of Room().
  void Took(size_t n) { end_ += n; }

  void Keep(const char* bytes, size_t n) {
    while (n > 0) {
      const std::span<char> room = Room();
      if (room.empty()) return;
      const size_t part = n < room.size() ? n : room.size();
      std::memcpy(room.data(), bytes, part);
      Took(part);
      bytes += part;
      n -= part;
    }
  }
  bool empty() const { return head_ == end_; }
  /// The next byte (0 to 255), or -1 when there is none.
  int Pop() {
    if (empty()) return -1;
    return static_cast<unsigned char>(buffer_[head_++]);
  }
  /// Moves up to `max` bytes into `out`; how many it moved.
  size_t Move(char* out, size_t max) {
    const size_t n = end_ - head_ < max ? end_ - head_ : max;
    if (n > 0) std::memcpy(out, buffer_.get() + head_, n);
    head_ += n;
    return n;
  }
  void Clear() { head_ = end_ = 0; }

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
    Clear();
    unseen_ = false;
  }

 private:
  // Called with the buffer full from its start.
  void Grow() {
    const size_t size = size_ == 0 ? kFirstSize : (size_ * 2 < kCap ? size_ * 2 : kCap);
    // Not value-initialised: only what the kernel writes is touched.
    std::unique_ptr<char[]> bigger(new char[size]);
    if (end_ > 0) std::memcpy(bigger.get(), buffer_.get(), end_);
    buffer_ = std::move(bigger);
    size_ = size;
  }

  std::unique_ptr<char[]> buffer_;
  size_t size_ = 0;
  size_t head_ = 0;  // the next byte to hand out
  size_t end_ = 0;   // past the last byte kept
  bool unseen_ = false;
};

}  // namespace tapdek
