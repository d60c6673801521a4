#include "kit/connection/text_reader.h"

#include <algorithm>
#include <limits>
#include <utility>

#include "kit/connection/drop_lines.h"
#include "kit/door_end.h"

namespace tapdek {

namespace {

constexpr char kBlank = ' ';
constexpr char kCr = '\r';
constexpr char kLf = '\n';
constexpr char kQuote = '"';
constexpr char kComma = ',';

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// Beyond this many decimal places the exponent can only saturate or vanish,
// so a longer exponent text is not worth carrying further.
constexpr int kExponentLimit = 100000;

}  // namespace

int32_t TextValue(std::string_view text) {
  size_t i = 0;
  while (i < text.size() && text[i] == kBlank) ++i;
  bool negative = false;
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) {
    negative = text[i] == '-';
    ++i;
  }
  // Kept as digits and a point position, so that halves round to even
  // exactly however many digits the text carries.
  std::string digits;
  size_t point = std::string::npos;
  for (; i < text.size(); ++i) {
    const char c = text[i];
    if (c == kBlank) continue;
    if (IsDigit(c)) {
      digits.push_back(c);
    } else if (c == '.' && point == std::string::npos) {
      point = digits.size();
    } else {
      break;
    }
  }
  if (digits.empty()) return 0;
  if (point == std::string::npos) point = digits.size();

  int64_t exponent = 0;
  if (i < text.size() && (text[i] == 'E' || text[i] == 'e' || text[i] == 'D' || text[i] == 'd')) {
    size_t j = i + 1;
    while (j < text.size() && text[j] == kBlank) ++j;
    bool exp_negative = false;
    if (j < text.size() && (text[j] == '+' || text[j] == '-')) {
      exp_negative = text[j] == '-';
      ++j;
    }
    for (; j < text.size(); ++j) {
      if (text[j] == kBlank) continue;
      if (!IsDigit(text[j])) break;
      exponent = std::min<int64_t>(exponent * 10 + (text[j] - '0'), kExponentLimit);
    }
    if (exp_negative) exponent = -exponent;
  }

  constexpr int64_t kMax = std::numeric_limits<int32_t>::max();
  const int64_t limit = negative ? kMax + 1 : kMax;
  const int32_t saturated =
      negative ? std::numeric_limits<int32_t>::min() : std::numeric_limits<int32_t>::max();
  const int64_t size = static_cast<int64_t>(digits.size());
  const int64_t whole_len = static_cast<int64_t>(point) + exponent;

  int64_t whole = 0;
  for (int64_t k = 0; k < whole_len; ++k) {
    const char d = k < size ? digits[static_cast<size_t>(k)] : '0';
    whole = whole * 10 + (d - '0');
    if (whole > limit) return saturated;
  }
  int first = 0;
  bool rest_nonzero = false;
  if (whole_len >= 0 && whole_len < size) first = digits[static_cast<size_t>(whole_len)] - '0';
  // A point left of every digit puts implied zeros first: all digits are rest.
  for (int64_t k = whole_len >= 0 ? whole_len + 1 : 0; k < size; ++k)
    rest_nonzero |= digits[static_cast<size_t>(k)] != '0';
  if (first > 5 || (first == 5 && (rest_nonzero || whole % 2 == 1))) ++whole;
  if (whole > limit) return saturated;
  return static_cast<int32_t>(negative ? -whole : whole);
}

TextReader::TextReader(std::string bytes, std::string file_name)
    : bytes_(std::move(bytes)), name_(std::move(file_name)) {}

TextReader::~TextReader() { WipeBytes(bytes_); }

namespace {

// Consumes the end of a line at pos, if one is there: a CR with the LF right
// after it, or an LF alone, as Linux editors and BBS packages end lines.
void ConsumeLineEnd(const std::string& bytes, size_t& pos) {
  if (pos >= bytes.size()) return;
  if (bytes[pos] == kCr) {
    ++pos;
    if (pos < bytes.size() && bytes[pos] == kLf) ++pos;
  } else if (bytes[pos] == kLf) {
    ++pos;
  }
}

void SkipBlanks(const std::string& bytes, size_t& pos) {
  while (pos < bytes.size() && bytes[pos] == kBlank) ++pos;
}

// After a quoted field or a blank-ended number: blanks, then a comma or a
// line end is consumed; any other byte begins the next read.
void FinishPiece(const std::string& bytes, size_t& pos) {
  SkipBlanks(bytes, pos);
  if (pos < bytes.size() && bytes[pos] == kComma) {
    ++pos;
    return;
  }
  ConsumeLineEnd(bytes, pos);
}

// An unquoted piece up to a comma or a line end (and, for numbers, a blank),
// with NUL bytes dropped and the trailing blanks removed.
// With `keep` false nothing is gathered.
std::string UnquotedPiece(const std::string& bytes, size_t& pos, bool blank_ends, bool keep = true) {
  std::string out;
  while (pos < bytes.size()) {
    const char c = bytes[pos];
    if (c == kComma) {
      ++pos;
      break;
    }
    if (c == kCr || c == kLf) {
      ConsumeLineEnd(bytes, pos);
      break;
    }
    if (blank_ends && c == kBlank) {
      FinishPiece(bytes, pos);
      break;
    }
    if (c != '\0' && keep) out.push_back(c);
    ++pos;
  }
  while (!out.empty() && out.back() == kBlank) out.pop_back();
  return out;
}

}  // namespace

namespace {

std::string ReadField(const std::string& bytes, size_t& pos, const std::string& name, bool keep) {
  if (pos >= bytes.size()) throw FatalError(ErrorKind::kTooShort, name, "Input past end of file");
  SkipBlanks(bytes, pos);
  if (pos < bytes.size() && bytes[pos] == kQuote) {
    const size_t start = pos + 1;
    size_t end = bytes.find(kQuote, start);
    if (end == std::string::npos) end = bytes.size();
    std::string out = keep ? bytes.substr(start, end - start) : std::string();
    pos = std::min(end + 1, bytes.size());
    FinishPiece(bytes, pos);
    return out;
  }
  return UnquotedPiece(bytes, pos, /*blank_ends=*/false, keep);
}

}  // namespace

std::string TextReader::Field() { return ReadField(bytes_, pos_, name_, /*keep=*/true); }

void TextReader::SkipField() { ReadField(bytes_, pos_, name_, /*keep=*/false); }

int32_t TextReader::Number32() {
  if (pos_ >= bytes_.size()) throw FatalError(ErrorKind::kTooShort, name_, "Input past end of file");
  SkipBlanks(bytes_, pos_);
  return TextValue(UnquotedPiece(bytes_, pos_, /*blank_ends=*/true));
}

int16_t TextReader::Number16() {
  const int32_t v = Number32();
  return static_cast<int16_t>(std::clamp<int32_t>(v, std::numeric_limits<int16_t>::min(),
                                                  std::numeric_limits<int16_t>::max()));
}

std::string TextReader::WholeLine() {
  if (pos_ >= bytes_.size()) throw FatalError(ErrorKind::kTooShort, name_, "Input past end of file");
  const size_t start = pos_;
  while (pos_ < bytes_.size() && bytes_[pos_] != kCr && bytes_[pos_] != kLf) ++pos_;
  std::string out = bytes_.substr(start, pos_ - start);
  ConsumeLineEnd(bytes_, pos_);
  return out;
}

}  // namespace tapdek
