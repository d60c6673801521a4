#pragma once

#include <optional>
#include <string>

#include "platform/file_system.h"

namespace tapdek {

/// Finds a path as DOS would: as written when it exists, otherwise part by
/// part without regard to case (the first match in byte order).
std::optional<std::string> ResolvePathIgnoringCase(const std::string& path);

/// Makes `path` the current folder (as written, else found without regard
/// to case). False, with the reason in error, when it cannot.
bool ChangeDirectory(const std::string& path, Error& error);

/// `path` made absolute against the current folder; as it is when it is
/// absolute already or the current folder cannot be named.
std::string AbsoluteFromHere(const std::string& path);

/// True when `path` (as written, else found without regard to case) is a
/// folder.
bool IsFolder(const std::string& path);

class PosixFileSystem : public FileSystem {
 public:
  bool FileExists(const std::string& path) override;
  bool ReadFile(const std::string& path, std::string& contents, Error& error) override;
};

}  // namespace tapdek
