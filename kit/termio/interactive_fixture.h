#pragma once

// Test base for the interactive kit: a FakeDoor with a scripted caller on
// COM1 and names for its parts, plus a few helpers for timed input.

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <utility>

#include "kit/door_context.h"
#include "kit/testing/fake_door.h"

namespace tapdek {

/// A caller's line on which bytes can arrive right after a purge, before the
/// next look.
class PurgeScriptLine : public FakeLine {
 public:
  using FakeLine::FakeLine;
  void PurgeInput() override {
    FakeLine::PurgeInput();
    if (!after_purge.empty()) Feed(std::exchange(after_purge, {}));
  }
  std::string after_purge;
};

class InteractiveTest : public ::testing::Test {
 protected:
  InteractiveTest() {
    door_.AddLine("COM1", caller_line_);
    waiter_.Watch(&caller_line_);
    DoorState& s = ctx_.s;
    s.ComPort = 1;
    s.AnsiOn = 1;
    s.CrLf = "\r\n";
    s.TimeAllowed = 60;
    s.TimeLeft = 60;
    s.TimeLeftAtKey = 60;
    s.LastTimeLeft = 60;
    s.StartSeconds = static_cast<int32_t>(clock_.SecondsSinceMidnight());
    s.SysopName = "SYSOP SAM";
    s.UserName = "CALLER CAT";
    int word = 0;
    ctx_.comm.CommOpen({.port = 1, .speed = 38400}, word);
  }

  /// Local mode: no line, nothing ever arrives or goes out.
  void GoLocal() {
    int word = 0;
    ctx_.comm.CommOpen({.port = 0}, word);
    ctx_.s.ComPort = 0;
  }

  /// Caller bytes arriving `ms` after now.
  void CallerAt(int64_t ms, const std::string& bytes) { line_->FeedAt(clock_.MonotonicMs() + ms, bytes); }
  void KeyAt(int64_t ms, const std::string& key) { keyboard_.PressAt(clock_.MonotonicMs() + ms, key); }

  /// What the caller's screen shows after everything sent so far.
  FakeScreen CallerScreen() const {
    FakeScreen view;
    view.Write(line_->sent());
    return view;
  }

  /// Both ends' writes in order, each as "L[bytes]" (local) or "R[bytes]"
  /// (to the caller), so a test can see which end got a piece first.
  std::string EndsLog() const {
    std::string text;
    for (const std::string& entry : door_.log) text += entry.substr(0, 1) + "[" + entry.substr(1) + "]";
    return text;
  }

  FakeDoor door_;
  PurgeScriptLine caller_line_{door_.clock};
  PurgeScriptLine* const line_ = &caller_line_;
  DoorContext& ctx_ = door_.ctx;
  FakeScreen& screen_ = door_.screen;
  FakeKeyboard& keyboard_ = door_.keyboard;
  FakeClock& clock_ = door_.clock;
  FakeWaiter& waiter_ = door_.waiter;
};

}  // namespace tapdek
