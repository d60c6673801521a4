#pragma once

#include <cstdint>
#include <limits>
#include <string>
#include <vector>

#include "platform/fakes/fake_clock.h"
#include "platform/keyboard.h"

namespace tapdek {

/// Keys the sysop presses at given fake times.
class FakeKeyboard : public Keyboard, public FakeEventSource {
 public:
  explicit FakeKeyboard(FakeClock& clock) : clock_(clock) {}

  static std::string Extended(int scan_code) { return std::string(1, '\0') + static_cast<char>(scan_code); }

  void Press(const std::string& key) { PressAt(clock_.MonotonicMs(), key); }
  void PressAt(int64_t at_ms, const std::string& key) { keys_.push_back({at_ms, key}); }
  /// Each byte of text as one key.
  void Type(const std::string& text) {
    for (char c : text) Press(std::string(1, c));
  }

  int PeekKey() override {
    const Key* k = Next();
    if (!k) return 0;
    if (k->bytes.size() == 2 && k->bytes[0] == '\0') return -static_cast<unsigned char>(k->bytes[1]);
    return static_cast<unsigned char>(k->bytes[0]);
  }
  std::string ReadKey() override {
    const Key* k = Next();
    if (!k) return {};
    std::string bytes = k->bytes;
    keys_.erase(keys_.begin() + (k - keys_.data()));
    return bytes;
  }
  int64_t NextEventMs() const override {
    const int64_t now = clock_.MonotonicMs();
    int64_t next = std::numeric_limits<int64_t>::max();
    for (const Key& k : keys_)
      if (k.at > now && k.at < next) next = k.at;
    return next;
  }
  size_t pending() const { return keys_.size(); }

 private:
  struct Key {
    int64_t at;
    std::string bytes;
  };
  // Keys come out in the order they were pressed, once their time has come.
  const Key* Next() const {
    const int64_t now = clock_.MonotonicMs();
    for (const Key& k : keys_)
      if (k.at <= now) return &k;
    return nullptr;
  }

  FakeClock& clock_;
  std::vector<Key> keys_;
};

}  // namespace tapdek
