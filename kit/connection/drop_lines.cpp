#include "kit/connection/drop_lines.h"

#include "kit/connection/text_reader.h"

namespace tapdek {

DropLines::DropLines(std::string_view bytes) {
  size_t start = 0;
  for (size_t i = 0; i < bytes.size(); ++i) {
    if (bytes[i] != '\r' && bytes[i] != '\n') continue;
    lines_.push_back(bytes.substr(start, i - start));
    if (bytes[i] == '\r' && i + 1 < bytes.size() && bytes[i + 1] == '\n') ++i;
    start = i + 1;
  }
  if (start < bytes.size()) lines_.push_back(bytes.substr(start));
}

std::string DropLines::Text(size_t n) const {
  if (!Has(n)) return {};
  std::string_view line = lines_[n - 1];
  auto is_pad = [](char c) { return c == ' ' || c == '\0' || c == '\t'; };
  while (!line.empty() && is_pad(line.front())) line.remove_prefix(1);
  while (!line.empty() && is_pad(line.back())) line.remove_suffix(1);
  return std::string(line);
}

int32_t DropLines::Number(size_t n) const { return Has(n) ? TextValue(lines_[n - 1]) : 0; }

void WipeBytes(std::string& bytes) {
  volatile char* p = bytes.data();
  for (size_t i = 0; i < bytes.size(); ++i) p[i] = '\0';
  bytes.clear();
}

}  // namespace tapdek
