#pragma once

#include <string>

namespace tapdek {

/// Files as DOS found them: a path that does not exist as written is looked
/// up part by part without regard to case.
class FileSystem {
 public:
  virtual ~FileSystem() = default;

  /// True for a regular file (hidden ones included); false for directories.
  virtual bool FileExists(const std::string& path) = 0;

  /// Reads the whole file. On failure returns false and sets error to the
  /// failure's name ("File not found", "Permission denied", ...).
  virtual bool ReadFile(const std::string& path, std::string& contents, std::string& error) = 0;
};

}  // namespace tapdek
