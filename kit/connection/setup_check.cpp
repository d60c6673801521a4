#include "kit/connection/setup_check.h"

#include <cstdint>
#include <cstdio>
#include <string_view>

#include "comm/comm.h"
#include "kit/connection/door_config.h"
#include "kit/connection/drop_files.h"
#include "kit/connection/node_config.h"
#include "kit/connection/startup_internal.h"
#include "kit/door_context.h"
#include "kit/door_end.h"

namespace tapdek {
namespace {

namespace nr = node_record;

// The readers take a whole door context; the check gives them one whose
// screen, keyboard and shell go nowhere, since it shows nothing and waits
// for nothing.
class NullScreen : public LocalScreen {
 public:
  void Write(std::string_view) override {}
  void WriteGlyphs(std::string_view) override {}
  void CursorPosition(int& row, int& col) override { row = col = 1; }
};
class NullKeyboard : public Keyboard {
 public:
  int PeekKey() override { return 0; }
  std::string ReadKey() override { return {}; }
};
class NullClock : public Clock {
 public:
  double SecondsSinceMidnight() override { return 0; }
  int64_t MonotonicMs() override { return 0; }
};
class NullWaiter : public Waiter {
 public:
  void Wait(Line*, int) override {}
};
class NullShell : public Shell {
 public:
  bool RunInteractive() override { return false; }
};

std::string Quoted(const std::string& text) { return "\"" + text + "\""; }
std::string YesNo(bool yes) { return yes ? "yes" : "no"; }

// Byte positions of a record's fields, 1-based, as a sysop counts them.
std::string Bytes(size_t offset, size_t width) {
  return "bytes " + std::to_string(offset + 1) + "-" + std::to_string(offset + width);
}

class Checker {
 public:
  Checker(const SetupCheckInput& input, FileSystem& files, LineOpener& lines, SetupProbe& probe)
      : in_(input),
        probe_(probe),
        ctx_(DoorServices{screen_, keyboard_, clock_, waiter_, shell_, files, lines}, input.command_tail) {
    ctx_.call.named_line = input.named_line;
    ctx_.call.config_named = input.config_named;
    ctx_.call.config_file = input.config_file;
    ctx_.call.drop_file_named = input.drop_file_named;
    ctx_.call.drop_file_setting = input.drop_file_setting;
  }

  SetupReport Run() {
    report_.node = NodeNumberFromTail(in_.command_tail);
    for (const std::string& error : in_.start_errors) Fail("options", error + "; see --help");
    const bool configured = CheckConfiguration();
    if (report_.node < 0) {
      Fail("node", "node " + std::to_string(report_.node) +
                       " on the command line is not a valid node number; give 1 to 99, or 0 for local mode");
      SkipCaller("not checked: a valid node number is needed first");
    } else if (report_.node == 0) {
      Ok("local mode", "node 0: no node record, drop file or line is read; the sysop is the caller");
      SkipCaller("not read in local mode");
    } else if (!configured) {
      SkipCaller("not checked: the configuration file is needed first");
    } else {
      CheckCaller();
    }
    CheckConsole();
    CheckLog();
    return report_;
  }

 private:
  void Add(const char* name, CheckResult result, const std::string& text) {
    report_.steps.push_back({name, result, text});
  }
  void Ok(const char* name, const std::string& text) { Add(name, CheckResult::kOk, text); }
  void Fail(const char* name, const std::string& text) { Add(name, CheckResult::kFail, text); }
  void Skip(const char* name, const std::string& text) { Add(name, CheckResult::kSkipped, text); }
  void SkipCaller(const std::string& why) {
    for (const char* step : {"node record", "drop file", "line", "port"}) Skip(step, why);
  }

  // The file ReadDoorConfig opens, for messages.
  std::string ConfigPath() {
    std::string file = in_.config_file;
    if (file.empty()) {
      for (const std::string& name : in_.config_names) {
        file = name;
        if (ctx_.files.FileExists(name)) break;
      }
    }
    return probe_.FoundPath(file);
  }

  std::string NameItHint() const {
    if (!in_.config_named.empty()) return "correct " + in_.config_setting + "=" + in_.config_named;
    return "start the door in its folder, or name the file with --config=PATH or TAPDEK_CONFIG";
  }

  bool DropFileNamed() const { return !in_.drop_file_named.empty(); }
  std::string DropFileOption() const { return in_.drop_file_setting + "=" + in_.drop_file_named; }

