#include "kit/call_log.h"

#include "kit/call_facts.h"
#include "platform/pure/cp437.h"

namespace tapdek {
namespace {

// Names and messages come from files the BBS wrote: a control byte in one
// must not start a new line of the log or move a reader's cursor, and a
// byte 0x80-0x9F must not reach a terminal that takes it for a C1 control.
char Plain(unsigned char b) { return b < 0x20 || b == 0x7F || b == '"' ? '?' : static_cast<char>(b); }

// The caller's name is code page 437, as the drop file holds it: written as
// the sysop's screen shows it, in UTF-8 (0x9B is a cent sign, not a CSI).
std::string QuotedName(const std::string& name) {
  std::string out = "\"";
  for (const char c : name) {
    const auto b = static_cast<unsigned char>(c);
    if (b < 0x80) {
      out += Plain(b);
    } else {
      out += Cp437ToUtf8(b);
    }
  }
  return out + "\"";
}

// Length of the UTF-8 sequence at `text[i]` that encodes a printable code
// point (no C1 control), or 0 where the bytes are none.
size_t PrintableSequence(const std::string& text, size_t i) {
  const auto lead = static_cast<unsigned char>(text[i]);
  const size_t n = lead >= 0xF0 && lead <= 0xF4 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC2 && lead < 0xE0 ? 2 : 0;
  if (n == 0 || lead > 0xF4 || i + n > text.size()) return 0;
  char32_t cp = lead & (0x7F >> n);
  for (size_t k = 1; k < n; ++k) {
    const auto b = static_cast<unsigned char>(text[i + k]);
    if ((b & 0xC0) != 0x80) return 0;
    cp = (cp << 6) | (b & 0x3F);
  }
  const char32_t least[] = {0, 0, 0x80, 0x800, 0x10000};
  if (cp < least[n] || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF) || cp <= 0x9F) return 0;
  return n;
}

// Paths and messages are the host's own text, UTF-8: kept where they are
// that, each other byte shown as '?'.
std::string Quoted(const std::string& text) {
  std::string out = "\"";
  for (size_t i = 0; i < text.size();) {
    const auto b = static_cast<unsigned char>(text[i]);
    if (b < 0x80) {
      out += Plain(b);
      ++i;
    } else if (const size_t n = PrintableSequence(text, i); n != 0) {
      out.append(text, i, n);
      i += n;
    } else {
      out += '?';
      ++i;
    }
  }
  return out + "\"";
}

// The line as chosen; before that, the one named for the call, or why there
// is none yet, so that a failed start does not read as a local call.
std::string LineText(const CallFacts& call) {
  if (call.line_chosen || !call.line.line.empty()) return DescribeLine(call.line);
  if (!call.named_line.line.empty()) return call.named_line.line + " (" + call.named_line.setting + "), not opened";
  return "none: the start failed before the line was chosen";
}

std::string Head(const DoorState& s, const CallFacts& call, const char* what) {
  const int node = s.NodeNumber != 0 ? s.NodeNumber : call.node_given;
  return "node " + std::to_string(node) + " " + what + " caller " + QuotedName(s.UserName) + " line " +
         Quoted(LineText(call));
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
  if (call.failure) how = "start-up failure: " + call.failure->Message();
  std::string text = Head(s, call, "end");
  if (started) text += std::string(" rip ") + (s.RipCapable ? "yes" : "no");
  text += " ended " + Quoted(how);
  // The kind, in words that stay, for whoever sorts the log's failures.
  if (call.failure) text += std::string(" error ") + ErrorKindName(call.failure->kind);
  return text + " exit " + std::to_string(exit_code);
}

void CallLog::Started(const DoorState& s, const CallFacts& call) {
  started_ = true;
  file_.Append(stamp_() + " " + CallStartText(s, call) + "\n");
}

void CallLog::Ended(const DoorState& s, const CallFacts& call, int exit_code) {
  file_.Append(stamp_() + " " + CallEndText(s, call, exit_code, started_) + "\n");
}

}  // namespace tapdek
