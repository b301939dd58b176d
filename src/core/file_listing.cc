/*
 * Lists directories and describes their entries with Windows-style attributes. Opening a listing
 * reads and sorts the names once and keeps the descriptor; a search then filters by pattern and
 * entry type, and asks for metadata only for the names left. A separate snapshot of the
 * directory's metadata and opening time later tells whether the listing can still be relied on.
 * Matching and sorting share one ASCII case folding, so neither depends on the locale.
 */
#include "core/file_listing.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/statfs.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>

#include "core/read_fault.h"

namespace tevra {
namespace {

// Bytes above 127 pass unchanged. Folding to upper case also decides where punctuation sorts: "_"
// comes after the letters, so "ab" precedes "a_".
unsigned char FoldAscii(unsigned char c) {
  return (c >= 'a' && c <= 'z') ? static_cast<unsigned char>(c - 'a' + 'A') : c;
}

// Classic wildcard match with single-star backtracking, ASCII case ignored.
bool WildcardMatch(std::string_view name, std::string_view pattern) {
  // `star` is the last "*" seen and `star_n` the place in the name where its match currently ends.
  // Matching goes by bytes, so "?" stands for one byte, not for a whole UTF-8 character.
  size_t n = 0, p = 0;
  size_t star = std::string_view::npos, star_n = 0;
  while (n < name.size()) {
    // A "*" of the pattern is always the wildcard, also where the name holds a "*" itself.
    if (p < pattern.size() && pattern[p] == '*') {
      star = p++;
      star_n = n;
    } else if (p < pattern.size() &&
               (pattern[p] == '?' || FoldAscii(static_cast<unsigned char>(pattern[p])) ==
                                         FoldAscii(static_cast<unsigned char>(name[n])))) {
      ++n;
      ++p;
    } else if (star != std::string_view::npos) {
      // On a mismatch the last "*" takes in one more byte and the rest is tried again. With "aab"
      // and "*ab", the first try fails at the second "a"; the star then takes one "a" and "ab"
      // matches.
      p = star + 1;
      n = ++star_n;
    } else {
      return false;
    }
  }
  while (p < pattern.size() && pattern[p] == '*') ++p;
  return p == pattern.size();
}

}  // namespace

bool MatchesFilePattern(std::string_view name, std::string_view pattern) {
  if (pattern.empty()) return false;
  // As a plain wildcard this would demand a dot and miss names such as "README".
  if (pattern == "*.*") return true;
  if (WildcardMatch(name, pattern)) return true;
  // Short-name rule: "base.ext" with a three-character ext also matches "base.extension".
  const size_t pattern_dot = pattern.rfind('.');
  if (pattern_dot == std::string_view::npos || pattern.size() - pattern_dot - 1 != 3) return false;
  if (pattern.substr(pattern_dot + 1).find('*') != std::string_view::npos) return false;
  const size_t name_dot = name.rfind('.');
  if (name_dot == std::string_view::npos || name.size() - name_dot - 1 <= 3) return false;
  // Keeps the dot and three characters: "page.html" has its dot at 4 and is cut to 8 bytes,
  // "page.htm", which "*.htm" matches.
  std::string shortened(name.substr(0, name_dot + 4));
  return WildcardMatch(shortened, pattern);
}

namespace {

// Whether /proc/self/mountinfo shows a file system of type `type` mounted from the device
// `dev`.
bool MountedAs(dev_t dev, const char* type) {
  FILE* mounts = std::fopen("/proc/self/mountinfo", "re");
  if (mounts == nullptr) return false;
  bool found = false;
  char line[4096];
  while (!found && std::fgets(line, sizeof line, mounts) != nullptr) {
    // "id parent major:minor root point options [optional fields] - type source options"
    unsigned major_number = 0, minor_number = 0;
    if (std::sscanf(line, "%*u %*u %u:%u", &major_number, &minor_number) != 2) continue;
    if (makedev(major_number, minor_number) != dev) continue;
    // The number of optional fields varies, so the type is found by the separator. Blanks inside
    // paths are written as octal escapes and cannot imitate it.
    const char* fields = std::strstr(line, " - ");
    if (fields == nullptr) continue;
    const size_t n = std::strlen(type);
    // The blank after the type makes this a whole-word comparison, not a prefix match.
    found = std::strncmp(fields + 3, type, n) == 0 && fields[3 + n] == ' ';
  }
  std::fclose(mounts);
  return found;
}

}  // namespace

bool IsPseudoFileSystem(const std::string& path, dev_t dev) {
  // The kernel's numbers for each file system type (its "magic"), as statfs reports them.
  static constexpr unsigned long kPseudoTypes[] = {
      0x9fa0,      // proc
      0x62656572,  // sysfs
      0x1cd1,      // devpts
      0x27e0eb,    // cgroup
      0x63677270,  // cgroup2
      0x64626720,  // debugfs
      0x74726163,  // tracefs
      0x73636673,  // securityfs
      0x6165676c,  // pstore
      0xcafe4a11,  // bpf
      0x62656570,  // configfs
      0x65735543,  // fusectl
      0x19800202,  // mqueue
      0x958458f6,  // hugetlbfs
  };
  constexpr unsigned long kTmpfs = 0x01021994;  // devtmpfs reports it too
  struct statfs fs {};
  if (::statfs(path.c_str(), &fs) != 0) return false;
  // The field can be signed, so a type with its top bit set, such as 0x958458f6, could arrive
  // sign-extended; the mask makes it comparable with the table.
  const auto type = static_cast<unsigned long>(fs.f_type) & 0xffffffffUL;
  for (const unsigned long pseudo : kPseudoTypes) {
    if (type == pseudo) return true;
  }
  // Ordinary tmpfs mounts may hold documents, so the number alone does not settle it and the mount
  // table is asked.
  return type == kTmpfs && MountedAs(dev, "devtmpfs");
}

bool ListingOrderLess(std::string_view a, std::string_view b) {
  const size_t n = std::min(a.size(), b.size());
  for (size_t i = 0; i < n; ++i) {
    const unsigned char ca = FoldAscii(static_cast<unsigned char>(a[i]));
    const unsigned char cb = FoldAscii(static_cast<unsigned char>(b[i]));
    if (ca != cb) return ca < cb;
  }
  if (a.size() != b.size()) return a.size() < b.size();
  // Names that differ only in case are ordered by bytes, "README" before "readme". Without this
  // they would count as equal and std::sort could leave them in either order.
  return a < b;
}

int32_t PackedLocalTime(std::time_t t) {
  struct tm local {};
  if (localtime_r(&t, &local) == nullptr) return 0;
  int year = local.tm_year + 1900;
  // The format starts in 1980, so earlier times become 1 January 1980, 00:00.
  if (year < 1980) return (0 << 25) | (1 << 21) | (1 << 16);
  // The year has seven bits, which reach 1980 + 127.
  if (year > 2107) year = 2107;
  const uint32_t date =
      static_cast<uint32_t>(((year - 1980) << 9) | ((local.tm_mon + 1) << 5) | local.tm_mday);
  // Seconds are stored in steps of two, and a leap second counts as 59. For example, 2024-03-05
  // 13:30:10 gives date 0x5865 and time 0x6BC5.
  const uint32_t time = static_cast<uint32_t>((local.tm_hour << 11) | (local.tm_min << 5) |
                                              (std::min(local.tm_sec, 59) / 2));
  // From 2044 on the top bit is set and the result is negative, so comparing these numbers does
  // not follow time order across that year.
  return static_cast<int32_t>((date << 16) | time);
}

bool StatEntry(int dir_fd, const std::string& name, TSearchRec& rec) {
  struct stat st {};
  // Both failures come before anything is stored, so `rec` is unchanged when this returns false.
  if (fstatat(dir_fd, name.c_str(), &st, 0) != 0 || !FillSearchRec(name, st, rec)) return false;
  rec.Time = PackedLocalTime(st.st_mtime);
  return true;
}

bool FillSearchRec(const std::string& name, const struct stat& st, TSearchRec& rec) {
  int32_t attr = 0;
  if (S_ISDIR(st.st_mode)) {
    attr |= faDirectory;
  } else if (!S_ISREG(st.st_mode)) {
    return false;
  }
  // Read-only means that nobody has a write bit, whoever runs the program: 0444 is, 0644 is not.
  if ((st.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) == 0) attr |= faReadOnly;
  if (!name.empty() && name[0] == '.') attr |= faHidden;
  rec.Name = name;
  rec.Attr = attr;
  rec.Size = static_cast<int64_t>(st.st_size);
  rec.MTime = st.st_mtime;
  rec.Dev = st.st_dev;
  rec.Ino = st.st_ino;
  return true;
}

TDirectoryListing::TDirectoryListing(TDirectoryListing&& other) noexcept
    : fd_(other.fd_),
      dev_(other.dev_),
      ino_(other.ino_),
      stat_(other.stat_),
      opened_at_(other.opened_at_),
      read_error_(other.read_error_),
      entries_(std::move(other.entries_)) {
  // The descriptor has one owner; left in place, it would be closed by both destructors.
  other.fd_ = -1;
}

TDirectoryListing& TDirectoryListing::operator=(TDirectoryListing&& other) noexcept {
  // Moving onto itself would otherwise close the descriptor it is about to take.
  if (this != &other) {
    Close();
    fd_ = other.fd_;
    dev_ = other.dev_;
    ino_ = other.ino_;
    stat_ = other.stat_;
    opened_at_ = other.opened_at_;
    read_error_ = other.read_error_;
    entries_ = std::move(other.entries_);
    other.fd_ = -1;
  }
  return *this;
}

TDirectoryListing::~TDirectoryListing() {
  Close();
}

// May be called repeatedly. Entries and metadata stay readable, but Find returns nothing
// afterwards.
void TDirectoryListing::Close() {
  if (fd_ >= 0) ::close(fd_);
  fd_ = -1;
}

bool TDirectoryListing::Open(const std::string& dir_path) {
  Close();
  entries_.clear();
  read_error_ = 0;
  const int fd = ::open(dir_path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC | O_NONBLOCK);
  if (fd < 0) return false;
  timespec opened_at{};
  // Time and metadata are taken before the entries are read, so a change during the reading shows
  // up as a difference later.
  clock_gettime(CLOCK_REALTIME, &opened_at);
  struct stat st {};
  if (fstat(fd, &st) != 0) {
    ::close(fd);
    return false;
  }
  // The entries are read straight from the descriptor, which stays open for StatEntry: no
  // stream of its own (a second descriptor and its buffer) for each directory.
  alignas(struct dirent64) char chunk[16384];
  // A fault reported here skips the reading: Open still succeeds, with no entries and the error
  // kept.
  read_error_ = ListingReadFault(dir_path);
  while (read_error_ == 0) {
    const ssize_t got = ::getdents64(fd, chunk, sizeof chunk);
    if (got < 0 && errno == EINTR) continue;
    // A read that fails ends the listing with the entries read so far, and says so.
    if (got < 0) read_error_ = errno != 0 ? errno : EIO;
    if (got <= 0) break;
    for (ssize_t at = 0; at < got;) {
      const auto* e = reinterpret_cast<const struct dirent64*>(chunk + at);
      // Records vary in length, so each one tells where the next begins.
      at += e->d_reclen;
      const char* n = e->d_name;
      if (n[0] == '.' && (n[1] == 0 || (n[1] == '.' && n[2] == 0))) continue;
      entries_.push_back(Entry{n, e->d_type});
    }
  }
  std::sort(entries_.begin(), entries_.end(),
            [](const Entry& a, const Entry& b) { return ListingOrderLess(a.name, b.name); });
  // The members take over the descriptor only now; after an earlier failure the listing stays
  // closed.
  fd_ = fd;
  dev_ = st.st_dev;
  ino_ = st.st_ino;
  stat_ = st;
  opened_at_ = opened_at;
  return true;
}

namespace {

bool SameTime(const timespec& a, const timespec& b) {
  return a.tv_sec == b.tv_sec && a.tv_nsec == b.tv_nsec;
}

}  // namespace

// Copies what it needs, so the listing may be closed or destroyed afterwards.
TListedDirectory::TListedDirectory(std::string path, const TDirectoryListing& listing)
    : path_(std::move(path)), stat_(listing.Stat()), opened_at_(listing.OpenedAt()) {}

bool TListedDirectory::Unchanged() const {
  std::call_once(looked_, [this] {
    constexpr time_t kCoarsestTick = 2;  // seconds
    // For a directory opened at second 100, a last change at 97 is old enough (99 < 100), while
    // one at 98 is not.
    const bool settled = stat_.st_ctim.tv_sec + kCoarsestTick < opened_at_.tv_sec &&
                         stat_.st_mtim.tv_sec + kCoarsestTick < opened_at_.tv_sec;
    struct stat now {};
    // An unsettled directory is answered without a look at the disk. Device and inode catch
    // another directory put at the same path.
    unchanged_ = settled && ::stat(path_.c_str(), &now) == 0 && now.st_dev == stat_.st_dev &&
                 now.st_ino == stat_.st_ino && SameTime(now.st_ctim, stat_.st_ctim) &&
                 SameTime(now.st_mtim, stat_.st_mtim);
  });
  return unchanged_;
}

std::vector<TSearchRec> TDirectoryListing::Find(std::string_view pattern, int32_t mask) const {
  std::vector<TSearchRec> found;
  if (fd_ < 0) return found;
  for (const Entry& e : entries_) {
    if (!MatchesFilePattern(e.name, pattern)) continue;
    // Skip what the mask excludes before asking for metadata.
    if (e.name[0] == '.' && (mask & faHidden) == 0) continue;
    if (e.type == DT_DIR && (mask & faDirectory) == 0) continue;
    // Links and unknown types pass because the entry type does not tell what they lead to;
    // StatEntry decides.
    if (e.type != DT_DIR && e.type != DT_REG && e.type != DT_LNK && e.type != DT_UNKNOWN) continue;
    TSearchRec rec;
    // An entry removed since the listing, or a broken link, is left out silently.
    if (!StatEntry(fd_, e.name, rec)) continue;
    // Needed again with the real attributes: a link to a directory passed the type test above.
    if (!PassesAttributeMask(rec.Attr, mask)) continue;
    found.push_back(std::move(rec));
  }
  return found;
}

}  // namespace tevra