  // The user a call runs as is the one the BBS runs its doors as.
  std::string ReadableHint() {
    return "the user the door runs as (" + probe_.UserName() +
           " for this check; the BBS's user when the BBS starts it) must be able to read it";
  }

  std::string ConfigHint(ErrorKind kind) {
    const std::string lines = DropFileNamed()
                                  ? "two lines: the BBS name and the sysop's name"
                                  : "three lines: the BBS name, the sysop's name and the node file's path";
    switch (kind) {
      case ErrorKind::kNotFound:
      case ErrorKind::kFolderNotFound: return "write it (" + lines + "), or " + NameItHint();
      case ErrorKind::kPermission: return ReadableHint();
      case ErrorKind::kTooShort: return "it holds " + lines;
      case ErrorKind::kNotAFile:
      case ErrorKind::kTooLarge: return "that is no configuration file; " + NameItHint();
      default: return NameItHint();
    }
  }

  bool CheckConfiguration() {
    if (!in_.folder_failure.empty()) {
      Fail("configuration", in_.folder_failure + "; " + NameItHint());
      return false;
    }
    config_path_ = ConfigPath();
    try {
      node_file_ = ReadDoorConfig(ctx_, in_.config_names);
    } catch (const FatalError& error) {
      Fail("configuration", config_path_ + ": " + error.failure() + "; " + ConfigHint(error.kind()));
      return false;
    }
    if (!ctx_.call.names_from_drop.empty()) {
      Ok("configuration", config_path_ + ": not there, and not needed: " + DropFileOption() +
                              " names the drop file, and the names come from it");
      return true;
    }
    if (report_.node > 0 && node_file_.empty() && !DropFileNamed()) {
      Fail("configuration", config_path_ + ": line 3 is blank; it must give the node file's path");
      return false;
    }
    Ok("configuration", config_path_ + ": BBS " + Quoted(ctx_.s.BbsName) + ", sysop " +
                            Quoted(ctx_.s.SysopName) +
                            (node_file_.empty() || DropFileNamed() ? "" : ", node file " + probe_.FoundPath(node_file_)));
    return true;
  }

  void CheckCaller() {
    NodeConfig record;
    if (DropFileNamed()) {
      record = RecordForDropFile(in_.drop_file_named);
      Skip("node record", "not read: " + DropFileOption() + " names the drop file");
    } else if (!CheckNodeRecord(record)) {
      Skip("drop file", "not checked: the node record is needed first");
      Skip("line", "not checked: the node record is needed first");
      Skip("port", "not checked: the node record is needed first");
      return;
    }
    DropFileLine drop;
    const CheckResult read = CheckDropFile(record, drop);
    if (read == CheckResult::kFail) {
      Skip("line", "not checked: the drop file is needed first");
      Skip("port", "not checked: the drop file is needed first");
      return;
    }
    if (read == CheckResult::kAtCall && in_.named_line.line.empty()) {
      Skip("line", "not checked: the drop file, which gives it, comes with the call");
      Skip("port", "not checked: the drop file, which gives it, comes with the call");
      return;
    }
    const LineChoice choice = CheckLine(drop);
    if (choice.com_port != 0) {
      CheckPort(record);
    } else {
      Skip("port", "none: the caller is local");
    }
  }

  bool CheckNodeRecord(NodeConfig& record) {
    const std::string number = std::to_string(report_.node);
    node_path_ = probe_.FoundPath(node_file_);
    const std::string write_it = "tapdek-node " + node_path_ + " set " + number + " --dir DIR --name NAME";
    if (!ctx_.files.FileExists(node_file_)) {
      Fail("node record", node_path_ + ": File not found; make it with " + write_it + ", or correct line 3 of " +
                              config_path_ + ", or name the drop file with --dropfile=PATH");
      return false;
    }
    std::string contents;
    Error error;
    if (!ctx_.files.ReadFile(node_file_, contents, error)) {
      Fail("node record", node_path_ + ": " + error.failure +
                              (error.kind == ErrorKind::kPermission ? "; " + ReadableHint() : ""));
      return false;
    }
    if (!FindNodeRecord(contents, report_.node, record)) {
      const size_t records = contents.size() / nr::kSize;
      Fail("node record", node_path_ + ": no record for node " + number + " (the file holds " +
                              std::to_string(records) + " whole record" + (records == 1 ? "" : "s") + " of " +
                              std::to_string(nr::kSize) + " bytes); add it with " + write_it +
                              ", or name the drop file with --dropfile=PATH");
      return false;
    }
    Ok("node record", node_path_ + ": record " + number + ": drop file " + Quoted(record.name_as_written) +
                          " in " + Quoted(record.dir_as_written) + ", FOSSIL " + YesNo(record.UseFossil != 0) +
                          ", speed " + std::to_string(record.PortSpeed));
    return true;
  }

