#pragma once

#include <string>

#include "comm/comm.h"
#include "kit/call_facts.h"
#include "kit/caller.h"
#include "kit/door_state.h"
#include "kit/termio/caller_keys.h"
#include "platform/clock.h"
#include "platform/file_system.h"
#include "platform/keyboard.h"
#include "platform/line_opener.h"
#include "platform/local_screen.h"
#include "platform/shell.h"
#include "platform/waiter.h"

namespace tapdek {

/// The platform services a door runs on; the context does not own them.
struct DoorServices {
  LocalScreen& screen;
  Keyboard& keyboard;
  Clock& clock;
  Waiter& waiter;
  Shell& shell;
  FileSystem& files;
  LineOpener& lines;
};

/// The call's record and the services, handed to every routine of the kit.
struct DoorContext {
  DoorContext(const DoorServices& services, std::string tail)
      : comm(services.lines),
        screen(services.screen),
        keyboard(services.keyboard),
        clock(services.clock),
        waiter(services.waiter),
        shell(services.shell),
        files(services.files),
        lines(services.lines),
        command_tail(std::move(tail)) {}

  DoorState s;
  /// The caller as the drop file (and the terminal's RIPscrip answer) gave
  /// them; DoorState keeps its own fields for the routines that read them.
  Caller caller;
  CallFacts call;
  Comm comm;
  LocalScreen& screen;
  Keyboard& keyboard;
  Clock& clock;
  Waiter& waiter;
  Shell& shell;
  FileSystem& files;
  LineOpener& lines;
  /// What the caller typed, decoded as the kit's key routines read it.
  CallerKeys caller_keys;

  /// The program's arguments joined by single blanks.
  std::string command_tail;

  /// Blocks until the line or the keyboard may have input, or timeout_ms
  /// (negative: no limit). Every waiting loop of the kit calls this between
  /// passes instead of spinning.
  void Wait(int timeout_ms) { waiter.Wait(comm.line(), timeout_ms); }
  /// As Wait, but the caller's input does not end it; a hang-up does.
  void Sleep(int timeout_ms) { waiter.Sleep(comm.line(), timeout_ms); }
};

}  // namespace tapdek
