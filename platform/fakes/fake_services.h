#pragma once

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/file_system.h"
#include "platform/line_opener.h"
#include "platform/shell.h"

namespace tapdek {

class FakeShell : public Shell {
 public:
  bool RunInteractive() override {
    ++runs;
    if (during) during();
    return starts;
  }
  int runs = 0;
  bool starts = true;
  std::function<void()> during;
};

/// Files held in memory, found by their exact path.
class FakeFileSystem : public FileSystem {
 public:
  void Put(const std::string& path, const std::string& contents) { files_[path] = contents; }
  /// A file that is there but fails to read with `kind`.
  void PutUnreadable(const std::string& path, ErrorKind kind, const std::string& failure) {
    files_[path];
    failures_[path] = {kind, path, failure};
  }
  bool FileExists(const std::string& path) override { return files_.count(path) != 0; }
  bool ReadFile(const std::string& path, std::string& contents, Error& error) override {
    ++reads;
    if (auto failed = failures_.find(path); failed != failures_.end()) {
      error = failed->second;
      return false;
    }
    auto it = files_.find(path);
    if (it == files_.end()) {
      error = {ErrorKind::kNotFound, path, "File not found"};
      return false;
    }
    contents = it->second;
    return true;
  }
  int reads = 0;

 private:
  std::map<std::string, std::string> files_;
  std::map<std::string, Error> failures_;
};

/// Hands out lines that the test made, by name; COM n is "COMn".
class FakeLineOpener : public LineOpener {
 public:
  /// The opener takes the line; the test keeps the pointer it gets back.
  template <class L>
  L* Add(const std::string& line_name, std::unique_ptr<L> line) {
    L* raw = line.get();
    lines_[line_name] = std::move(line);
    return raw;
  }
  std::string LineForPort(int com_port) override { return "COM" + std::to_string(com_port); }
  std::unique_ptr<Line> Open(const std::string& line_name, Error& error) override {
    opened.push_back(line_name);
    auto it = lines_.find(line_name);
    if (it == lines_.end() || !it->second) {
      error = {ErrorKind::kNotFound, "", "cannot open line " + line_name};
      return nullptr;
    }
    return std::move(it->second);
  }
  std::vector<std::string> opened;

 private:
  std::map<std::string, std::unique_ptr<Line>> lines_;
};

}  // namespace tapdek
