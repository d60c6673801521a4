#include "kit/run_door.h"

#include <cstdio>
#include <cstdlib>
#include <exception>
#include <string>
#include <string_view>

#include "kit/door_end.h"
#include "platform/console.h"
#include "platform/poll_waiter.h"
#include "platform/posix_file_system.h"
#include "platform/posix_line_opener.h"
#include "platform/posix_shell.h"
#include "platform/signals.h"
#include "platform/system_clock.h"
#include "platform/terminal_keyboard.h"
#include "platform/terminal_modes.h"
#include "platform/terminal_screen.h"

namespace tapdek {
namespace {

constexpr std::string_view kLineOption = "--line=";

// The command tail without the --line option, which names the caller's line
// for every port instead (as TAPDEK_LINE does).
std::string CommandTail(int argc, char** argv) {
  std::string tail;
  bool first = true;
  for (int i = 1; i < argc; ++i) {
    const std::string_view arg = argv[i];
    if (arg.substr(0, kLineOption.size()) == kLineOption) {
      // Before anything opens a line, so that every port sees it.
      setenv("TAPDEK_LINE", argv[i] + kLineOption.size(), 1);
      continue;
    }
    if (!first) tail += ' ';
    tail += arg;
    first = false;
  }
  return tail;
}

std::string ProgramName(int argc, char** argv) {
  if (argc < 1 || !argv[0]) return "door";
  const std::string_view path = argv[0];
  const size_t slash = path.rfind('/');
  return std::string(slash == std::string_view::npos ? path : path.substr(slash + 1));
}

int RunOnConsole(Console& console, const std::string& tail, const std::function<void(DoorContext&)>& body,
                 std::string& failure) {
  TerminalModes modes;
  modes.MakeRaw(console.fd);
  TerminalScreen screen(console.fd, console.utf8 ? TerminalScreen::Charset::kUtf8 : TerminalScreen::Charset::kCp437);
  TerminalKeyboard keyboard(console.fd, console.utf8);
  SystemClock clock;
  PollWaiter waiter(keyboard);
  PosixShell shell(modes, console.fd);
  PosixFileSystem files;
  PosixLineOpener lines;
  DoorContext ctx(DoorServices{screen, keyboard, clock, waiter, shell, files, lines}, tail);

  int code = 0;
  try {
    body(ctx);
  } catch (const DoorEnd& end) {
    code = end.code;
  } catch (const FatalError& error) {
    failure = error.file() + ": " + error.failure();
    code = kFatalExitCode;
  } catch (const Terminated& terminated) {
    code = 128 + terminated.signal;
  } catch (const std::exception& error) {
    failure = error.what();
    code = kFatalExitCode;
  }
  // DoorExit has closed the line already; the other ways out (and a body
  // that just returned) have not.
  ctx.comm.CommClose();
  screen.ResetAttributes();  // a signal ends the door in whatever colour it was writing
  modes.Restore();
  // Said after the door has left the screen, so that it stays.
  if (!console.notice.empty()) screen.Write(console.notice + "\r\n");
  return code;
}

}  // namespace

int RunDoor(int argc, char** argv, const std::function<void(DoorContext&)>& body) {
  const std::string name = ProgramName(argc, argv);
  const std::string tail = CommandTail(argc, argv);
  InstallSignalHandlers();
  int code = kFatalExitCode;
  std::string failure;
  try {
    Console console = OpenConsole(AnyLineIsStdio());
    try {
      code = RunOnConsole(console, tail, body, failure);
    } catch (const std::exception& error) {
      failure = error.what();
    }
    CloseConsole(console);
  } catch (const std::exception& error) {
    failure = error.what();
  }
  // After the terminal is back, so the report reads as an ordinary line.
  if (!failure.empty()) std::fprintf(stderr, "%s: %s\n", name.c_str(), failure.c_str());
  return code;
}

}  // namespace tapdek
