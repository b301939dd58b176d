#include "core/atomic_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace tevra {

namespace {

std::atomic<unsigned> temp_counter{0};

bool Fail(std::string* error, int code) {
  if (error != nullptr) *error = std::strerror(code);
  return false;
}

// A link is written through: the file it names is replaced, the link stays.
std::string ResolveLink(const std::string& path) {
  struct stat st {};
  if (::lstat(path.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) return path;
  char resolved[PATH_MAX];
  if (::realpath(path.c_str(), resolved) == nullptr) return path;
  return resolved;
}

std::string DirectoryOf(const std::string& path) {
  const size_t slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  if (slash == 0) return "/";
  return path.substr(0, slash);
}

bool WriteAll(int fd, std::string_view data) {
  while (!data.empty()) {
    const ssize_t put = ::write(fd, data.data(), data.size());
    if (put < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    data.remove_prefix(static_cast<size_t>(put));
  }
  return true;
}

// Moves `target` to a new name beside it; empty when it could not be moved.
std::string MoveAside(const std::string& target) {
  for (int attempt = 0; attempt < 100; ++attempt) {
    const std::string aside = target + ".old" + std::to_string(::getpid()) + "-" +
                              std::to_string(temp_counter.fetch_add(1));
    if (::renameat2(AT_FDCWD, target.c_str(), AT_FDCWD, aside.c_str(), RENAME_NOREPLACE) == 0) {
      return aside;
    }
    if (errno != EEXIST) break;  // also where the file system cannot rename without replacing
  }
  return {};
}

}  // namespace

bool WriteFileAtomically(const std::string& path, const std::function<bool(int fd)>& write,
                         std::string* error, TDurability durability, std::string* set_aside) {
  if (set_aside != nullptr) set_aside->clear();
  const bool synced = durability == TDurability::Synced;
  const std::string target = ResolveLink(path);
  struct stat old_stat {};
  const bool had_file = ::stat(target.c_str(), &old_stat) == 0;
  if (had_file && S_ISDIR(old_stat.st_mode)) return Fail(error, EISDIR);

  std::string temp;
  int fd = -1;
  for (int attempt = 0; attempt < 100 && fd < 0; ++attempt) {
    temp = target + ".tmp" + std::to_string(::getpid()) + "-" +
           std::to_string(temp_counter.fetch_add(1));
    // Mode 0666 lets the umask decide for a new file, as any other file the program creates.
    fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd < 0 && errno != EEXIST) return Fail(error, errno);
  }
  if (fd < 0) return Fail(error, EEXIST);

  int code = 0;
  errno = 0;
  if (!write(fd)) code = errno != 0 ? errno : EIO;
  if (code == 0 && had_file && ::fchmod(fd, old_stat.st_mode & 07777) != 0) code = errno;
  if (code == 0 && synced && ::fsync(fd) != 0) code = errno;
  if (::close(fd) != 0 && code == 0) code = errno;
  // Replacing a file frees its space inside the rename; a caller that sets the old file aside
  // removes it when that wait costs nobody.
  std::string aside;
  if (code == 0 && had_file && set_aside != nullptr && S_ISREG(old_stat.st_mode)) {
    aside = MoveAside(target);
  }
  if (code == 0 && ::rename(temp.c_str(), target.c_str()) != 0) {
    code = errno;
    if (!aside.empty()) ::rename(aside.c_str(), target.c_str());
    aside.clear();
  }
  if (set_aside != nullptr) *set_aside = aside;
  if (code != 0) {
    ::unlink(temp.c_str());
    return Fail(error, code);
  }
  if (!synced) return true;
  const int dir_fd = ::open(DirectoryOf(target).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dir_fd >= 0) {
    ::fsync(dir_fd);
    ::close(dir_fd);
  }
  return true;
}

bool WriteFileAtomically(const std::string& path, std::string_view contents, std::string* error,
                         TDurability durability) {
  return WriteFileAtomically(
      path, [contents](int fd) { return WriteAll(fd, contents); }, error, durability);
}

}  // namespace tevra
