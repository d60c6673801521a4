#pragma once

#include <string>

#include "platform/error.h"

namespace tapdek {

/// Looks at what a call would open, for a setup check, and leaves it as it
/// was: no byte is sent or read on a line, no connection is made, no file is
/// created or written, no setting of a device is changed. Each look returns
/// true with what it found in `found`, or false with the reason in `error`.
class SetupProbe {
 public:
  virtual ~SetupProbe() = default;

  /// A line named as LineOpener::Open takes it: for stdio and fd:N whether
  /// the descriptors are open and what they are; for tcp: whether the
  /// address is one the door would connect to; for a device whether it opens
  /// for reading and writing and is a terminal (opened without waiting for a
  /// carrier and closed at once). `kind` says what went wrong (kNotOpen: a
  /// descriptor that was not handed over).
  virtual bool ProbeLine(const std::string& line_name, std::string& found, std::string& error,
                         ErrorKind& kind) = 0;

  /// The sysop's terminal as OpenConsole would find it for this setting of
  /// TAPDEK_CONSOLE (empty: unset). A named console must be a terminal;
  /// having no controlling terminal is no fault (the door runs headless).
  virtual bool ProbeConsole(const std::string& setting, bool line_is_stdio, std::string& found,
                            std::string& error) = 0;

  /// Whether lines could be appended to the log file `path`: an existing
  /// regular file that may be written, or a missing one in a folder where it
  /// may be made.
  virtual bool ProbeAppend(const std::string& path, std::string& found, std::string& error) = 0;

  /// Whether `path` is a folder (found without regard to case).
  virtual bool FolderExists(const std::string& path) = 0;

  /// The name of the user the door runs as, for hints.
  virtual std::string UserName() = 0;

  /// `path` made absolute (relative to the current folder), for messages.
  virtual std::string AbsolutePath(const std::string& path) = 0;
  /// The same for a file the door reads: the path the door's FileSystem
  /// would open (as written, else found without regard to case).
  virtual std::string FoundPath(const std::string& path) = 0;
};

}  // namespace tapdek