  // Where the drop file's folder and name are set, for hints.
  std::string WhereNamed(bool folder) const {
    if (DropFileNamed()) return DropFileOption();
    const std::string record = " of record " + std::to_string(report_.node) + " in " + node_path_;
    return folder ? Bytes(nr::kDirOffset, nr::kDirWidth) + record : Bytes(nr::kNameOffset, nr::kNameWidth) + record;
  }

  static std::string Parent(std::string dir) {
    while (dir.size() > 1 && dir.back() == '/') dir.pop_back();
    const size_t slash = dir.rfind('/');
    if (slash == std::string::npos) return ".";
    return slash == 0 ? "/" : dir.substr(0, slash);
  }

  // A drop file that is not there outside a call: the BBS writes it into a
  // folder that exists, or into one it makes under an existing parent, when
  // a caller opens the door.
  bool ComesWithTheCall(const std::string& dir, std::string& text) {
    if (probe_.FolderExists(dir)) {
      text = "not there now: the BBS writes it when a caller opens the door (the folder is there)";
      return true;
    }
    if (probe_.FolderExists(Parent(dir))) {
      text = "not there now: the BBS writes it when a caller opens the door (the folder " + probe_.FoundPath(dir) +
             " is not there yet; a BBS that makes it at the node's first call makes it in " +
             probe_.FoundPath(Parent(dir)) + ")";
      return true;
    }
    return false;
  }

  // What to do about a drop file that could not be read, by what went wrong.
  std::string DropFileHint(ErrorKind kind, const std::string& dir, const std::string& reader) {
    switch (kind) {
      case ErrorKind::kNotFound:
      case ErrorKind::kFolderNotFound:
        return "the folder " + probe_.FoundPath(dir) + " and its parent are not there: correct the folder (" +
               WhereNamed(true) + ") to the one the BBS writes the drop file in";
      case ErrorKind::kPermission: return ReadableHint();
      case ErrorKind::kTooShort:
        return "it is shorter than a " + reader + " file: check that the BBS writes " + reader +
               " for this door (the name in " + WhereNamed(false) + " chooses the reader)";
      case ErrorKind::kNotAFile:
      case ErrorKind::kTooLarge:
        return "that is no drop file: check the name (" + WhereNamed(false) + ")";
      default: return "check the folder (" + WhereNamed(true) + ") and the name (" + WhereNamed(false) + ")";
    }
  }

  // Formats that carry both the BBS's and the sysop's names.
  static bool CarriesNames(DropReader reader) {
    return reader == DropReader::kDorinfo || reader == DropReader::kTribbs || reader == DropReader::kChain;
  }

  void NamesNeeded(const char* format) {
    Fail("names", config_path_ + " is not there, and " + std::string(format) +
                      " does not carry both the BBS's and the sysop's names; write " + config_path_ +
                      " with the BBS's name on line 1 and the sysop's on line 2");
  }

