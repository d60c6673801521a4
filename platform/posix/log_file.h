#pragma once

#include <string>
#include <string_view>

#include "platform/log_file.h"

namespace tapdek {

/// A log file opened for appending (created 0644 when missing). Each line is
/// one write() with O_APPEND, so the lines of doors on other nodes never
/// interleave within a line.
class PosixLogFile : public LogFile {
 public:
  /// Opens `path`; a file that cannot be opened leaves a log that drops lines.
  explicit PosixLogFile(const std::string& path);
  ~PosixLogFile() override;
  PosixLogFile(const PosixLogFile&) = delete;
  PosixLogFile& operator=(const PosixLogFile&) = delete;

  void Append(std::string_view line) override;
  bool ok() const { return fd_ >= 0; }

 private:
  int fd_ = -1;
};

/// The local date and time as "YYYY-MM-DD HH:MM:SS".
std::string LocalTimeStamp();

}  // namespace tapdek
