// A trigram index of one directory tree, kept in one SQLite file. For every file it holds the
// path (relative to the indexed folder), size, times and inode, and the set of byte trigrams of
// its contents folded as the case-blind search folds them (a-z to A-Z, nothing else). It names
// the files that may hold a set of keywords; the scan's matcher still tests every candidate, and
// every file whose metadata differs from the index is tested directly, so a search answered
// through the index lists exactly what a full scan lists.
#pragma once

#include <sys/stat.h>

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

struct sqlite3;

namespace tevra {

class TFileScan;

// A file that is not an index of this program, or one that is damaged or cannot be opened.
class ETrigramIndexError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// What the index records of one file besides its trigrams. Files are kept sorted by folder,
// then by name.
struct TIndexedFile {
  uint32_t folder = 0;       // into TTrigramIndex::Folders()
  uint32_t name_offset = 0;  // the name (no "/") within TTrigramIndex::Names()
  uint32_t name_size = 0;
  uint32_t id = 0;  // names the file in the trigram lists
  int64_t size = 0;
  int64_t mtime_ns = 0;
  int64_t ctime_ns = 0;
  uint64_t inode = 0;
};

// A folder of the index: its path relative to the indexed folder ("" or ending in "/"), and its
// files, [first, end) of TTrigramIndex::Files().
struct TIndexedFolder {
  std::string path;
  uint32_t first = 0;
  uint32_t end = 0;
};

// The trigrams of a file hashed into 2^bits buckets: a file holds a bucket when it holds any
// trigram hashed into it. Case-folded as the case-blind search folds (a-z to A-Z, nothing
// else). One per thread; reused from file to file.
class TTrigramSet {
 public:
  // How the buckets are worked out: eight positions at a time where the processor has AVX2
  // (else as PerByte), or one byte after the other.
  enum class TKernel { Vector, PerByte };
  explicit TTrigramSet(int bits, TKernel kernel = TKernel::Vector);
  void Add(const unsigned char* data, size_t size);
  // Appends the buckets held (ascending) to `out` and forgets them.
  void Drain(std::vector<uint16_t>& out);

 private:
  int bits_;
  bool vector_;
  size_t added_ = 0;  // bytes since the last Drain
  bool marked_ = false;
  std::vector<uint64_t> words_;  // one bit per bucket
  // One byte per bucket, for a large file: a store where a bit needs a read too, and the
  // scan for the held ones costs little beside the file.
  std::vector<uint8_t> marks_;
  std::vector<uint16_t> drained_;
};

// The bucket that trigram `t` (b0 << 16 | b1 << 8 | b2, folded) falls into, of 2^bits.
inline uint32_t TrigramBucket(uint32_t t, int bits) {
  return (t * 0x9E3779B1u) >> (32 - bits);
}

// The distinct folded trigrams of a short text (a keyword), sorted.
void CollectTrigrams(const unsigned char* data, size_t size, std::vector<uint32_t>& out);

// How an index is built.
struct TIndexBuildOptions {
  // Trigrams are hashed into 2^bucket_bits buckets (1 to 16).
  int bucket_bits = 16;
  // Whatever the file holds is replaced (an index file the program owns, in its cache folder).
  // Otherwise only an index of this program, of any version, or an empty file is.
  bool replace_any_file = false;
};

// Memory for a table read from an index, in pages of its own: given to the process ready for
// writing (no page fault per page), not cleared by the program, returned whole.
class TTableRoom {
 public:
  TTableRoom() = default;
  explicit TTableRoom(size_t size);  // throws std::bad_alloc
  ~TTableRoom();
  TTableRoom(TTableRoom&& other) noexcept;
  TTableRoom& operator=(TTableRoom&& other) noexcept;
  unsigned char* data() const { return data_; }

 private:
  void* map_ = nullptr;
  size_t map_size_ = 0;
  unsigned char* data_ = nullptr;
};

class TTrigramIndex {
 public:
  static constexpr int kDefaultBucketBits = TIndexBuildOptions{}.bucket_bits;

  // Opens `file`; `writable` creates it when absent. Throws ETrigramIndexError for a foreign or
  // damaged file, or one that cannot be opened.
  TTrigramIndex(const std::string& file, bool writable);
  ~TTrigramIndex();
  TTrigramIndex(const TTrigramIndex&) = delete;
  TTrigramIndex& operator=(const TTrigramIndex&) = delete;

  // Builds the index of `root` into `file`, replacing what it held: an index of this program of
  // any version, an empty file or none (anything, with `replace_any_file`). Anything else is not
  // replaced (throws). The new index is written beside the file and takes its place only when
  // complete, so a stopped or failed build leaves the old one as it was. Returns the number of
  // files indexed. Throws ETrigramIndexError.
  static size_t BuildFile(const std::string& file, const std::string& root, int jobs,
                          const std::function<void(size_t files_done)>& progress = {},
                          const std::atomic<bool>* cancel = nullptr,
                          const TIndexBuildOptions& options = {});