  CheckResult CheckDropFile(const NodeConfig& record, DropFileLine& drop) {
    DoorState& s = ctx_.s;
    const std::string number = std::to_string(report_.node);
    s.NodeNumber = static_cast<int16_t>(report_.node);
    s.DropFileName = record.DropFileName;
    ctx_.call.drop_dir = record.dir_as_written;
    ctx_.call.drop_name = record.name_as_written;
    const DropReader reader = DropReaderFor(record.DropFileName);
    if (reader == DropReader::kNone) {
      const std::string readable = std::string("give ") + kDropFileNamesRead;
      if (DropFileNamed()) {
        Fail("drop file", DropFileOption() + ": the file's name is not one the door reads; " + readable +
                              " as the BBS writes it");
      } else {
        Fail("drop file", node_path_ + ": the drop-file name of node " + number +
                              (record.name_as_written.empty()
                                   ? " is blank"
                                   : ", " + Quoted(record.name_as_written) + ", is not one the door reads") +
                              "; " + readable + " (" + WhereNamed(false) + ", tapdek-node's --name) as the BBS writes it");
      }
      return CheckResult::kFail;
    }
    const std::string path = probe_.FoundPath(record.dir_as_written + "/" + record.name_as_written);
    const std::string kind = DropReaderName(reader);
    try {
      drop = ReadDropFileWith(reader, ctx_, record.dir_as_written);
    } catch (const FatalError& error) {
      std::string text;
      const bool missing = error.kind() == ErrorKind::kNotFound || error.kind() == ErrorKind::kFolderNotFound;
      if (missing && ComesWithTheCall(record.dir_as_written, text)) {
        Add("drop file", CheckResult::kAtCall, path + " (read as " + kind + "): " + text);
        if (!ctx_.call.names_from_drop.empty() && !CarriesNames(reader)) NamesNeeded(kind.c_str());
        return CheckResult::kAtCall;
      }
      Fail("drop file", path + " (read as " + kind + "): " + error.failure() + "; " +
                            DropFileHint(error.kind(), record.dir_as_written, kind));
      return CheckResult::kFail;
    }
    Ok("drop file", path + ", read as " + kind + ": caller " + Quoted(s.UserName) + ", security level " +
                        std::to_string(s.SecurityLevel) + ", " + std::to_string(s.TimeAllowed) + " minutes, ANSI " +
                        YesNo(s.AnsiOn != 0));
    if (!ctx_.call.names_from_drop.empty()) {
      const Caller& caller = ctx_.caller;
      if (!caller.bbs_name.known() || !caller.sysop_name.known()) {
        NamesNeeded(("this " + kind + " file").c_str());
      } else {
        Ok("names", "from the drop file: BBS " + Quoted(caller.bbs_name.value) + ", sysop " +
                        Quoted(caller.sysop_name.value));
      }
    }
    return CheckResult::kOk;
  }

  LineChoice CheckLine(const DropFileLine& drop) {
    const LineChoice choice = ChooseLine(in_.named_line, drop, ctx_.lines);
    if (!choice.error.empty()) {
      const bool bad_type = drop.comm_type < 0 || drop.comm_type > 2;
      Fail("line", drop.file + ": " + choice.error + "; " +
                       (bad_type ? "line 1 of a DOOR32.SYS file (the comm type) must be 0, 1 or 2"
                                 : "name the line with --line=LINE or TAPDEK_LINE (a BBS that passes no "
                                   "descriptor gives one, for example tcp:127.0.0.1:PORT)"));
      return choice;
    }
    if (choice.line.empty()) {
      Ok("line", "none: the drop file calls the caller local, and no line is named (--line or TAPDEK_LINE)");
      return choice;
    }
    std::string found, error;
    ErrorKind kind = ErrorKind::kSystem;
    if (probe_.ProbeLine(choice.line, found, error, kind)) {
      Ok("line", DescribeLine(choice) + ": " + found);
      report_.line = choice.line;
    } else if (kind == ErrorKind::kNotOpen && choice.line != "stdio") {
      Add("line", CheckResult::kAtCall,
          DescribeLine(choice) + ": " + error +
              " here: the BBS passes it when it starts the door for a call (run as a door from the BBS's menu, "
              "this check sees it)");
    } else {
      Fail("line", DescribeLine(choice) + ": " + error + "; " + LineHint(choice));
    }
    return choice;
  }

  static std::string LineHint(const LineChoice& choice) {
    switch (choice.source) {
      case LineSource::kNamed:
        return "correct " + choice.why + ", or leave it unset to take the line the drop file gives";
      case LineSource::kDoor32Handle: {
        const std::string fd = choice.line.substr(choice.line.find(':') + 1);
        return "the BBS must start the door with the caller's connection on descriptor " + fd +
               " (a check run from a shell has none), or name the line with --line=LINE or TAPDEK_LINE";
      }
      case LineSource::kComSetting: {
        const std::string port = std::to_string(choice.com_port);
        return "set TAPDEK_COM" + port + " to the caller's line (unset, COM" + port + " is /dev/ttyS" +
               std::to_string(choice.com_port - 1) + "), or name it with --line=LINE or TAPDEK_LINE";
      }
      case LineSource::kLocal: break;
    }
    return {};
  }

