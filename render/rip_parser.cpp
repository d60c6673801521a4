#include "render/rip_parser.h"

#include <algorithm>
#include <climits>
#include <cstdint>

namespace tapdek::render {
namespace {

class Splitter {
 public:
  explicit Splitter(const std::function<void(const RipItem&)>& visit) : visit_(visit) {}

  void Run(std::string_view s) {
    for (size_t i = 0; i < s.size(); ++i) {
      const char b = s[i];
      if (!in_rip_) {
        if (swallow_lf_ && b == '\n') {
          swallow_lf_ = false;
          line_start_ = true;
          continue;
        }
        swallow_lf_ = false;
        // Ctrl-A and Ctrl-B may stand for the "!" that begins a line.
        if (line_start_ && (b == '!' || b == '\x01' || b == '\x02')) {
          FlushText();
          in_rip_ = true;
          in_command_ = false;
          continue;
        }
        text_ += b;
        line_start_ = b == '\n';
        continue;
      }
      if (b == '\\' && i + 1 < s.size()) {
        const char next = s[++i];
        if (next == '\r' || next == '\n') {
          // A continued line: the line end is dropped, CR LF as one.
          if (next == '\r' && i + 1 < s.size() && s[i + 1] == '\n') ++i;
        } else if (in_command_) {
          Append(next);
        }
        continue;
      }
      if (b == '\r' || b == '\n') {
        FinishCommand();
        in_rip_ = false;
        swallow_lf_ = b == '\r';
        line_start_ = b == '\n';
        continue;
      }
      if (b == '|') {
        FinishCommand();
        in_command_ = true;
        naming_ = true;
        continue;
      }
      if (in_command_) Append(b);
    }
    FinishCommand();
    FlushText();
  }

 private:
  // The name is the level digits and the one character after them.
  void Append(char b) {
    if (naming_) {
      name_ += b;
      if (b < '0' || b > '9') naming_ = false;
      return;
    }
    args_ += b;
  }

  void FinishCommand() {
    if (!in_command_) return;
    if (!name_.empty()) Emit(RipItem::Kind::kCommand, name_, args_);
    name_.clear();
    args_.clear();
    in_command_ = false;
    naming_ = false;
  }

  void FlushText() {
    if (text_.empty()) return;
    std::string no_name;
    Emit(RipItem::Kind::kText, no_name, text_);
    text_.clear();
  }

  // One item at a time, its strings moved in and taken back after, so their
  // buffers are reused.
  void Emit(RipItem::Kind kind, std::string& name, std::string& data) {
    item_.kind = kind;
    item_.name.swap(name);
    item_.data.swap(data);
    visit_(item_);
    item_.name.swap(name);
    item_.data.swap(data);
  }

  const std::function<void(const RipItem&)>& visit_;
  RipItem item_;
  std::string text_;
  std::string name_;
  std::string args_;
  bool line_start_ = true;
  bool swallow_lf_ = false;
  bool in_rip_ = false;
  bool in_command_ = false;
  bool naming_ = false;
};

}  // namespace

void ForEachRipItem(std::string_view stream, const std::function<void(const RipItem&)>& visit) {
  Splitter(visit).Run(stream);
}

std::vector<RipItem> ParseRip(std::string_view stream) {
  std::vector<RipItem> items;
  ForEachRipItem(stream, [&items](const RipItem& item) { items.push_back(item); });
  return items;
}

bool MegaNumber(std::string_view args, size_t at, int digits, int& value) {
  if (at + static_cast<size_t>(digits) > args.size()) return false;
  // Six digits reach past int: such a value is held at the largest int.
  int64_t v = 0;
  for (int i = 0; i < digits; ++i) {
    const char c = args[at + i];
    int d;
    if (c >= '0' && c <= '9') {
      d = c - '0';
    } else if (c >= 'A' && c <= 'Z') {
      d = c - 'A' + 10;
    } else if (c >= 'a' && c <= 'z') {
      d = c - 'a' + 10;
    } else {
      return false;
    }
    v = std::min<int64_t>(v * 36 + d, INT_MAX);
  }
  value = static_cast<int>(v);
  return true;
}

}  // namespace tapdek::render
