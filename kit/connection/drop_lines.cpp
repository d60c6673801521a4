#include "kit/connection/drop_lines.h"

#include "kit/connection/text_reader.h"

namespace tapdek {

namespace {

// Where the line after the one starting at `at` starts (past its CR, LF or
// CR LF), or the end.
size_t NextLine(std::string_view bytes, size_t at) {
  const size_t end = bytes.find_first_of("\r\n", at);
  if (end == std::string_view::npos) return bytes.size();
  return end + (bytes[end] == '\r' && end + 1 < bytes.size() && bytes[end + 1] == '\n' ? 2 : 1);
}

}  // namespace

DropLines::DropLines(std::string_view bytes) : bytes_(bytes) {
  size_t at = 0;
  while (at < bytes.size()) {
    at = NextLine(bytes, at);
    ++count_;
  }
}

std::string_view DropLines::Line(size_t n) const {
  if (n < at_line_) {
    at_line_ = 1;
    at_ = 0;
  }
  for (; at_line_ < n; ++at_line_) at_ = NextLine(bytes_, at_);
  const size_t end = bytes_.find_first_of("\r\n", at_);
  return bytes_.substr(at_, end == std::string_view::npos ? std::string_view::npos : end - at_);
}

std::string DropLines::Text(size_t n) const {
  if (!Has(n)) return {};
  std::string_view line = Line(n);
  auto is_pad = [](char c) { return c == ' ' || c == '\0' || c == '\t'; };
  while (!line.empty() && is_pad(line.front())) line.remove_prefix(1);
  while (!line.empty() && is_pad(line.back())) line.remove_suffix(1);
  return std::string(line);
}

int32_t DropLines::Number(size_t n) const { return Has(n) ? TextValue(Line(n)) : 0; }

void WipeBytes(std::string& bytes) {
  volatile char* p = bytes.data();
  for (size_t i = 0; i < bytes.size(); ++i) p[i] = '\0';
  bytes.clear();
}

}  // namespace tapdek