  // What DoorOpenPort asks of the port before the first byte.
  void CheckPort(const NodeConfig& record) {
    const std::string speed = std::to_string(record.PortSpeed);
    if (record.UseFossil == 0) {
      Ok("port", "driverless (FOSSIL flag not Y), speed " + (record.PortSpeed == 0 ? "as the line is" : speed));
      return;
    }
    if (record.PortSpeed != 0 && !FossilTakesSpeed(record.PortSpeed)) {
      Fail("port", node_path_ + ": port speed " + speed + " of record " + std::to_string(report_.node) +
                       " is not one a FOSSIL driver takes (300 to 38400); give one of 300, 1200, 2400, 4800, 9600, "
                       "19200 or 38400 (" + Bytes(nr::kSpeedOffset, nr::kSpeedWidth) + "), or N as the FOSSIL flag (" +
                       Bytes(nr::kFossilOffset, nr::kFossilWidth) + ")");
      return;
    }
    Ok("port", "FOSSIL, speed " + (record.PortSpeed == 0 ? "as the line is" : speed));
  }

  void CheckConsole() {
    const std::string setting = in_.console.empty() ? "TAPDEK_CONSOLE unset: " : "TAPDEK_CONSOLE=";
    std::string found, error;
    if (probe_.ProbeConsole(in_.console, in_.any_line_is_stdio, found, error)) {
      Ok("console", setting + found);
    } else {
      Fail("console", "TAPDEK_CONSOLE=" + error +
                          "; name the sysop's terminal device (the command tty shows it), or none for no sysop "
                          "screen");
    }
  }

  void CheckLog() {
    if (!in_.folder_failure.empty()) {
      Skip("log", "not checked: the door's folder is needed first");
      return;
    }
    if (in_.log == "none") {
      Ok("log", "TAPDEK_LOG=none: no call log");
      return;
    }
    const std::string path = in_.log.empty() ? in_.default_log : in_.log;
    const std::string shown = probe_.AbsolutePath(path) + (in_.log.empty() ? "" : " (TAPDEK_LOG)");
    std::string found, error;
    if (probe_.ProbeAppend(path, found, error)) {
      Ok("log", shown + ": " + found);
    } else {
      Fail("log", shown + ": " + error + "; calls would run but log nothing: let the user the door runs as (" +
                      probe_.UserName() +
                      " for this check; the BBS's user when the BBS starts it) write there, or set TAPDEK_LOG to a "
                      "file it may write, or to none");
    }
  }

  const SetupCheckInput& in_;
  SetupProbe& probe_;
  NullScreen screen_;
  NullKeyboard keyboard_;
  NullClock clock_;
  NullWaiter waiter_;
  NullShell shell_;
  DoorContext ctx_;
  SetupReport report_;
  std::string config_path_;
  std::string node_file_;
  std::string node_path_;
};

const char* Mark(CheckResult result) {
  switch (result) {
    case CheckResult::kOk: return "ok";
    case CheckResult::kFail: return "FAIL";
    case CheckResult::kSkipped: return "skip";
    case CheckResult::kAtCall: return "call";
  }
  return "";
}

}  // namespace

bool SetupReport::ready() const {
  for (const CheckStep& step : steps)
    if (step.result == CheckResult::kFail) return false;
  return true;
}

SetupReport CheckSetup(const SetupCheckInput& input, FileSystem& files, LineOpener& lines, SetupProbe& probe) {
  return Checker(input, files, lines, probe).Run();
}

std::string FormatSetupReport(const SetupReport& report) {
  const std::string node = "node " + std::to_string(report.node);
  std::string out = "Checking " + node + " as a call would start it; nothing is read from the line.\n";
  size_t failed = 0, at_call = 0;
  for (const CheckStep& step : report.steps) {
    char head[32];
    std::snprintf(head, sizeof head, "%-4s  %-13s  ", Mark(step.result), step.name.c_str());
    out += head + step.text + "\n";
    if (step.result == CheckResult::kFail) ++failed;
    if (step.result == CheckResult::kAtCall) ++at_call;
  }
  if (failed == 0 && at_call > 0) {
    out += "Ready as far as can be told outside a call: a call on " + node +
           " would start; what is marked call comes with it.\n";
  } else if (failed == 0) {
    out += "Ready: a call on " + node + " would start.\n";
  } else {
    out += "Not ready: " + std::to_string(failed) + " step" + (failed == 1 ? "" : "s") + " marked FAIL.\n";
  }
  return out;
}

}  // namespace tapdek