  const std::string& FileName() const { return file_; }
  bool Writable() const { return writable_; }
  // The folder the index was built for (real path, trailing "/"); empty before a build.
  const std::string& Root() const { return root_; }
  size_t FileCount() const { return files_.size(); }
  int BucketBits() const { return bucket_bits_; }
  // Every file id is below this.
  uint32_t IdLimit() const { return next_id_; }

  // Indexes every file under `root` that a scan of all attributes and all names lists, with
  // `jobs` threads (0: all processors), replacing what the index held (see BuildFile).
  // `progress` is called from time to time with the number of files done; `cancel` stops the
  // build, leaving the old index in place. Throws ETrigramIndexError when the file cannot be
  // written.
  void Build(const std::string& root, int jobs,
             const std::function<void(size_t files_done)>& progress = {},
             const std::atomic<bool>* cancel = nullptr, const TIndexBuildOptions& options = {});

  // Reads the files again whose paths (relative to Root) are given and records them anew;
  // drops those that no longer exist. One transaction.
  void Refresh(const std::vector<std::string>& relative_paths);

  // The known files, sorted by folder and name, and their folders, sorted by path.
  std::span<const TIndexedFile> Files() const { return files_; }
  const std::vector<TIndexedFolder>& Folders() const { return folders_; }
  std::string_view Name(const TIndexedFile& f) const {
    return names_.substr(f.name_offset, f.name_size);
  }
  // The file's path relative to Root.
  std::string Path(const TIndexedFile& f) const;
  // The folder whose relative path is `path`, or -1.
  int64_t FindFolder(std::string_view path) const;
  // The file named `name` in folder `folder`, or -1.
  int64_t FindFile(uint32_t folder, std::string_view name) const;

  // Ids of the files that may hold every trigram of `text` (after folding): a superset of
  // those that hold it. All files when `text` is shorter than three bytes (returns false then).
  bool CandidatesFor(std::string_view text, std::vector<uint32_t>& ids) const;

 private:
  void Open();
  void Load();
  void ReadFileTable(int64_t part);
  void Exec(const char* sql) const;
  // Sets the bits of the ids of the files holding `bucket` (one bit per id).
  void Postings(uint32_t bucket, std::vector<uint64_t>& ids) const;

  std::string file_;
  bool writable_ = false;
  sqlite3* db_ = nullptr;
  std::string root_;
  int bucket_bits_ = kDefaultBucketBits;
  std::vector<TIndexedFolder> folders_;
  TTableRoom room_;  // holds the file records, then the names
  std::span<const TIndexedFile> files_;
  std::string_view names_;
  uint32_t next_id_ = 1;
  int64_t next_chunk_ = 0;
  std::vector<std::vector<unsigned char>> chunk_groups_;  // which row groups each chunk holds
};

// One search answered with the help of an index: it narrows the files the scan reads, notes the
// files it found changed or new, and updates the index with them afterwards.
class TIndexedSearch {
 public:
  // `scan` must hold the search's settings already. Installs the scan's content hint when the
  // index can judge this search (it cannot for "not" searches, or when no keyword has three
  // bytes in an "any" search); otherwise leaves the scan alone.
  TIndexedSearch(TTrigramIndex& index, TFileScan& scan);
  ~TIndexedSearch();
  bool Narrows() const { return narrows_; }
  // After the scan: records the changed and new files it met and drops vanished ones, when the
  // index may be written. Returns how many entries changed.
  size_t UpdateIndex();
  // Files the scan asked about that the index did not know as they are now.
  size_t StaleCount() const;

 private:
  bool KnownAbsent(const std::string& folder, const std::string& name, const struct stat& st);
  void NoteStale(const std::string& folder, const std::string& name);

  TTrigramIndex& index_;
  TFileScan& scan_;
  bool narrows_ = false;
  uint64_t serial_ = 0;             // tells this search's per-thread folder memo from another's
  std::string scan_prefix_;         // the scan's directory as its paths begin
  std::string relative_prefix_;     // the same folder relative to the index root
  std::vector<uint8_t> candidate_;  // by file id
  std::unique_ptr<std::atomic<uint8_t>[]> seen_;  // by position in Files()
  mutable std::mutex stale_mutex_;
  std::vector<std::string> stale_;
};

// Appends to `blob` the seal every stored part of an index ends in: a checksum of the part and
// of the key of the row it is stored under. A part whose seal does not fit is refused unread, so
// whatever writes parts of an index (the fuzz target that damages them, to reach the checks
// behind the seal) seals them with this.
void SealIndexPart(std::string& blob, uint64_t key);

// Where the index of `root` lives by default: the user's cache folder (or `folder` when given),
// named after the folder's real path.
std::string DefaultIndexFile(const std::string& root, const std::string& folder = {});

// Which index a search of `directory` uses: `shipped` (an index named in the settings, used
// read-only when it cannot be written) when given, else the one for the directory in `folder`.
// Null when there is none yet. Throws ETrigramIndexError for a damaged or foreign file.
std::unique_ptr<TTrigramIndex> OpenIndexFor(const std::string& directory,
                                            const std::string& shipped, const std::string& folder);

}  // namespace tevra
