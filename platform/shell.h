#pragma once

namespace tapdek {

/// The sysop's interactive command shell.
class Shell {
 public:
  virtual ~Shell() = default;

  /// Runs an interactive shell on the sysop's terminal and waits for it to
  /// end. The terminal is in its normal mode while the shell runs and back in
  /// the door's mode afterwards. Returns false when no shell could be started.
  virtual bool RunInteractive() = 0;
};

}  // namespace tapdek
