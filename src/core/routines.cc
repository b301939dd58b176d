#include "core/routines.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <stdexcept>
#include <utility>

#include "core/atomic_file.h"
#include "core/regular_file.h"

extern char** environ;

namespace tevra {

namespace {

char LowerAscii(char c) {
  return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
}

// Position of the first occurrence of `needle` at or after `from`, ASCII case ignored.
size_t FindNoCase(const std::string& hay, const std::string& needle, size_t from) {
  if (needle.empty() || needle.size() > hay.size()) return std::string::npos;
  const char first = LowerAscii(needle[0]);
  const size_t last_start = hay.size() - needle.size();
  for (size_t i = from; i <= last_start; ++i) {
    if (LowerAscii(hay[i]) != first) continue;
    size_t j = 1;
    while (j < needle.size() && LowerAscii(hay[i + j]) == LowerAscii(needle[j])) ++j;
    if (j == needle.size()) return i;
  }
  return std::string::npos;
}

bool IsSeparator(char c) {
  return c == '/' || c == '\\';
}

size_t LastPathBreak(const std::string& path) {
  return path.find_last_of("/\\:");
}

std::string ErrnoText(int error) {
  return FileErrorText(error);
}

// Closes a descriptor on every way out of a routine.
class FdGuard {
 public:
  explicit FdGuard(int fd) : fd_(fd) {}
  ~FdGuard() {
    if (fd_ >= 0) ::close(fd_);
  }
  FdGuard(const FdGuard&) = delete;
  FdGuard& operator=(const FdGuard&) = delete;
  int get() const { return fd_; }
  int release() {
    int fd = fd_;
    fd_ = -1;
    return fd;
  }

