#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace tapdek {

/// The value of a text: the decimal number it begins with (blanks ignored),
/// taken to the nearest whole number; 0 when it begins with no number.
/// Saturates at the limits of a 32-bit long.
int32_t TextValue(std::string_view text);

/// Reads a text file front to back in the three ways the kit reads drop and
/// configuration files: field, number and whole line. A line ends at CR (the
/// LF after it is consumed) or at an LF that follows no CR, so files written
/// on Linux read as their lines say. A read at the end of the file throws
/// FatalError(file name, "Input past end of file").
class TextReader {
 public:
  TextReader(std::string bytes, std::string file_name);
  /// Zeroes the file's bytes: a drop file may hold a password.
  ~TextReader();
  TextReader(TextReader&&) = default;
  TextReader& operator=(TextReader&&) = delete;

  std::string Field();
  /// Reads past a field as Field does, keeping nothing of it (a password).
  void SkipField();
  int16_t Number16();
  int32_t Number32();
  std::string WholeLine();
  /// True once every byte has been read: a further read would throw.
  bool AtEnd() const { return pos_ >= bytes_.size(); }

  /// The whole file as read.
  std::string_view bytes() const { return bytes_; }

 private:
  std::string bytes_;
  std::string name_;
  size_t pos_ = 0;
};

}  // namespace tapdek
