#include "kit/run_door.h"

#include <cstdio>
#include <exception>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "kit/call_facts.h"
#include "kit/call_log.h"
#include "kit/connection/startup_internal.h"
#include "kit/connection/setup_check.h"
#include "kit/door_end.h"
#include "platform/posix/console.h"
#include "platform/posix/own_descriptors.h"
#include "platform/posix/poll_waiter.h"
#include "platform/posix/file_system.h"
#include "platform/posix/line_opener.h"
#include "platform/posix/log_file.h"
#include "platform/posix/setup_probe.h"
#include "platform/posix/shell.h"
#include "platform/posix/settings.h"
#include "platform/posix/signals.h"
#include "platform/posix/system_clock.h"
#include "platform/posix/terminal_keyboard.h"
#include "platform/posix/terminal_modes.h"
#include "platform/posix/terminal_screen.h"

namespace tapdek {
namespace {

constexpr char kDefaultLog[] = "TAPDEK.LOG";

// The options the kit takes from a door's command line; every other argument
// is the command tail. Each takes its value after '='.
enum class Option { kLine, kConfig, kDropFile };
struct KitOption {
  std::string_view name;  // "--line"
  std::string_view value;  // for the usage: "LINE"
  Option option;
};
constexpr KitOption kOptions[] = {
    {"--line", "LINE", Option::kLine},
    {"--config", "PATH", Option::kConfig},
    {"--dropfile", "PATH", Option::kDropFile},
};

// How the program was started: the command tail without the options, which
// are the kit's.
struct StartOptions {
  std::string tail;
  NamedLine named_line;
  std::string config;  // as --config or TAPDEK_CONFIG wrote it
  std::string config_setting;
  std::string drop_file;  // as --dropfile or TAPDEK_DROPFILE wrote it
  std::string drop_file_setting;
  // What on the command line or in the settings cannot be used: each stops
  // the door before it opens anything.
  std::vector<std::string> errors;
};

const KitOption* FindOption(std::string_view name) {
  for (const KitOption& known : kOptions)
    if (known.name == name) return &known;
  return nullptr;
}

// Settings of a fixed set of values: one the door does not know is refused,
// not taken as the default.
void CheckSettingValues(std::vector<std::string>& errors) {
  const std::string charset = Setting("TAPDEK_CHARSET");
  if (!charset.empty() && charset != "utf8" && charset != "cp437")
    errors.push_back("TAPDEK_CHARSET=" + charset + ": not a character set the door knows (utf8 or cp437)");
}

StartOptions ParseArguments(int argc, char** argv) {
  StartOptions options;
  std::optional<std::string> line, config, drop_file;
  bool first = true;
  for (int i = 1; i < argc; ++i) {
    const std::string_view arg = argv[i];
    // Only "--" words are options: a BBS's own words (the node number, a
    // path) are the command tail, as they always were.
    if (arg.starts_with("--")) {
      const size_t eq = arg.find('=');
      const KitOption* known = FindOption(arg.substr(0, eq));
      if (known == nullptr) {
        options.errors.push_back("unknown option " + std::string(arg.substr(0, eq)));
        continue;
      }
      if (eq == std::string_view::npos) {
        const bool next_is_value = i + 1 < argc && !std::string_view(argv[i + 1]).starts_with("--");
        options.errors.push_back("option " + std::string(known->name) + " needs its value after '=' (" +
                                 std::string(known->name) + "=" +
                                 (next_is_value ? std::string(argv[i + 1]) : std::string(known->value)) + ")");
        if (next_is_value) ++i;  // the value meant for it is no part of the tail
        continue;
      }
      const std::string value(arg.substr(eq + 1));
      switch (known->option) {
        case Option::kLine: line = value; break;
        case Option::kConfig: config = value; break;
        case Option::kDropFile: drop_file = value; break;
      }
      continue;
    }
    if (!first) options.tail += ' ';
    options.tail += arg;
    first = false;
  }
  // An argument is the BBS's word for this call; it wins over the setting.
  options.named_line = line ? NamedLine{*line, "--line"} : NamedLine{Setting("TAPDEK_LINE"), "TAPDEK_LINE"};
  options.config = config ? *config : Setting("TAPDEK_CONFIG");
  options.config_setting = config ? "--config" : "TAPDEK_CONFIG";
  // Taken where the BBS started the door, before --config moves it.
  options.drop_file = AbsoluteFromHere(drop_file ? *drop_file : Setting("TAPDEK_DROPFILE"));
  options.drop_file_setting = drop_file ? "--dropfile" : "TAPDEK_DROPFILE";
  CheckSettingValues(options.errors);
  return options;
}

// The options' line of a usage, for a door that gives none of its own.
std::string KitUsage(const std::string& name) {
  std::string usage = "usage: " + name + " NODE";
  for (const KitOption& known : kOptions)
    usage += " [" + std::string(known.name) + "=" + std::string(known.value) + "]";
  return usage + "\n";
}

std::string ProgramName(int argc, char** argv) {
  if (argc < 1 || !argv[0]) return "door";
  const std::string_view path = argv[0];
  const size_t slash = path.rfind('/');
  return std::string(slash == std::string_view::npos ? path : path.substr(slash + 1));
}

// The door runs in the folder of the configuration file named for it, so
// that its other files and its log are found there as when a BBS starts it
// in that folder. `file` is the file to open there; what went wrong when the
// door cannot get there.
std::optional<Error> EnterDoorFolder(const StartOptions& options, std::string& file) {
  file.clear();
  if (options.config.empty()) return std::nullopt;
  const std::string shown = options.config_setting + "=" + options.config;
  const size_t slash = options.config.rfind('/');
  file = slash == std::string::npos ? options.config : options.config.substr(slash + 1);
  if (file.empty() || IsFolder(options.config)) {
    return Error{ErrorKind::kBadValue, shown, "names a folder, not the configuration file"};
  }
  if (slash == std::string::npos) return std::nullopt;
  const std::string folder = slash == 0 ? "/" : options.config.substr(0, slash);
  Error error;
  if (ChangeDirectory(folder, error)) return std::nullopt;
  return Error{error.kind, shown, "folder " + folder + ": " + error.failure};
}

// The call log: TAPDEK_LOG names it, "none" turns it off; else TAPDEK.LOG
// in the door's folder.
std::unique_ptr<PosixLogFile> OpenCallLog() {
  const std::string setting = Setting("TAPDEK_LOG");
  if (setting == "none") return nullptr;
  return std::make_unique<PosixLogFile>(setting.empty() ? kDefaultLog : setting);
}

int RunOnConsole(Console& console, const StartOptions& options, const std::string& config_file,
                 const std::function<void(DoorContext&)>& body, std::optional<Error>& failure) {
  TerminalModes modes;
  modes.MakeRaw(console.fd);
  TerminalScreen screen(console.fd, console.utf8 ? TerminalScreen::Charset::kUtf8 : TerminalScreen::Charset::kCp437);
  TerminalKeyboard keyboard(console.fd, console.utf8);
  SystemClock clock;
  PollWaiter waiter(keyboard, &screen);
  PosixShell shell(modes, console.fd);
  PosixFileSystem files;
  PosixLineOpener lines;
  DoorContext ctx(DoorServices{screen, keyboard, clock, waiter, shell, files, lines}, options.tail);
  ctx.call.named_line = options.named_line;
  ctx.call.node_given = NodeNumberFromTail(options.tail);
  ctx.call.config_named = options.config;
  ctx.call.config_file = config_file;
  ctx.call.drop_file_named = options.drop_file;
  ctx.call.drop_file_setting = options.drop_file_setting;
  std::unique_ptr<PosixLogFile> log_file = OpenCallLog();
  std::optional<CallLog> log;
  if (log_file) ctx.call.log = &log.emplace(*log_file, LocalTimeStamp);

  int code = 0;
  try {
    body(ctx);
    // A body that ended with DoorExitAndReturn, or swallowed DoorExit's
    // end, ends as that end chose.
    if (ctx.call.ended) {
      code = ctx.call.exit_code;
      failure = ctx.call.failure;
    }
  } catch (const DoorEnd& end) {
    code = end.code;
    failure = end.failure;
  } catch (const FatalError& error) {
    failure = error.error();
    code = kFatalExitCode;
  } catch (const Terminated& terminated) {
    ctx.call.ending = "signal " + std::to_string(terminated.signal);
    // A start-up that had already failed, ended in its pause, still says why.
    failure = ctx.call.failure;
    code = 128 + terminated.signal;
  } catch (const std::exception& error) {
    // The body's own fault (the kit throws none of these): reported as a
    // start-up failure is, so that the sysop hears of it.
    failure = Error{ErrorKind::kSystem, "", error.what()};
    code = kFatalExitCode;
  }
  // DoorExit and DoorExitAndReturn have closed the line already; the other
  // ways out (and a body that just returned) have not.
  ctx.comm.CommClose();
  screen.ResetAttributes();  // a signal ends the door in whatever colour it was writing
  screen.Flush();            // in the terminal's raw mode, as it was written
  modes.Restore();
  // Said after the door has left the screen, so that it stays.
  if (!console.notice.empty()) screen.Write(console.notice + "\r\n");
  ctx.call.failure = failure;
  if (log) log->Ended(ctx.s, ctx.call, code);
  return code;
}


// A start that failed before the call's own log was opened (the door's
// folder, the console) still gets its one line, so that a BBS that throws
// standard error away leaves the sysop a trace.
void LogEarlyFailure(const StartOptions& options, const Error& failure, int code) {
  std::unique_ptr<PosixLogFile> log_file = OpenCallLog();
  if (!log_file) return;
  DoorState s;
  CallFacts call;
  call.node_given = NodeNumberFromTail(options.tail);
  call.named_line = options.named_line;
  call.failure = failure;
  CallLog(*log_file, LocalTimeStamp).Ended(s, call, code);
}

// A check the BBS runs as a door shows its report to the caller: on the
// caller's socket or connection when the line is one, since the standard
// output a BBS gives a socket door may go nowhere. A line on standard output
// has it already; a device line is left alone, since a check run from a
// shell would otherwise write to a modem.
void ShowOnLine(const std::string& line_name, const std::string& text, LineOpener& lines) {
  const bool connection = line_name.starts_with("tcp:") || line_name.starts_with("fd:") ||
                          line_name.starts_with("telnet-fd:") || line_name.starts_with("telnet-answer-fd:");
  if (!connection || AnyLineIsStdio(line_name)) return;
  Error error;
  std::unique_ptr<Line> line = lines.Open(line_name, error);
  if (!line) {
    // From a shell the BBS's end is not there; run as a door it is.
    std::printf("Not shown on the line: %s (run by the BBS as a door, the check shows it there).\n",
                error.Message().c_str());
    return;
  }
  std::string crlf;
  for (const char c : text) {
    if (c == '\n') crlf += '\r';
    crlf += c;
  }
  line->Send(crlf);
  line->Flush();
  line->Close();
}

}  // namespace

int RunDoor(int argc, char** argv, const std::function<void(DoorContext&)>& body, std::string_view usage) {
  const std::string name = ProgramName(argc, argv);
  const StartOptions options = ParseArguments(argc, argv);
  // Before the door opens anything of its own (the signal descriptor first):
  // its files then cannot take a number the BBS means for the caller's line.
  SetOwnDescriptorFloor(HighestNamedDescriptor(options.named_line.line));
  InstallSignalHandlers();
  int code = kFatalExitCode;
  std::string config_file;
  bool ran = false;
  // The folder first: the console named relative to it, and the log of a
  // console that is refused, belong there.
  std::optional<Error> failure = EnterDoorFolder(options, config_file);
  // Refused in the door's folder, so that its log has the line.
  for (const std::string& error : options.errors) {
    if (!failure) {
      failure = Error{ErrorKind::kBadValue, "", error};
    } else {
      failure->failure += "; " + error;
    }
  }
  if (!failure) {
    try {
      Console console = OpenConsole(AnyLineIsStdio(options.named_line.line));
      ran = true;
      code = RunOnConsole(console, options, config_file, body, failure);
      CloseConsole(console);
    } catch (const FatalError& error) {
      failure = error.error();
    }
  }
  if (!ran && failure) LogEarlyFailure(options, *failure, code);
  // After the terminal is back, so the report reads as an ordinary line.
  if (failure) {
    const std::string report = name + ": " + failure->Message() + "\n";
    std::fwrite(report.data(), 1, report.size(), stderr);  // all of it, a NUL byte included
  }
  if (!options.errors.empty()) {
    const std::string text = usage.empty() ? KitUsage(name) : std::string(usage);
    std::fwrite(text.data(), 1, text.size(), stderr);
  }
  return code;
}

int RunSetupCheck(int argc, char** argv, const std::vector<std::string>& config_names) {
  std::vector<char*> args;
  bool dropped = false;
  for (int i = 0; i < argc; ++i) {
    if (!dropped && i > 0 && std::string_view(argv[i]) == "--check") {
      dropped = true;
      continue;
    }
    args.push_back(argv[i]);
  }
  const StartOptions options = ParseArguments(static_cast<int>(args.size()), args.data());
  SetupCheckInput input;
  input.command_tail = options.tail;
  input.named_line = options.named_line;
  input.config_named = options.config;
  input.config_setting = options.config_setting;
  input.config_names = config_names;
  input.drop_file_named = options.drop_file;
  input.drop_file_setting = options.drop_file_setting;
  input.console = Setting("TAPDEK_CONSOLE");
  input.any_line_is_stdio = AnyLineIsStdio(options.named_line.line);
  input.log = Setting("TAPDEK_LOG");
  input.default_log = kDefaultLog;
  input.start_errors = options.errors;
  if (const std::optional<Error> refused = EnterDoorFolder(options, input.config_file)) {
    input.folder_failure = refused->Message();
  }
  PosixFileSystem files;
  PosixLineOpener lines;
  PosixSetupProbe probe;
  const SetupReport report = CheckSetup(input, files, lines, probe);
  const std::string text = FormatSetupReport(report);
  std::fputs(text.c_str(), stdout);
  std::fflush(stdout);
  ShowOnLine(report.line, text, lines);
  return report.ready() ? 0 : 1;
}

}  // namespace tapdek