 private:
  int fd_;
};

[[noreturn]] void ThrowFileError(const std::string& what, const std::string& path, int error) {
  throw std::runtime_error(what + " " + path + ": " + ErrnoText(error));
}

}  // namespace

bool IsBlank(const std::string& text) {
  if (text.empty()) return true;
  const auto first = static_cast<unsigned char>(text[0]);
  if (first < 0x20) return true;
  return first == 0x20 && text.size() == 1;
}

void SplitFields(const std::string& text, std::vector<std::string>& fields, char delimiter) {
  if (IsBlank(text)) return;
  std::string field;
  for (char c : text) {
    if (c == delimiter || c == '"') {
      fields.push_back(field);
      field.clear();
    } else {
      field.push_back(c);
    }
  }
  fields.push_back(field);
}

std::string ReplaceFirstText(const std::string& text, const std::string& old_text,
                             const std::string& new_text) {
  const size_t at = FindNoCase(text, old_text, 0);
  if (at == std::string::npos) return text;
  std::string result = text;
  result.replace(at, old_text.size(), new_text);
  return result;
}

void ReplaceAllText(std::string& text, const std::string& old_text, const std::string& new_text) {
  const size_t old_size = old_text.size();
  if (old_size == 0 || FindNoCase(text, old_text, 0) == std::string::npos) return;
  // One pass over the text, in time proportional to its length. Occurrences of a fixed-length
  // text are found in the order of their ends, which is also the order of their starts, so
  // checking the output's end after every byte finds the same occurrence as searching again from
  // the beginning. A shrinking replacement is fed back as input: occurrences it forms with the
  // bytes before it are found too, and the text gets shorter with every step. Any other
  // replacement is copied through, and no occurrence may begin inside it.
  const bool shrinks =
      new_text.size() < old_size && FindNoCase(new_text, old_text, 0) == std::string::npos;
  const char last = LowerAscii(old_text.back());
  std::string out;
  out.reserve(text.size());
  std::string pending;  // replacement bytes still to be fed, last byte first
  size_t barrier = 0;   // no occurrence may begin before this output position
  size_t next = 0;
  while (next < text.size() || !pending.empty()) {
    if (!pending.empty()) {
      out.push_back(pending.back());
      pending.pop_back();
    } else {
      out.push_back(text[next++]);
    }
    if (LowerAscii(out.back()) != last || out.size() < barrier + old_size) continue;
    const size_t at = out.size() - old_size;
    size_t k = 0;
    while (k < old_size && LowerAscii(out[at + k]) == LowerAscii(old_text[k])) ++k;
    if (k < old_size) continue;
    out.resize(at);
    if (shrinks) {
      pending.append(new_text.rbegin(), new_text.rend());
    } else {
      out += new_text;
      barrier = out.size();
    }
  }
  text = std::move(out);
}

std::string AddBackslash(const std::string& path) {
  if (!path.empty() && IsSeparator(path.back())) return path;
  return path + "/";
}

std::string AddBackslashShort(const std::string& path) {
  if (path.size() > 254) return path;
  return AddBackslash(path);
}

bool LookupEnvValue(const std::string& name, std::string* value) {
  for (char** entry = environ; entry != nullptr && *entry != nullptr; ++entry) {
    const char* e = *entry;
    size_t i = 0;
    while (i < name.size() && e[i] != '\0' && LowerAscii(e[i]) == LowerAscii(name[i])) ++i;
    if (i == name.size() && e[i] == '=') {
      *value = e + i + 1;
      return true;
    }
  }
  return false;
}

std::string GetEnvValue(const std::string& name) {
  std::string value;
  return LookupEnvValue(name, &value) ? value : "/";
}

std::string TrimLeadingBlanks(const std::string& text) {
  const size_t first = text.find_first_not_of(' ');
  return first == std::string::npos ? std::string() : text.substr(first);
}

void ChangeDirTo(const std::string& path) {
  std::string dir = path;
  // The root keeps its only separator: without it there would be no directory left to enter.
  if (dir.size() > 1 && IsSeparator(dir.back())) dir.pop_back();
  if (IsBlank(dir)) return;
  if (::chdir(dir.c_str()) != 0) ThrowFileError("Cannot change to the folder", dir, errno);
}

void CopyFileKeepDate(const std::string& source, const std::string& target) {
  // A regular file only: a FIFO or a device would block the copy.
  FdGuard in(OpenRegularFile(source));
  if (in.get() < 0) ThrowFileError("Cannot open", source, errno);
  struct stat src_stat {};
  if (::fstat(in.get(), &src_stat) != 0) ThrowFileError("Cannot read", source, errno);

  struct stat dst_stat {};
  const bool same_inode = ::stat(target.c_str(), &dst_stat) == 0 &&
                          dst_stat.st_dev == src_stat.st_dev && dst_stat.st_ino == src_stat.st_ino;
  if (same_inode || source == target) {
    throw std::runtime_error("Cannot copy a file onto itself: " + target);
  }

  // The copy goes to a temporary file beside the target that replaces it once complete, so that
  // a failure (a full disk) or a kill leaves the old target as it was. A link at the target is
  // replaced, never written through.
  bool read_failed = false;
  int read_error = 0;
  const auto copy = [&](int out) {
    char buffer[64 * 1024];
    for (;;) {
      const ssize_t got = ::read(in.get(), buffer, sizeof buffer);
      if (got < 0) {
        if (errno == EINTR) continue;
        read_failed = true;
        read_error = errno;
        return false;
      }
      if (got == 0) return true;
      ssize_t done = 0;
      while (done < got) {
        const ssize_t put = ::write(out, buffer + done, static_cast<size_t>(got - done));
        if (put < 0) {
          if (errno == EINTR) continue;
          return false;
        }
        done += put;
      }
    }
  };
  const struct timespec times[2] = {src_stat.st_atim, src_stat.st_mtim};
  TWriteOptions options;
  options.links = TLinkPolicy::Replace;
  options.mode = static_cast<int>(src_stat.st_mode & 07777);
  options.times = times;
  std::string error;
  if (!WriteFileAtomically(target, copy, &error, options)) {
    if (read_failed) ThrowFileError("Cannot read", source, read_error);
    throw std::runtime_error("Unable to write to " + target + ": " + error);
  }
}

std::string UpperCase(std::string text) {
  for (char& c : text) {
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  }
  return text;
}

std::string LowerCase(std::string text) {
  for (char& c : text) c = LowerAscii(c);
  return text;
}

bool SameTextNoCase(const std::string& a, const std::string& b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    if (LowerAscii(a[i]) != LowerAscii(b[i])) return false;
  }
  return true;
}

std::string DirectoryPart(const std::string& path) {
  const size_t at = LastPathBreak(path);
  return at == std::string::npos ? std::string() : path.substr(0, at + 1);
}

std::string FileNamePart(const std::string& path) {
  const size_t at = LastPathBreak(path);
  return at == std::string::npos ? path : path.substr(at + 1);
}

std::string CutUtf8(const std::string& text, size_t max_bytes) {
  if (text.size() <= max_bytes) return text;
  size_t cut = max_bytes;
  // A UTF-8 character has at most three continuation bytes; further back it is not UTF-8 and
  // the byte limit stands.
  for (int step = 0; step < 3 && cut > 0; ++step) {
    if ((static_cast<unsigned char>(text[cut]) & 0xC0) != 0x80) break;
    --cut;
  }
  if ((static_cast<unsigned char>(text[cut]) & 0xC0) == 0x80) cut = max_bytes;
  return text.substr(0, cut);
}

}  // namespace tevra
