#include "kit/termio/display_file.h"

#include <cstring>

#include "kit/termio/output.h"
#include "kit/termio/prompts.h"

namespace tapdek {
namespace {

constexpr size_t kSauceSize = 128;
constexpr size_t kCommentLineSize = 64;
constexpr std::string_view kSauceId = "SAUCE00";
constexpr std::string_view kCommentId = "COMNT";
constexpr size_t kCommentCountAt = 104;
constexpr char kEndOfFile = 0x1a;
// A screen of a 24-row terminal, with the MORE prompt on the row after.
constexpr int kPageLines = 22;

std::string WithCrLf(std::string_view text) {
  std::string out;
  out.reserve(text.size() + text.size() / 32);
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '\n' && (i == 0 || text[i - 1] != '\r')) out += '\r';
    out += text[i];
  }
  return out;
}

// The text lines of a RIPscrip file: those that are not commands ("!...").
std::string RipText(std::string_view rip) {
  std::string out;
  for (size_t at = 0; at < rip.size();) {
    size_t end = rip.find('\n', at);
    end = end == std::string_view::npos ? rip.size() : end + 1;
    const std::string_view line = rip.substr(at, end - at);
    if (!line.starts_with('!')) out += line;
    at = end;
  }
  return out;
}

// Both ends, the sysop's first, then the carrier check.
void Show(DoorContext& ctx, std::string_view local, std::string_view remote) {
  LocalWrite(ctx, local);
  ctx.comm.CommSend(remote);
  CarrierCheck(ctx);
}

void ShowPaged(DoorContext& ctx, std::string_view text, Paging paging) {
  int lines = 0;
  for (size_t at = 0; at < text.size();) {
    size_t end = text.find('\n', at);
    end = end == std::string_view::npos ? text.size() : end + 1;
    Show(ctx, text.substr(at, end - at), text.substr(at, end - at));
    at = end;
    if (paging == Paging::kMore && ++lines == kPageLines && at < text.size()) {
      lines = 0;
      const MoreChoice answer = DoorMore(ctx);
      if (answer == MoreChoice::kNo) return;
      if (answer == MoreChoice::kContinuous) paging = Paging::kNonStop;
    }
  }
}

}  // namespace

Emulation CallerEmulation(const DoorContext& ctx) {
  if (ctx.s.RipCapable != 0) return Emulation::kRipscrip;
  if (ctx.caller.emulation.known()) return ctx.caller.emulation.value;
  if (ctx.s.AnsiOn != 0) return Emulation::kAnsi;
  return Emulation::kAscii;
}

std::vector<std::string> DisplayFileNames(const std::string& name, Emulation emulation) {
  std::vector<std::string> names;
  if (emulation == Emulation::kRipscrip) names.push_back(name + ".RIP");
  if (emulation != Emulation::kAscii) names.push_back(name + ".ANS");
  names.push_back(name + ".ASC");
  names.push_back(name + ".TXT");
  return names;
}

std::string_view WithoutSauce(std::string_view file) {
  if (file.size() < kSauceSize) return file;
  const size_t sauce = file.size() - kSauceSize;
  if (file.substr(sauce, kSauceId.size()) != kSauceId) return file;
  size_t end = sauce;
  const size_t comments = static_cast<unsigned char>(file[sauce + kCommentCountAt]);
  const size_t block = kCommentId.size() + comments * kCommentLineSize;
  // A comment count the file cannot hold is not trusted: the record alone goes.
  if (comments > 0 && block <= end && file.substr(end - block, kCommentId.size()) == kCommentId) end -= block;
  if (end > 0 && file[end - 1] == kEndOfFile) --end;
  return file.substr(0, end);
}

bool DoorShowFile(DoorContext& ctx, const std::string& name, Error& error, Paging paging) {
  const Emulation emulation = CallerEmulation(ctx);
  const std::vector<std::string> names = DisplayFileNames(name, emulation);
  std::string contents;
  size_t found = 0;
  for (; found < names.size(); ++found) {
    Error failure;
    if (ctx.files.ReadFile(names[found], contents, failure)) break;
    if (failure.kind != ErrorKind::kNotFound) {
      error = failure;
      return false;
    }
  }
  if (found == names.size()) {
    std::string tried;
    for (const std::string& n : names) tried += (tried.empty() ? "" : ", ") + n;
    error = {ErrorKind::kNotFound, tried, "No display file found"};
    return false;
  }
  const std::string text = WithCrLf(WithoutSauce(contents));
  const std::string& shown = names[found];
  const std::string_view extension = std::string_view(shown).substr(shown.size() - 3);
  if (extension == "RIP") {
    Show(ctx, RipText(text), text);
  } else if (extension == "ANS") {
    Show(ctx, text, text);
  } else {
    ShowPaged(ctx, text, paging);
  }
  return true;
}

}  // namespace tapdek
