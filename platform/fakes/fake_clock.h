#pragma once

#include <cmath>
#include <cstdint>
#include <functional>
#include <limits>
#include <stdexcept>
#include <vector>

#include "platform/clock.h"
#include "platform/waiter.h"

namespace tapdek {

/// A clock that only moves when a test (or FakeWaiter) moves it.
class FakeClock : public Clock {
 public:
  explicit FakeClock(double time_of_day = 12 * 3600.0) : start_(time_of_day) {}

  double SecondsSinceMidnight() override {
    return std::fmod(start_ + static_cast<double>(now_ms_) / 1000.0, 86400.0);
  }
  int64_t MonotonicMs() override { return now_ms_; }

  void Advance(int64_t ms) { now_ms_ += ms; }
  void SetTimeOfDay(double seconds) { start_ = seconds - static_cast<double>(now_ms_) / 1000.0; }

 private:
  double start_;
  int64_t now_ms_ = 0;
};

/// Something scripted in fake time (a line, a keyboard).
class FakeEventSource {
 public:
  virtual ~FakeEventSource() = default;
  /// Monotonic time of the next scripted event after now, or INT64_MAX.
  virtual int64_t NextEventMs() const = 0;
  /// The next scripted event that ends a sleep; for a line only its hang-up.
  virtual int64_t NextSleepEndMs() const { return NextEventMs(); }
};

/// Moves the fake clock forward to the timeout or to the next scripted event,
/// whichever comes first. A wait without limit and with nothing scheduled is a
/// test that would hang: it throws.
class FakeWaiter : public Waiter {
 public:
  explicit FakeWaiter(FakeClock& clock) : clock_(clock) {}

  void Watch(const FakeEventSource* source) { sources_.push_back(source); }

  void Wait(Line*, int timeout_ms) override { Advance(timeout_ms, false); }
  void Sleep(Line*, int timeout_ms) override {
    ++sleeps_;
    Advance(timeout_ms, true);
  }

  int64_t waits() const { return waits_; }
  /// How many of the waits were sleeps.
  int64_t sleeps() const { return sleeps_; }

  /// Called at the start of every wait, before the clock moves.
  std::function<void()> on_wait;

 private:
  void Advance(int timeout_ms, bool asleep) {
    if (++waits_ > kMaxWaits) throw std::logic_error("FakeWaiter: too many waits");
    if (on_wait) on_wait();
    const int64_t now = clock_.MonotonicMs();
    int64_t target = timeout_ms < 0 ? std::numeric_limits<int64_t>::max() : now + timeout_ms;
    for (const FakeEventSource* s : sources_) {
      const int64_t at = asleep ? s->NextSleepEndMs() : s->NextEventMs();
      if (at > now && at < target) target = at;
    }
    if (target == std::numeric_limits<int64_t>::max())
      throw std::logic_error("FakeWaiter: wait without limit and nothing scheduled");
    clock_.Advance(target - now);
  }

  static constexpr int64_t kMaxWaits = 10'000'000;
  FakeClock& clock_;
  std::vector<const FakeEventSource*> sources_;
  int64_t waits_ = 0;
  int64_t sleeps_ = 0;
};

}  // namespace tapdek
