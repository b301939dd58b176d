// Directory listing in the terms the scanner expects: name patterns matched without regard to
// ASCII case, Windows-style attributes derived from POSIX metadata, a deterministic order, links
// followed to their targets and everything but regular files and directories left out.
#pragma once

#include <sys/stat.h>
#include <sys/types.h>

#include <cstdint>
#include <ctime>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

namespace tevra {

// Attribute bits of a listing record.
constexpr int32_t faReadOnly = 0x01;
constexpr int32_t faHidden = 0x02;
constexpr int32_t faSysFile = 0x04;
constexpr int32_t faVolumeID = 0x08;
constexpr int32_t faDirectory = 0x10;
constexpr int32_t faArchive = 0x20;

// One listed entry. `Time` is the MS-DOS packed local date and time (date in the high 16 bits);
// `MTime` keeps the exact modification time. Dev and Ino identify a directory's target.
struct TSearchRec {
  int32_t Time = 0;
  int64_t Size = 0;
  int32_t Attr = 0;
  std::string Name;
  std::time_t MTime = 0;
  dev_t Dev = 0;
  ino_t Ino = 0;
};

// Whether `name` matches one pattern: "*" and "?" wildcards, ASCII case ignored, "*.*" matches
// every name, and a pattern whose extension has exactly three characters also matches names
// whose longer extension begins with them ("*.htm" matches "page.html").
bool MatchesFilePattern(std::string_view name, std::string_view pattern);

// Whether an entry with these attributes is listed under `mask`: hidden, system, volume and
// directory entries only when the mask holds that attribute.
inline bool PassesAttributeMask(int32_t attr, int32_t mask) {
  constexpr int32_t kExcluding = faHidden | faSysFile | faVolumeID | faDirectory;
  return (attr & kExcluding & ~mask) == 0;
}

// MS-DOS packed local date and time of a POSIX time.
int32_t PackedLocalTime(std::time_t t);

// Fills `rec` (all but `Time`) from metadata already read; false unless it is a regular file or
// a directory.
bool FillSearchRec(const std::string& name, const struct stat& st, TSearchRec& rec);

// Fills `rec` from the metadata of the entry `name` of the open directory `dir_fd` (links
// followed). False for entries that are absent, broken links, FIFOs, sockets or devices.
bool StatEntry(int dir_fd, const std::string& name, TSearchRec& rec);

// Whether the directory at `path` (links followed), on the device `dev`, lies on a file system
// of the kernel's own (proc, sysfs, devtmpfs, devpts, cgroup, debugfs, tracefs, securityfs,
// pstore, bpf, configfs, fusectl, mqueue, hugetlbfs): their entries are not documents, and
// reading some of them blocks.
bool IsPseudoFileSystem(const std::string& path, dev_t dev);

// The names of one directory, read once and sorted by name without regard to ASCII case, then
// by bytes. The directory stays open (for StatEntry) until the listing is closed or destroyed.
class TDirectoryListing {
 public:
  struct Entry {
    std::string name;
    unsigned char type;  // d_type of the directory entry
  };

  TDirectoryListing() = default;
  TDirectoryListing(const TDirectoryListing&) = delete;
  TDirectoryListing& operator=(const TDirectoryListing&) = delete;
  TDirectoryListing(TDirectoryListing&& other) noexcept;
  TDirectoryListing& operator=(TDirectoryListing&& other) noexcept;
  ~TDirectoryListing();

  // Reads `dir_path`; false (and no entries) when it cannot be opened as a directory. When
  // reading its entries fails part way (a failing medium), the entries read so far are kept and
  // ReadError tells why.
  bool Open(const std::string& dir_path);
  void Close();

  bool IsOpen() const { return fd_ >= 0; }
  int Fd() const { return fd_; }
  dev_t Dev() const { return dev_; }
  ino_t Ino() const { return ino_; }
  // The directory's metadata as it was when it was opened, and the time it was opened.
  const struct stat& Stat() const { return stat_; }
  const timespec& OpenedAt() const { return opened_at_; }
  const std::vector<Entry>& Entries() const { return entries_; }
  // The errno of a failed read of the entries in the last Open, or 0 when all were read.
  int ReadError() const { return read_error_; }

  // The records of the entries that match `pattern` and pass `mask`, in listing order.
  std::vector<TSearchRec> Find(std::string_view pattern, int32_t mask) const;

 private:
  int fd_ = -1;
  dev_t dev_ = 0;
  ino_t ino_ = 0;
  struct stat stat_ {};
  timespec opened_at_{};
  int read_error_ = 0;
  std::vector<Entry> entries_;
};

// A directory as a listing found it, to tell later with one look at the directory that none of
// its entries has been removed or renamed since: removing or renaming an entry changes the
// directory's change time.
class TListedDirectory {
 public:
  TListedDirectory(std::string path, const TDirectoryListing& listing);

  const std::string& Path() const { return path_; }
  // Whether the directory at Path() is still the one listed, unchanged since. A change in the
  // same clock tick as the listing could not be told from none (file systems keep times as
  // coarse as two seconds), so a directory changed shortly before it was listed never counts
  // as unchanged. Looked up on the first call only; safe to call from any thread.
  bool Unchanged() const;

 private:
  std::string path_;
  struct stat stat_ {};
  timespec opened_at_{};
  mutable std::once_flag looked_;
  mutable bool unchanged_ = false;
};

// Listing order of two names.
bool ListingOrderLess(std::string_view a, std::string_view b);

}  // namespace tevra
