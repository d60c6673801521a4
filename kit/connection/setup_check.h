#pragma once

#include <string>
#include <vector>

#include "kit/connection/line_choice.h"
#include "platform/file_system.h"
#include "platform/line_opener.h"
#include "platform/setup_probe.h"

namespace tapdek {

/// How the door was started and the settings it reads, as a call would take
/// them (RunSetupCheck fills it from the command line and the environment).
struct SetupCheckInput {
  std::string command_tail;  ///< the arguments without the kit's options
  NamedLine named_line;
  std::string config_named;    ///< as CallFacts::config_named
  std::string config_setting;  ///< "--config" or "TAPDEK_CONFIG"
  std::string config_file;     ///< as CallFacts::config_file
  std::string folder_failure;  ///< why the door could not enter its folder; empty when it did
  std::vector<std::string> config_names;  ///< as ReadDoorConfig takes them
  std::string drop_file_named;            ///< as CallFacts::drop_file_named
  std::string drop_file_setting;          ///< "--dropfile" or "TAPDEK_DROPFILE"
  std::string console;                    ///< TAPDEK_CONSOLE
  bool any_line_is_stdio = false;         ///< AnyLineIsStdio, as OpenConsole is told
  std::string log;                        ///< TAPDEK_LOG
  std::string default_log;                ///< the log's name in the door's folder
  /// Unknown options, an option without its value, unknown setting values:
  /// each would stop the call before it starts.
  std::vector<std::string> start_errors;
};

/// kAtCall: not there now, and brought by the BBS when a caller opens the
/// door (a drop file it writes, a descriptor it passes); no failure.
enum class CheckResult { kOk, kFail, kSkipped, kAtCall };

/// One step of the check: what it looked at and what it found, or what is
/// wrong and how to put it right.
struct CheckStep {
  std::string name;
  CheckResult result = CheckResult::kOk;
  std::string text;
};

struct SetupReport {
  int node = 0;
  std::vector<CheckStep> steps;
  /// The line a call would use, when its step found it there; else empty.
  std::string line;
  /// True when no step failed: a call would start (and keep its log), as
  /// far as can be told outside one when a step is kAtCall.
  bool ready() const;
};

/// Does what a call does up to its line, with the kit's own readers, and
/// opens nothing that could reach a caller: the configuration file, the
/// node record and the drop file (node 0, local mode, reads neither), the
/// line ChooseLine picks (looked at through `probe`), the FOSSIL port's
/// speed, the console and the log file. A step that needs a failed one is
/// skipped. Each hint is chosen by the kind of failure.
SetupReport CheckSetup(const SetupCheckInput& input, FileSystem& files, LineOpener& lines, SetupProbe& probe);

/// The report as text: a heading, one line per step, and the verdict.
std::string FormatSetupReport(const SetupReport& report);

}  // namespace tapdek
