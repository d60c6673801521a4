#include "platform/posix/file_system.h"

#include <dirent.h>
#include <errno.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

namespace tapdek {
namespace {

// Larger than any file the door reads; keeps a mistaken path (a device, a
// huge log) from filling memory.
constexpr size_t kMaxFileBytes = 16u << 20;

bool Exists(const std::string& path) {
  struct stat st;
  return ::stat(path.c_str(), &st) == 0;
}

bool SameIgnoringCase(const char* a, const std::string& b) {
  size_t i = 0;
  for (; a[i] != '\0' && i < b.size(); ++i) {
    unsigned char x = static_cast<unsigned char>(a[i]), y = static_cast<unsigned char>(b[i]);
    if (x >= 'a' && x <= 'z') x -= 32;
    if (y >= 'a' && y <= 'z') y -= 32;
    if (x != y) return false;
  }
  return a[i] == '\0' && i == b.size();
}

// The path found, or the errno of the failure: ENOENT when the last part is
// missing, ENOTDIR when a folder on the way is.
struct Resolved {
  std::string path;
  int error = 0;
};

// as_written_missing: the caller has already found that the path as written
// does not exist, so the first look is not made again.
Resolved Resolve(const std::string& path, bool as_written_missing = false) {
  if (path.empty()) return {"", ENOENT};
  if (!as_written_missing && Exists(path)) return {path, 0};

  std::vector<std::string> parts;
  for (size_t start = 0; start <= path.size();) {
    size_t end = path.find('/', start);
    if (end == std::string::npos) end = path.size();
    if (end > start) parts.push_back(path.substr(start, end - start));
    start = end + 1;
  }
  std::string base = path[0] == '/' ? "/" : "";
  for (size_t i = 0; i < parts.size(); ++i) {
    const bool last = i + 1 == parts.size();
    const std::string& part = parts[i];
    std::string exact = base + part;
    if (part == "." || part == ".." || Exists(exact)) {
      base = exact + (last ? "" : "/");
      continue;
    }
    DIR* dir = ::opendir(base.empty() ? "." : base.c_str());
    if (dir == nullptr) return {"", errno == EACCES ? EACCES : ENOTDIR};
    std::string best;
    while (const dirent* entry = ::readdir(dir)) {
      const bool first = best.empty() || std::strcmp(entry->d_name, best.c_str()) < 0;
      if (first && SameIgnoringCase(entry->d_name, part)) best = entry->d_name;
    }
    ::closedir(dir);
    if (best.empty()) return {"", last ? ENOENT : ENOTDIR};
    base += best + (last ? "" : "/");
  }
  return {base, 0};
}

Error Describe(const std::string& path, int error) {
  switch (error) {
    case ENOENT: return {ErrorKind::kNotFound, path, "File not found"};
    case EISDIR: return {ErrorKind::kNotAFile, path, "File not found"};
    case ENOTDIR: return {ErrorKind::kFolderNotFound, path, "Path not found"};
    case EACCES:
    case EPERM: return {ErrorKind::kPermission, path, "Permission denied"};
    default: return {ErrorKind::kSystem, path, std::strerror(error)};
  }
}

}  // namespace

std::optional<std::string> ResolvePathIgnoringCase(const std::string& path) {
  Resolved r = Resolve(path);
  if (r.error != 0) return std::nullopt;
  return r.path;
}

bool ChangeDirectory(const std::string& path, Error& error) {
  if (::chdir(path.c_str()) == 0) return true;
  const int first = errno;
  const Resolved r = Resolve(path);
  if (r.error == 0 && ::chdir(r.path.c_str()) == 0) return true;
  error = ErrnoError(path, first);
  return false;
}

std::string AbsoluteFromHere(const std::string& path) {
  if (path.empty() || path[0] == '/') return path;
  char buf[4096];
  if (::getcwd(buf, sizeof buf) == nullptr) return path;
  return std::string(buf) + "/" + path;
}

bool IsFolder(const std::string& path) {
  struct stat st;
  if (!path.empty() && ::stat(path.c_str(), &st) == 0) return S_ISDIR(st.st_mode);
  const Resolved r = Resolve(path);
  return r.error == 0 && ::stat(r.path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

bool PosixFileSystem::FileExists(const std::string& path) {
  // As written first: one stat both finds the file and says what it is.
  struct stat st;
  if (!path.empty() && ::stat(path.c_str(), &st) == 0) return S_ISREG(st.st_mode);
  const Resolved r = Resolve(path, true);
  return r.error == 0 && ::stat(r.path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

bool PosixFileSystem::ReadFile(const std::string& path, std::string& contents, Error& error) {
  contents.clear();
  // Non-blocking, so that a FIFO without a writer cannot hang the door.
  constexpr int kFlags = O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK;
  // Opened as written first, so a file found as written costs no stat; the
  // case-blind search only when the path as written is not there.
  int fd = path.empty() ? -1 : ::open(path.c_str(), kFlags);
  if (fd < 0) {
    const int first = path.empty() ? ENOENT : errno;
    if (!path.empty() && Exists(path)) {  // there, but could not be opened
      error = Describe(path, first);
      return false;
    }
    const Resolved r = Resolve(path, true);
    if (r.error != 0) {
      error = Describe(path, r.error);
      return false;
    }
    fd = ::open(r.path.c_str(), kFlags);
    if (fd < 0) {
      error = Describe(path, errno);
      return false;
    }
  }
  struct stat st;
  if (::fstat(fd, &st) != 0) {
    error = Describe(path, errno);
    ::close(fd);
    return false;
  }
  // Every file the door reads is a regular one; a FIFO would read as empty
  // and a device as endless, so each is named as what it is.
  if (!S_ISREG(st.st_mode)) {
    const char* what = S_ISDIR(st.st_mode)    ? "a folder, not a file"
                       : S_ISFIFO(st.st_mode) ? "a FIFO, not a file"
                       : S_ISSOCK(st.st_mode) ? "a socket, not a file"
                                              : "a device, not a file";
    error = {ErrorKind::kNotAFile, path, what};
    ::close(fd);
    return false;
  }
  if (static_cast<uint64_t>(st.st_size) > kMaxFileBytes) {
    ::close(fd);
    error = {ErrorKind::kTooLarge, path, "File too large"};
    return false;
  }
  // Read into the string itself, in one read of the file's size and a byte
  // more: short of that byte, it is at its end, and the read that would say
  // so is not made. A file that grew is read on in slices of that size; a
  // file of /proc says 0 bytes and is read in slices of 4 KiB.
  const size_t slice = st.st_size > 0 ? static_cast<size_t>(st.st_size) + 1 : size_t{4096};
  std::string data;
  size_t got = 0;
  for (;;) {
    data.resize(got + slice);
    const ssize_t n = ::read(fd, data.data() + got, slice);
    data.resize(got + (n > 0 ? static_cast<size_t>(n) : 0));
    if (n > 0) {
      got += static_cast<size_t>(n);
      if (static_cast<size_t>(n) < slice && got == static_cast<uint64_t>(st.st_size)) break;
      if (data.size() > kMaxFileBytes) {
        ::close(fd);
        error = {ErrorKind::kTooLarge, path, "File too large"};
        return false;
      }
    } else if (n == 0 || errno == EAGAIN) {
      break;
    } else if (errno != EINTR) {
      error = Describe(path, errno);
      ::close(fd);
      return false;
    }
  }
  ::close(fd);
  contents = std::move(data);
  error = {};
  return true;
}

}  // namespace tapdek
