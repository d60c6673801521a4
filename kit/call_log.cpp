#include "kit/call_log.h"

#include "kit/call_facts.h"

namespace tapdek {
namespace {

// Names and messages come from files the BBS wrote: a control byte in one
// must not start a new line of the log or move a reader's cursor.
std::string Quoted(const std::string& text) {
  std::string out = "\"";
  for (const char c : text) {
    const auto b = static_cast<unsigned char>(c);
    out += b < 0x20 || b == 0x7F || c == '"' ? '?' : c;
  }
  return out + "\"";
}

std::string Head(const DoorState& s, const CallFacts& call, const char* what) {
  return "node " + std::to_string(s.NodeNumber) + " " + what + " caller " + Quoted(s.UserName) + " line " +
         Quoted(DescribeLine(call.line));
}

}  // namespace

std::string CallStartText(const DoorState& s, const CallFacts& call) {
  // The drop file the BBS named for the call, so that the sysop sees which
  // file a node's call read.
  if (call.drop_file_named.empty()) return Head(s, call, "start");
  return Head(s, call, "start") + " drop file " + Quoted(call.drop_file_named + " (" + call.drop_file_setting + ")");
}

std::string CallEndText(const DoorState& s, const CallFacts& call, int exit_code, bool started) {
  std::string how = call.ending.empty() ? "door's end" : call.ending;
  if (!call.failure.empty()) how = "start-up failure: " + call.failure;
  std::string text = Head(s, call, "end");
  if (started) text += std::string(" rip ") + (s.RipCapable ? "yes" : "no");
  return text + " ended " + Quoted(how) + " exit " + std::to_string(exit_code);
}

void CallLog::Started(const DoorState& s, const CallFacts& call) {
  started_ = true;
  file_.Append(stamp_() + " " + CallStartText(s, call) + "\n");
}

void CallLog::Ended(const DoorState& s, const CallFacts& call, int exit_code) {
  file_.Append(stamp_() + " " + CallEndText(s, call, exit_code, started_) + "\n");
}

}  // namespace tapdek
