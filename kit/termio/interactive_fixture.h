#pragma once

// Test fixture for the interactive kit: a door on a scripted caller line and
// a scripted local keyboard, with one log of what went to each end in order.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <utility>

#include "kit/door_context.h"
#include "platform/fakes/fake_clock.h"
#include "platform/fakes/fake_keyboard.h"
#include "platform/fakes/fake_line.h"
#include "platform/fakes/fake_screen.h"
#include "platform/fakes/fake_services.h"

namespace tapdek {

/// Appends "L[bytes]" / "R[bytes]" for each write to the local screen and to
/// the caller, so a test can see which end got a piece first.
struct EndsLog {
  std::string text;
};

class LoggingScreen : public FakeScreen {
 public:
  explicit LoggingScreen(EndsLog& log) : log_(log) {}
  void Write(std::string_view bytes) override {
    log_.text += "L[" + std::string(bytes) + "]";
    FakeScreen::Write(bytes);
  }
  void WriteGlyphs(std::string_view bytes) override {
    log_.text += "G[" + std::string(bytes) + "]";
    FakeScreen::WriteGlyphs(bytes);
  }

 private:
  EndsLog& log_;
};

class LoggingLine : public FakeLine {
 public:
  LoggingLine(FakeClock& clock, EndsLog& log) : FakeLine(clock), log_(log) {}
  bool Send(std::string_view bytes) override {
    log_.text += "R[" + std::string(bytes) + "]";
    return FakeLine::Send(bytes);
  }
  void PurgeInput() override {
    FakeLine::PurgeInput();
    // Bytes that arrive right after a purge, before the next look.
    if (!after_purge.empty()) Feed(std::exchange(after_purge, {}));
  }
  std::string after_purge;

 private:
  EndsLog& log_;
};

class InteractiveTest : public ::testing::Test {
 protected:
  InteractiveTest() {
    line_ = opener_.Add("COM1", std::make_unique<LoggingLine>(clock_, log_));
    waiter_.Watch(line_);
    waiter_.Watch(&keyboard_);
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
    ctx_.comm.CommOpen(1, word, 8, 0, 1, 38400, 0, 0);
  }

  /// Local mode: no line, nothing ever arrives or goes out.
  void GoLocal() {
    // Port 0 leaves the scripted line unused (closing it would free it while
    // the waiter still watches it).
    int word = 0;
    ctx_.comm.CommOpen(0, word, 8, 0, 1, 0, 0, 0);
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

  EndsLog log_;
  FakeClock clock_;
  FakeWaiter waiter_{clock_};
  FakeKeyboard keyboard_{clock_};
  LoggingScreen screen_{log_};
  FakeShell shell_;
  FakeFileSystem files_;
  FakeLineOpener opener_;
  LoggingLine* line_ = nullptr;
  DoorContext ctx_{DoorServices{screen_, keyboard_, clock_, waiter_, shell_, files_, opener_}, ""};
};

}  // namespace tapdek
