#pragma once

#include <string>

#include "platform/error.h"

namespace tapdek {

/// Files as DOS found them: a path that does not exist as written is looked
/// up part by part without regard to case.
class FileSystem {
 public:
  virtual ~FileSystem() = default;

  /// True for a regular file (hidden ones included); false for directories.
  virtual bool FileExists(const std::string& path) = 0;

  /// Reads the whole file. On failure returns false and sets error: its kind,
  /// the path as given, and the failure's name ("File not found", ...).
  virtual bool ReadFile(const std::string& path, std::string& contents, Error& error) = 0;
};

}  // namespace tapdek
