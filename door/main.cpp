// The program a BBS starts for one caller: `tapdek N [--line=SPEC]`.

#include <cstdio>
#include <cstdlib>
#include <exception>
#include <string>
#include <string_view>

#include "door/door_run.h"
#include "kit/door_context.h"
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

constexpr char kUsage[] =
    "usage: tapdek NODE [--line=SPEC]\n"
    "  NODE         the node number (0 or none: local mode)\n"
    "  --line=SPEC  the caller's line for every port: stdio, fd:N,\n"
    "               telnet-fd:N or a device path (as TAPDEK_LINE)\n"
    "Run it in the folder that holds TAPDEK.CFG.\n";

struct Arguments {
  std::string tail;
  bool help = false;
};

Arguments ParseArguments(int argc, char** argv) {
  Arguments args;
  bool first = true;
  for (int i = 1; i < argc; ++i) {
    const std::string_view arg = argv[i];
    if (arg == "--help") {
      args.help = true;
    } else if (arg.substr(0, kLineOption.size()) == kLineOption) {
      // Before anything opens a line, so that every port sees it.
      setenv("TAPDEK_LINE", argv[i] + kLineOption.size(), 1);
    } else {
      if (!first) args.tail += ' ';
      args.tail += arg;
      first = false;
    }
  }
  return args;
}

void Report(const std::string& text) { std::fprintf(stderr, "tapdek: %s\n", text.c_str()); }

// Every way out of the door ends here with the line closed and the terminal
// as it was found; the objects' destructors do the same should a step throw.
int RunOnConsole(Console& console, const std::string& tail) {
  TerminalModes modes;
  modes.MakeRaw(console.fd);
  TerminalScreen screen(console.fd, console.utf8 ? TerminalScreen::Charset::kUtf8 : TerminalScreen::Charset::kCp437);
  TerminalKeyboard keyboard(console.fd);
  SystemClock clock;
  PollWaiter waiter(keyboard);
  PosixShell shell(modes, console.fd);
  PosixFileSystem files;
  PosixLineOpener lines;
  DoorContext ctx(DoorServices{screen, keyboard, clock, waiter, shell, files, lines}, tail);

  int code = 0;
  std::string failure;
  try {
    TapdekRun(ctx);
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
  // DoorExit has closed the line already; the other ways out have not.
  ctx.comm.CommClose();
  modes.Restore();
  // Said after the door has cleared and left the screen, so that it stays.
  if (!console.notice.empty()) screen.Write(console.notice + "\r\n");
  // After the terminal is back, so the report reads as an ordinary line.
  if (!failure.empty()) Report(failure);
  return code;
}

}  // namespace
}  // namespace tapdek

int main(int argc, char** argv) {
  using tapdek::Report;
  const tapdek::Arguments args = tapdek::ParseArguments(argc, argv);
  if (args.help) {
    std::fputs(tapdek::kUsage, stdout);
    return 0;
  }
  tapdek::InstallSignalHandlers();
  int code = tapdek::kFatalExitCode;
  try {
    tapdek::Console console = tapdek::OpenConsole(tapdek::AnyLineIsStdio());
    try {
      code = tapdek::RunOnConsole(console, args.tail);
    } catch (const std::exception& error) {
      Report(error.what());
    } catch (...) {
      Report("unexpected failure");
    }
    tapdek::CloseConsole(console);
  } catch (const std::exception& error) {
    Report(error.what());
  } catch (...) {
    Report("unexpected failure");
  }
  return code;
}
