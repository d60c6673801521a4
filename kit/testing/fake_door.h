#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "kit/door_context.h"
#include "kit/door_end.h"
#include "kit/testing/sample_drop_files.h"
#include "platform/fakes/fake_clock.h"
#include "platform/fakes/fake_keyboard.h"
#include "platform/fakes/fake_line.h"
#include "platform/fakes/fake_screen.h"
#include "platform/fakes/fake_services.h"

namespace tapdek {
namespace fake_door {

/// Both ends' writes in the order they happened: "L" + bytes for the local
/// screen, "R" + bytes for what went to the caller's line.
using WriteLog = std::vector<std::string>;

/// A FakeScreen that also notes its writes in a WriteLog.
class LoggingScreen : public FakeScreen {
 public:
  explicit LoggingScreen(WriteLog& log) : log_(log) {}
  void Write(std::string_view bytes) override {
    log_.push_back("L" + std::string(bytes));
    FakeScreen::Write(bytes);
  }

 private:
  WriteLog& log_;
};

/// A line that stands for a FakeLine the test keeps: the driver may destroy
/// what it opened, while the test still reads what the caller received.
class BorrowedLine : public Line {
 public:
  BorrowedLine(FakeLine& line, WriteLog& log) : line_(line), log_(log) {}
  void Configure(const LineSettings& s) override { line_.Configure(s); }
  bool Send(std::string_view bytes) override {
    if (line_.CarrierDetect()) log_.push_back("R" + std::string(bytes));
    return line_.Send(bytes);
  }
  bool CarrierDetect() override { return line_.CarrierDetect(); }
  bool StoppedReading() const override { return line_.StoppedReading(); }
  bool ByteWaiting() override { return line_.ByteWaiting(); }
  int ReadByte() override { return line_.ReadByte(); }
  void PurgeInput() override { line_.PurgeInput(); }
  bool OutputEmpty() override { return line_.OutputEmpty(); }
  bool Flush() override { return line_.Flush(); }
  void Close() override { line_.Close(); }

 private:
  FakeLine& line_;
  WriteLog& log_;
};

}  // namespace fake_door

/// A door context wired from fakes: a door's test runs its body on a fake
/// line, keyboard, screen, clock and files, types at it and reads what it
/// sent. The fake clock moves only while the door waits, straight to the next
/// thing the test scripted, so a test of a whole call takes milliseconds.
///
///   FakeDoor door;
///   door.SetUpCall();                          // node 1, JOE USER on COM1
///   door.Type({"blue\r", " "});               // one burst a wait for input
///   EXPECT_EQ(door.RunBody([&] { MyDoor(door.ctx); }), 0);
///   EXPECT_NE(door.Sent().find("blue"), std::string::npos);
///
/// The caller's `line` goes on COM1 with SetUpCall or OpenRemote; AddLine
/// puts any other fake under a name.
struct FakeDoor {
  explicit FakeDoor(std::string tail = "")
      : ctx(DoorServices{screen, keyboard, clock, waiter, shell, files, lines}, std::move(tail)) {
    waiter.Watch(&keyboard);
    waiter.Watch(&line);
  }

  /// Makes the line named `line_name` ("COM1", "stdio") open onto `fake`,
  /// which the test owns (the waiter watches the keyboard and `line`, not
  /// `fake`).
  void AddLine(const std::string& line_name, FakeLine& fake) {
    lines.Add(line_name, std::make_unique<fake_door::BorrowedLine>(fake, log));
  }

  /// A remote caller on COM1 through the FOSSIL driver, as DoorInit leaves it.
  void OpenRemote() {
    AddLine("COM1", line);
    ctx.s.ComPort = 1;
    ctx.s.UseFossil = 1;
    ctx.s.AnsiOn = 1;
    ctx.s.CrLf = "\r\n";
    int word = 0;
    ctx.comm.CommOpen({.port = 1, .use_fossil = true}, word);
  }

  /// A call on node 1 as a BBS sets it up: the door's configuration file
  /// `config` (BBS "My BBS", sysop "Sam Sysop", node file NODES.CNF) and the
  /// node file in the door's folder, its record 1 naming /bbs/node1/DOOR.SYS,
  /// a DOOR.SYS for JOE USER (security level 50, 60 minutes left, ANSI) on
  /// COM1, and the command tail "1". DoorInit then opens `line` for COM1.
  void SetUpCall(const std::string& config = "TAPDEK.CFG") {
    files.Put(config, "My BBS\r\nSam Sysop\r\nNODES.CNF\r\n");
    files.Put("NODES.CNF", samples::NodeRecord("/bbs/node1", "DOOR.SYS"));
    files.Put("/bbs/node1/DOOR.SYS", samples::DoorSysFile());
    AddLine("COM1", line);
    ctx.command_tail = "1";
  }

  /// The caller types each burst 100 ms after the one before (the first
  /// 100 ms from now): each meets the door's next wait for input, as a caller
  /// answers what the door asked.
  void Type(const std::vector<std::string>& bursts) {
    int64_t at = clock.MonotonicMs();
    for (const std::string& burst : bursts) line.FeedAt(at += 100, burst);
  }

  /// Everything the door sent the caller.
  const std::string& Sent() const { return line.sent(); }

  /// Runs `body`; the exit code when it ended the door, -1 when it returned:
  /// a kit routine that ends the call must throw, whatever it has set.
  int Run(const std::function<void()>& body) {
    try {
      body();
    } catch (const DoorEnd& end) {
      return end.code;
    }
    return -1;
  }

  /// Runs a door's whole body as RunDoor does: one that ended the call
  /// (DoorExitAndReturn) and returned ends with the code it chose; -1 when it
  /// returned without an end.
  int RunBody(const std::function<void()>& body) {
    const int code = Run(body);
    if (code != -1) return code;
    return ctx.call.ended ? ctx.call.exit_code : -1;
  }

  fake_door::WriteLog log;
  FakeClock clock;
  FakeWaiter waiter{clock};
  fake_door::LoggingScreen screen{log};
  FakeKeyboard keyboard{clock};
  FakeShell shell;
  FakeFileSystem files;
  FakeLineOpener lines;
  FakeLine line{clock};
  DoorContext ctx;
};

}  // namespace tapdek
