#pragma once

#include <algorithm>
#include <cstdint>
#include <deque>
#include <limits>
#include <string>
#include <vector>

#include "platform/fakes/fake_clock.h"
#include "platform/line.h"

namespace tapdek {

/// A scripted caller: bytes that arrive at given fake times, a hang-up at a
/// time or after so many bytes sent, and a record of everything received.
class FakeLine : public Line, public FakeEventSource {
 public:
  explicit FakeLine(FakeClock& clock) : clock_(clock) {}

  // --- script ---
  void Feed(const std::string& bytes) { FeedAt(clock_.MonotonicMs(), bytes); }
  /// Bytes arrive in the order of their times (in the order fed for one time),
  /// however late the door reads them.
  void FeedAt(int64_t at_ms, const std::string& bytes) {
    const auto later = std::upper_bound(pending_.begin(), pending_.end(), at_ms,
                                        [](int64_t at, const Item& item) { return at < item.at; });
    pending_.insert(later, {at_ms, bytes});
  }
  /// When the door has sent `query`, `reply` arrives delay_ms later (once).
  void ReplyTo(const std::string& query, const std::string& reply, int delay_ms = 50) {
    replies_.push_back({query, reply, delay_ms, false});
  }
  void HangUp() { hangup_at_ = clock_.MonotonicMs(); }
  /// The caller takes no more output: the line gives the caller up now, as
  /// one whose sends stalled.
  void StopReading() {
    stopped_reading_ = true;
    HangUp();
  }
  void HangUpAt(int64_t at_ms) { hangup_at_ = at_ms; }
  /// The carrier drops once this many bytes have been sent; the rest is lost.
  void HangUpAfterSent(size_t bytes) { hangup_after_sent_ = bytes; }
  /// OutputEmpty answers false this many times before it answers true.
  void SetBusyPolls(int polls) { busy_polls_ = polls; }

  // --- what happened ---
  const std::string& sent() const { return sent_; }
  /// What had been sent when the door last flushed the line.
  const std::string& flushed() const { return flushed_; }
  void ClearSent() { sent_.clear(); }
  bool closed() const { return closed_; }
  int purges() const { return purges_; }
  const LineSettings& settings() const { return settings_; }
  bool configured() const { return configured_; }

  // --- Line ---
  void Configure(const LineSettings& s) override {
    settings_ = s;
    configured_ = true;
  }
  bool Send(std::string_view bytes) override {
    for (char c : bytes) {
      if (!CarrierDetect()) return false;
      sent_.push_back(c);
      if (sent_.size() >= hangup_after_sent_) hangup_at_ = std::min(hangup_at_, clock_.MonotonicMs());
    }
    for (Reply& r : replies_) {
      if (!r.done && sent_.find(r.query) != std::string::npos) {
        r.done = true;
        FeedAt(clock_.MonotonicMs() + r.delay_ms, r.reply);
      }
    }
    return CarrierDetect() || bytes.empty();
  }
  bool Flush() override {
    flushed_ = sent_;
    return CarrierDetect();
  }
  bool CarrierDetect() override { return !closed_ && clock_.MonotonicMs() < hangup_at_; }
  bool StoppedReading() const override { return stopped_reading_; }
  bool ByteWaiting() override {
    Arrive();
    return !rx_.empty() && CarrierDetect();
  }
  int ReadByte() override {
    Arrive();
    if (rx_.empty()) return -1;
    const int b = static_cast<unsigned char>(rx_.front());
    rx_.pop_front();
    return b;
  }
  void PurgeInput() override {
    Arrive();
    rx_.clear();
    ++purges_;
  }
  bool OutputEmpty() override {
    if (busy_polls_ > 0) {
      --busy_polls_;
      return false;
    }
    return true;
  }
  void Close() override { closed_ = true; }

  int64_t NextEventMs() const override {
    const int64_t now = clock_.MonotonicMs();
    int64_t next = std::numeric_limits<int64_t>::max();
    for (const Item& p : pending_)
      if (p.at > now && p.at < next) next = p.at;
    if (hangup_at_ > now && hangup_at_ < next) next = hangup_at_;
    return next;
  }
  int64_t NextSleepEndMs() const override {
    return hangup_at_ > clock_.MonotonicMs() ? hangup_at_ : std::numeric_limits<int64_t>::max();
  }

 private:
  struct Item {
    int64_t at;
    std::string bytes;
  };
  struct Reply {
    std::string query, reply;
    int delay_ms;
    bool done;
  };
  void Arrive() {
    const int64_t now = clock_.MonotonicMs();
    for (auto it = pending_.begin(); it != pending_.end();) {
      if (it->at <= now) {
        rx_.insert(rx_.end(), it->bytes.begin(), it->bytes.end());
        it = pending_.erase(it);
      } else {
        ++it;
      }
    }
  }

  FakeClock& clock_;
  std::vector<Item> pending_;
  std::vector<Reply> replies_;
  std::deque<char> rx_;
  std::string sent_;
  std::string flushed_;
  int64_t hangup_at_ = std::numeric_limits<int64_t>::max();
  bool stopped_reading_ = false;
  size_t hangup_after_sent_ = std::numeric_limits<size_t>::max();
  int busy_polls_ = 0;
  int purges_ = 0;
  bool closed_ = false;
  bool configured_ = false;
  LineSettings settings_;
};

}  // namespace tapdek
