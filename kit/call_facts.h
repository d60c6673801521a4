#pragma once

#include <optional>
#include <string>

#include "kit/connection/line_choice.h"
#include "platform/error.h"

namespace tapdek {

class CallLog;

/// What the kit knows of the call beside DoorState: how it was started, the
/// line it chose, and how it ends.
struct CallFacts {
  /// The line named on the command line or in TAPDEK_LINE.
  NamedLine named_line;
  /// The door's configuration file as --config or TAPDEK_CONFIG named it
  /// (empty: the door's own name in the current folder), and the file to
  /// open for it now that the door runs in that file's folder.
  std::string config_named;
  std::string config_file;
  /// The drop file as --dropfile or TAPDEK_DROPFILE named it (empty: the
  /// node record names it), and which of the two did ("--dropfile").
  std::string drop_file_named;
  std::string drop_file_setting;
  /// The configuration file as messages name it, once it was read.
  std::string config_shown;
  /// The node number the command line gave, for the log of a start that
  /// failed before DoorInit took it.
  int node_given = 0;
  /// Set once ChooseLine (or local mode) has settled the line.
  bool line_chosen = false;
  /// The drop file's name and folder as the node record (or --dropfile)
  /// wrote them (trimmed).
  std::string drop_dir;
  std::string drop_name;
  /// Set by ReadDoorConfig to the configuration file's name when a named
  /// drop file stands in for it, missing: the names then come from the drop
  /// file (the caller's record).
  std::string names_from_drop;
  /// The line ChooseLine picked.
  LineChoice line;
  /// How the call ended, for the call log ("scene sent", "lost carrier", ...).
  std::string ending;
  /// A start-up failure (its kind, and the file or setting it names); the
  /// door then ends with exit code 2 and reports it in one line on standard
  /// error and in the call log.
  std::optional<Error> failure;
  /// Set by DoorExit (DoorExitAndReturn) once it has run: the exit code it
  /// chose.
  bool ended = false;
  int exit_code = 0;
  /// The call log, or null.
  CallLog* log = nullptr;
};

}  // namespace tapdek
