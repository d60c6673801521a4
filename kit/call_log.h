#pragma once

#include <functional>
#include <string>

#include "kit/door_state.h"
#include "platform/log_file.h"

namespace tapdek {

struct CallFacts;

/// The call log: one line when a call has started (the kit's start-up is
/// done) and one when it ends, each "date time node N what ..." on its own.
/// Only what identifies the call is written: the caller's name, never a
/// password or anything else of the drop file.
class CallLog {
 public:
  /// `stamp` gives the local date and time of a line.
  CallLog(LogFile& file, std::function<std::string()> stamp) : file_(file), stamp_(std::move(stamp)) {}

  void Started(const DoorState& s, const CallFacts& call);
  /// A call that never started gets this line alone.
  void Ended(const DoorState& s, const CallFacts& call, int exit_code);

 private:
  LogFile& file_;
  std::function<std::string()> stamp_;
  bool started_ = false;
};

/// The two lines, without the date and time; the start names the drop file
/// when the BBS named it.
std::string CallStartText(const DoorState& s, const CallFacts& call);
std::string CallEndText(const DoorState& s, const CallFacts& call, int exit_code, bool started);

}  // namespace tapdek
