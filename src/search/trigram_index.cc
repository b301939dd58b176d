#include "search/trigram_index.h"

#include <fcntl.h>
#include <sqlite3.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>

#include "search/file_scan.h"

namespace tevra {

namespace {

constexpr char kFormat[] = "tevra trigram index";
constexpr int kFormatVersion = 1;
// Pairs of (trigram, file id) gathered in memory before they are written out as one chunk:
// bounds the memory of a build (8 bytes a pair).
constexpr size_t kPairsPerChunk = size_t{12} << 20;
constexpr size_t kReadBlock = size_t{128} << 10;

inline unsigned char Fold(unsigned char c) {
  return c >= 'a' && c <= 'z' ? static_cast<unsigned char>(c - 0x20) : c;
}

int64_t Nanoseconds(const struct timespec& t) {
  return static_cast<int64_t>(t.tv_sec) * 1000000000 + t.tv_nsec;
}

void PutVarint(std::string& out, uint64_t v) {
  while (v >= 0x80) {
    out.push_back(static_cast<char>(v | 0x80));
    v >>= 7;
  }
  out.push_back(static_cast<char>(v));
}

uint64_t ZigZag(int64_t v) {
  return (static_cast<uint64_t>(v) << 1) ^ static_cast<uint64_t>(v >> 63);
}
int64_t UnZigZag(uint64_t v) {
  return static_cast<int64_t>(v >> 1) ^ -static_cast<int64_t>(v & 1);
}

// Every stored blob ends in a checksum of its contents and of the row's key, so a damaged
// blob, or one found under a damaged key, is noticed instead of giving a wrong answer.
constexpr size_t kBucketBits = 12;  // a bucket holds the trigrams sharing their top 12 bits
constexpr size_t kBuckets = size_t{1} << kBucketBits;

uint64_t Checksum(const void* data, size_t size, uint64_t key) {
  uint64_t h = 1469598103934665603ull ^ (key * 0x9E3779B97F4A7C15ull);
  const auto* p = static_cast<const unsigned char*>(data);
  for (size_t i = 0; i < size; ++i) h = (h ^ p[i]) * 1099511628211ull;
  return h;
}

void Seal(std::string& blob, uint64_t key) {
  const uint64_t sum = Checksum(blob.data(), blob.size(), key);
  for (int i = 0; i < 8; ++i) blob.push_back(static_cast<char>(sum >> (8 * i)));
}

// The contents of a sealed blob, or nullopt-like empty view with ok false when damaged.
bool Unseal(const void* data, size_t size, uint64_t key, size_t& content_size) {
  if (!data || size < 8) return false;
  const auto* p = static_cast<const unsigned char*>(data);
  uint64_t stored = 0;
  for (int i = 0; i < 8; ++i) stored |= uint64_t{p[size - 8 + i]} << (8 * i);
  content_size = size - 8;
  return stored == Checksum(data, content_size, key);
}

// Reads varints from a blob; any overrun marks the reader failed instead of reading past the end.
class VarintReader {
 public:
  VarintReader(const unsigned char* data, size_t size) : p_(data), end_(data + size) {}
  uint64_t Next() {
    uint64_t v = 0;
    for (int shift = 0; shift < 64; shift += 7) {
      if (p_ == end_) {
        failed_ = true;
        return 0;
      }
      const unsigned char b = *p_++;
      v |= static_cast<uint64_t>(b & 0x7f) << shift;
      if (!(b & 0x80)) return v;
    }
    failed_ = true;
    return 0;
  }
  std::string_view Bytes(size_t n) {
    if (static_cast<size_t>(end_ - p_) < n) {
      failed_ = true;
      return {};
    }
    std::string_view s(reinterpret_cast<const char*>(p_), n);
    p_ += n;
    return s;
  }
  bool AtEnd() const { return p_ == end_; }
  bool Failed() const { return failed_; }

 private:
  const unsigned char* p_;
  const unsigned char* end_;
  bool failed_ = false;
};

class Statement {
 public:
  Statement(sqlite3* db, const char* sql) : db_(db) {
    if (sqlite3_prepare_v2(db, sql, -1, &stmt_, nullptr) != SQLITE_OK)
      throw ETrigramIndexError(sqlite3_errmsg(db));
  }
  ~Statement() { sqlite3_finalize(stmt_); }
  Statement(const Statement&) = delete;
  Statement& operator=(const Statement&) = delete;
  sqlite3_stmt* get() { return stmt_; }
  // True while rows come; throws on an error.
  bool Step() {
    const int rc = sqlite3_step(stmt_);
    if (rc == SQLITE_ROW) return true;
    if (rc == SQLITE_DONE) return false;
    throw ETrigramIndexError(sqlite3_errmsg(db_));
  }
  void Reset() {
    sqlite3_reset(stmt_);
    sqlite3_clear_bindings(stmt_);
  }

 private:
  sqlite3* db_;
  sqlite3_stmt* stmt_ = nullptr;
};

// Reads the whole of an open regular file, a block at a time, handing each block (with the last
// two bytes of the one before in front) to `block`.
template <typename Block>
bool ReadAll(int fd, std::vector<unsigned char>& buffer, Block&& block) {
  buffer.resize(kReadBlock + 2);
  size_t carry = 0;
  off_t offset = 0;
  for (;;) {
    const ssize_t n = ::pread(fd, buffer.data() + carry, kReadBlock, offset);
    if (n < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    if (n == 0) return true;
    offset += n;
    const size_t have = carry + static_cast<size_t>(n);
    block(buffer.data(), have);
    carry = std::min<size_t>(2, have);
    std::memmove(buffer.data(), buffer.data() + have - carry, carry);
  }
}

// Trigrams of a whole file into `set` (cleared first); false when it cannot be read.
bool FileTrigrams(int fd, std::vector<unsigned char>& buffer, TTrigramSet& set) {
  set.Clear();
  return ReadAll(fd, buffer, [&](const unsigned char* data, size_t size) { set.Add(data, size); });
}

struct OpenedFile {
  int fd = -1;
  ~OpenedFile() {
    if (fd >= 0) ::close(fd);
  }
};

// Opens a regular file without blocking on FIFOs or devices; fills `st` from the descriptor.
bool OpenRegular(const std::string& path, OpenedFile& file, struct stat& st) {
  file.fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
  return file.fd >= 0 && ::fstat(file.fd, &st) == 0 && S_ISREG(st.st_mode);
}

void FillMetadata(const struct stat& st, TIndexedFile& entry) {
  entry.size = st.st_size;
  entry.mtime_ns = Nanoseconds(st.st_mtim);
  entry.ctime_ns = Nanoseconds(st.st_ctim);
  entry.inode = st.st_ino;
}

std::string RealFolder(const std::string& path) {
  char* real = ::realpath(path.c_str(), nullptr);
  if (!real) return {};
  std::string out = real;
  std::free(real);
  if (out.empty() || out.back() != '/') out += '/';
  return out;
}

void SortedIntersect(std::vector<uint32_t>& a, const std::vector<uint32_t>& b) {
  std::vector<uint32_t> out;
  std::set_intersection(a.begin(), a.end(), b.begin(), b.end(), std::back_inserter(out));
  a = std::move(out);
}

}  // namespace

void TTrigramSet::Add(const unsigned char* data, size_t size) {
  if (size < 3) return;
  if (bits_.empty()) bits_.assign(size_t{1} << 21, 0);
  uint32_t t = (uint32_t{Fold(data[0])} << 8) | Fold(data[1]);
  for (size_t i = 2; i < size; ++i) {
    t = ((t << 8) | Fold(data[i])) & 0xFFFFFF;
    uint8_t& byte = bits_[t >> 3];
    const uint8_t bit = static_cast<uint8_t>(1u << (t & 7));
    if (!(byte & bit)) {
      byte |= bit;
      list_.push_back(t);
    }
  }
}

void TTrigramSet::Clear() {
  for (uint32_t v : list_) bits_[v >> 3] = 0;
  list_.clear();
}

void CollectTrigrams(const unsigned char* data, size_t size, std::vector<uint32_t>& out) {
  out.clear();
  if (size < 3) return;
  uint32_t t = (uint32_t{Fold(data[0])} << 8) | Fold(data[1]);
  for (size_t i = 2; i < size; ++i) {
    t = ((t << 8) | Fold(data[i])) & 0xFFFFFF;
    out.push_back(t);
  }
  std::sort(out.begin(), out.end());
  out.erase(std::unique(out.begin(), out.end()), out.end());
}

TTrigramIndex::TTrigramIndex(const std::string& file, bool writable)
    : file_(file), writable_(writable) {
  const int flags = writable ? SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE : SQLITE_OPEN_READONLY;
  if (sqlite3_open_v2(file.c_str(), &db_, flags | SQLITE_OPEN_NOMUTEX, nullptr) != SQLITE_OK) {
    const std::string why = db_ ? sqlite3_errmsg(db_) : "out of memory";
    sqlite3_close(db_);
    db_ = nullptr;
    throw ETrigramIndexError("Cannot open the index " + file + ": " + why);
  }
  try {
    sqlite3_busy_timeout(db_, 2000);
    if (writable) {
      Exec("PRAGMA journal_mode=DELETE");
      Exec("PRAGMA synchronous=NORMAL");
      Exec(
          "CREATE TABLE IF NOT EXISTS meta(key TEXT PRIMARY KEY, value) WITHOUT ROWID;"
          "CREATE TABLE IF NOT EXISTS files(part INTEGER PRIMARY KEY, data BLOB);"
          "CREATE TABLE IF NOT EXISTS chunks(chunk INTEGER PRIMARY KEY, buckets BLOB);"
          "CREATE TABLE IF NOT EXISTS postings(bucket INTEGER, chunk INTEGER, data BLOB,"
          " PRIMARY KEY(bucket, chunk)) WITHOUT ROWID;");
      Statement count(db_, "SELECT count(*) FROM meta");
      if (count.Step() && sqlite3_column_int64(count.get(), 0) == 0) {
        Statement put(db_, "INSERT INTO meta(key, value) VALUES('format', ?), ('version', ?)");
        sqlite3_bind_text(put.get(), 1, kFormat, -1, SQLITE_STATIC);
        sqlite3_bind_int(put.get(), 2, kFormatVersion);
        put.Step();
      }
    }
    Load();
  } catch (const ETrigramIndexError& e) {
    sqlite3_close(db_);
    db_ = nullptr;
    throw ETrigramIndexError("Not a usable index: " + file + " (" + e.what() + ")");
  }
}

TTrigramIndex::~TTrigramIndex() {
  sqlite3_close(db_);
}

void TTrigramIndex::Exec(const char* sql) const {
  char* error = nullptr;
  if (sqlite3_exec(db_, sql, nullptr, nullptr, &error) != SQLITE_OK) {
    const std::string why = error ? error : sqlite3_errmsg(db_);
    sqlite3_free(error);
    throw ETrigramIndexError(why);
  }
}

void TTrigramIndex::Load() {
  std::string format;
  int64_t version = 0;
  {
    Statement meta(db_, "SELECT key, value FROM meta");
    while (meta.Step()) {
      const char* key = reinterpret_cast<const char*>(sqlite3_column_text(meta.get(), 0));
      const std::string k = key ? key : "";
      if (k == "format") {
        const unsigned char* v = sqlite3_column_text(meta.get(), 1);
        format = v ? reinterpret_cast<const char*>(v) : "";
      } else if (k == "version") {
        version = sqlite3_column_int64(meta.get(), 1);
      } else if (k == "root") {
        const unsigned char* v = sqlite3_column_text(meta.get(), 1);
        root_ = v ? reinterpret_cast<const char*>(v) : "";
      } else if (k == "next_id") {
        next_id_ = static_cast<uint32_t>(sqlite3_column_int64(meta.get(), 1));
      } else if (k == "next_chunk") {
        next_chunk_ = sqlite3_column_int64(meta.get(), 1);
      }
    }
  }
  if (format != kFormat || version != kFormatVersion) throw ETrigramIndexError("foreign file");
  if (next_id_ == 0) next_id_ = 1;
  files_.clear();
  Statement files(db_, "SELECT data FROM files ORDER BY part");
  while (files.Step()) {
    const auto* data = static_cast<const unsigned char*>(sqlite3_column_blob(files.get(), 0));
    size_t size = 0;
    if (!Unseal(data, static_cast<size_t>(sqlite3_column_bytes(files.get(), 0)), next_id_, size))
      throw ETrigramIndexError("damaged file list");
    VarintReader in(data, size);
    const uint64_t count = in.Next();
    for (uint64_t i = 0; i < count && !in.Failed(); ++i) {
      TIndexedFile f;
      const std::string_view path = in.Bytes(in.Next());
      f.path.assign(path);
      f.size = static_cast<int64_t>(in.Next());
      f.mtime_ns = UnZigZag(in.Next());
      f.ctime_ns = UnZigZag(in.Next());
      f.inode = in.Next();
      const uint64_t id = in.Next();
      if (id == 0 || id >= next_id_) throw ETrigramIndexError("damaged file list");
      f.id = static_cast<uint32_t>(id);
      files_.push_back(std::move(f));
    }
    if (in.Failed() || !in.AtEnd()) throw ETrigramIndexError("damaged file list");
  }
  if (!std::is_sorted(files_.begin(), files_.end(),
                      [](const auto& a, const auto& b) { return a.path < b.path; }))
    throw ETrigramIndexError("damaged file list");
  chunk_buckets_.clear();
  Statement chunks(db_, "SELECT chunk, buckets FROM chunks ORDER BY chunk");
  while (chunks.Step()) {
    const int64_t chunk = sqlite3_column_int64(chunks.get(), 0);
    const void* data = sqlite3_column_blob(chunks.get(), 1);
    size_t size = 0;
    if (chunk != static_cast<int64_t>(chunk_buckets_.size()) ||
        !Unseal(data, static_cast<size_t>(sqlite3_column_bytes(chunks.get(), 1)),
                static_cast<uint64_t>(chunk), size) ||
        size != kBuckets / 8)
      throw ETrigramIndexError("damaged chunk list");
    const auto* bits = static_cast<const unsigned char*>(data);
    chunk_buckets_.emplace_back(bits, bits + size);
  }
  if (static_cast<int64_t>(chunk_buckets_.size()) != next_chunk_)
    throw ETrigramIndexError("damaged chunk list");
}

void TTrigramIndex::StoreFiles() {
  std::string blob;
  PutVarint(blob, files_.size());
  for (const TIndexedFile& f : files_) {
    PutVarint(blob, f.path.size());
    blob += f.path;
    PutVarint(blob, static_cast<uint64_t>(f.size));
    PutVarint(blob, ZigZag(f.mtime_ns));
    PutVarint(blob, ZigZag(f.ctime_ns));
    PutVarint(blob, f.inode);
    PutVarint(blob, f.id);
  }
  Seal(blob, next_id_);
  Exec("DELETE FROM files");
  Statement put(db_, "INSERT INTO files(part, data) VALUES(0, ?)");
  sqlite3_bind_blob64(put.get(), 1, blob.data(), blob.size(), SQLITE_STATIC);
  put.Step();
  Statement meta(db_, "INSERT OR REPLACE INTO meta(key, value) VALUES(?, ?)");
  const auto set = [&](const char* key, auto bind) {
    meta.Reset();
    sqlite3_bind_text(meta.get(), 1, key, -1, SQLITE_STATIC);
    bind(meta.get());
    meta.Step();
  };
  set("root", [&](sqlite3_stmt* s) {
    sqlite3_bind_text(s, 2, root_.data(), static_cast<int>(root_.size()), SQLITE_STATIC);
  });
  set("next_id", [&](sqlite3_stmt* s) { sqlite3_bind_int64(s, 2, next_id_); });
  set("next_chunk", [&](sqlite3_stmt* s) { sqlite3_bind_int64(s, 2, next_chunk_); });
}

namespace {

// Writes sorted (trigram << 32 | id) pairs as one chunk of trigram lists.
// Pairs come in file id order; a stable sort on the trigram keeps the ids of each trigram
// ascending. Two counting passes of 12 bits each.
void SortPairs(std::vector<uint64_t>& pairs) {
  std::vector<uint64_t> other(pairs.size());
  for (int shift = 32; shift < 56; shift += 12) {
    std::vector<size_t> count(4097, 0);
    for (uint64_t p : pairs) ++count[((p >> shift) & 0xFFF) + 1];
    for (size_t i = 1; i < count.size(); ++i) count[i] += count[i - 1];
    for (uint64_t p : pairs) other[count[(p >> shift) & 0xFFF]++] = p;
    pairs.swap(other);
  }
}

// Writes (trigram << 32 | id) pairs as one chunk: one sealed blob per bucket of trigrams, and
// the map of the buckets the chunk has.
void WriteChunk(sqlite3* db, int64_t chunk, std::vector<uint64_t>& pairs) {
  SortPairs(pairs);
  Statement put(db, "INSERT INTO postings(bucket, chunk, data) VALUES(?, ?, ?)");
  std::string map(kBuckets / 8, '\0');
  std::string blob;
  size_t i = 0;
  while (i < pairs.size()) {
    const uint32_t bucket = static_cast<uint32_t>(pairs[i] >> (32 + 24 - kBucketBits));
    blob.clear();
    uint32_t last_trigram = 0;
    std::string lists;
    size_t trigrams = 0;
    while (i < pairs.size() &&
           static_cast<uint32_t>(pairs[i] >> (32 + 24 - kBucketBits)) == bucket) {
      const uint32_t trigram = static_cast<uint32_t>(pairs[i] >> 32);
      size_t end = i;
      while (end < pairs.size() && static_cast<uint32_t>(pairs[end] >> 32) == trigram) ++end;
      PutVarint(lists, trigram - last_trigram);
      last_trigram = trigram;
      PutVarint(lists, end - i);
      uint32_t last = 0;
      for (; i < end; ++i) {
        const uint32_t id = static_cast<uint32_t>(pairs[i]);
        PutVarint(lists, id - last);
        last = id;
      }
      ++trigrams;
    }
    PutVarint(blob, trigrams);
    blob += lists;
    Seal(blob, (static_cast<uint64_t>(chunk) << 32) | bucket);
    map[bucket >> 3] = static_cast<char>(map[bucket >> 3] | (1 << (bucket & 7)));
    put.Reset();
    sqlite3_bind_int64(put.get(), 1, bucket);
    sqlite3_bind_int64(put.get(), 2, chunk);
    sqlite3_bind_blob64(put.get(), 3, blob.data(), blob.size(), SQLITE_STATIC);
    put.Step();
  }
  pairs.clear();
  Seal(map, static_cast<uint64_t>(chunk));
  Statement chunk_row(db, "INSERT INTO chunks(chunk, buckets) VALUES(?, ?)");
  sqlite3_bind_int64(chunk_row.get(), 1, chunk);
  sqlite3_bind_blob64(chunk_row.get(), 2, map.data(), map.size(), SQLITE_STATIC);
  chunk_row.Step();
}

}  // namespace

void TTrigramIndex::Build(const std::string& root, int jobs,
                          const std::function<void(size_t)>& progress,
                          const std::atomic<bool>* cancel) {
  if (!writable_) throw ETrigramIndexError("The index " + file_ + " is read-only");
  const std::string real = RealFolder(root);
  struct stat st {};
  if (real.empty() || ::stat(real.c_str(), &st) != 0 || !S_ISDIR(st.st_mode))
    throw ETrigramIndexError("Directory not found: " + root);

  Exec("BEGIN IMMEDIATE");
  try {
    Exec("DELETE FROM postings; DELETE FROM chunks;");
    std::vector<TIndexedFile> files;
    std::vector<uint64_t> pairs;
    uint32_t next_id = 1;
    int64_t chunk = 0;
    std::mutex mutex;     // files, pairs, next_id, chunk
    std::mutex db_mutex;  // the connection: one chunk is written at a time

    TFileScan scan;
    scan.FileType = TFileType{ftReadOnly, ftHidden, ftSystem, ftArchive, ftNormal};
    scan.Directory = real;
    scan.FileSpecs = "*.*";
    scan.IncSubDir = true;
    scan.Jobs = jobs;
    scan.PrepareFoundFile = [&](const std::string& path, int fd) -> TPreparedFile {
      thread_local std::vector<unsigned char> buffer;
      thread_local TTrigramSet set;
      if (cancel && cancel->load(std::memory_order_relaxed)) {
        scan.Aborted = true;
        return {};
      }
      if (path.compare(0, real.size(), real) != 0) return {};
      OpenedFile own;
      struct stat fst {};
      if (fd < 0) {
        if (!OpenRegular(path, own, fst)) return {};
        fd = own.fd;
      } else if (::fstat(fd, &fst) != 0 || !S_ISREG(fst.st_mode)) {
        return {};
      }
      if (!FileTrigrams(fd, buffer, set)) return {};
      TIndexedFile entry;
      entry.path = path.substr(real.size());
      FillMetadata(fst, entry);
      std::vector<uint64_t> full;
      int64_t full_chunk = 0;
      {
        std::lock_guard lock(mutex);
        entry.id = next_id++;
        for (uint32_t t : set.List()) pairs.push_back(uint64_t{t} << 32 | entry.id);
        files.push_back(std::move(entry));
        if (pairs.size() >= kPairsPerChunk) {
          full.swap(pairs);
          full_chunk = chunk++;
        }
        if (progress && files.size() % 256 == 0) progress(files.size());
      }
      if (!full.empty()) {
        std::lock_guard lock(db_mutex);
        WriteChunk(db_, full_chunk, full);
      }
      return {};
    };
    scan.SetStartScan(true);
    if (cancel && cancel->load()) throw ETrigramIndexError("The index build was stopped");
    WriteChunk(db_, chunk++, pairs);
    std::sort(files.begin(), files.end(),
              [](const auto& a, const auto& b) { return a.path < b.path; });
    // A file reached twice (a hard link seen under two names is two paths) keeps one entry
    // per path.
    files.erase(std::unique(files.begin(), files.end(),
                            [](const auto& a, const auto& b) { return a.path == b.path; }),
                files.end());
    files_ = std::move(files);
    root_ = real;
    next_id_ = next_id;
    next_chunk_ = chunk;
    StoreFiles();
    Exec("COMMIT");
    Load();
    if (progress) progress(files_.size());
  } catch (...) {
    sqlite3_exec(db_, "ROLLBACK", nullptr, nullptr, nullptr);
    Load();
    throw;
  }
}

void TTrigramIndex::Refresh(const std::vector<std::string>& relative_paths) {
  if (!writable_ || relative_paths.empty() || root_.empty()) return;
  Exec("BEGIN IMMEDIATE");
  try {
    std::vector<uint64_t> pairs;
    std::vector<unsigned char> buffer;
    TTrigramSet set;
    std::unordered_map<std::string, size_t> position;
    for (size_t i = 0; i < files_.size(); ++i) position.emplace(files_[i].path, i);
    std::vector<bool> removed(files_.size(), false);
    std::vector<TIndexedFile> added;
    for (const std::string& rel : relative_paths) {
      const auto it = position.find(rel);
      OpenedFile file;
      struct stat st {};
      const bool readable =
          OpenRegular(root_ + rel, file, st) && FileTrigrams(file.fd, buffer, set);
      if (!readable) {
        if (it != position.end()) removed[it->second] = true;
        continue;
      }
      TIndexedFile entry;
      entry.path = rel;
      FillMetadata(st, entry);
      entry.id = next_id_++;
      for (uint32_t t : set.List()) pairs.push_back(uint64_t{t} << 32 | entry.id);
      if (it != position.end()) {
        files_[it->second] = std::move(entry);
      } else {
        position.emplace(rel, SIZE_MAX);
        added.push_back(std::move(entry));
      }
    }
    std::vector<TIndexedFile> kept;
    kept.reserve(files_.size() + added.size());
    for (size_t i = 0; i < files_.size(); ++i)
      if (!removed[i]) kept.push_back(std::move(files_[i]));
    for (auto& a : added) kept.push_back(std::move(a));
    std::sort(kept.begin(), kept.end(),
              [](const auto& a, const auto& b) { return a.path < b.path; });
    files_ = std::move(kept);
    if (!pairs.empty()) WriteChunk(db_, next_chunk_++, pairs);
    StoreFiles();
    Exec("COMMIT");
    Load();
  } catch (...) {
    sqlite3_exec(db_, "ROLLBACK", nullptr, nullptr, nullptr);
    Load();
    throw;
  }
}

std::vector<uint32_t> TTrigramIndex::Postings(uint32_t trigram) const {
  const uint32_t bucket = trigram >> (24 - kBucketBits);
  Statement get(db_, "SELECT data FROM postings WHERE bucket = ? AND chunk = ?");
  std::vector<uint32_t> ids;
  for (size_t chunk = 0; chunk < chunk_buckets_.size(); ++chunk) {
    const bool present = (chunk_buckets_[chunk][bucket >> 3] >> (bucket & 7)) & 1;
    get.Reset();
    sqlite3_bind_int64(get.get(), 1, bucket);
    sqlite3_bind_int64(get.get(), 2, static_cast<int64_t>(chunk));
    const bool found = get.Step();
    if (found != present) throw ETrigramIndexError("damaged trigram lists");
    if (!found) continue;
    const auto* data = static_cast<const unsigned char*>(sqlite3_column_blob(get.get(), 0));
    size_t size = 0;
    if (!Unseal(data, static_cast<size_t>(sqlite3_column_bytes(get.get(), 0)),
                (uint64_t{chunk} << 32) | bucket, size))
      throw ETrigramIndexError("damaged trigram lists");
    VarintReader in(data, size);
    const uint64_t trigrams = in.Next();
    uint64_t t = 0;
    for (uint64_t k = 0; k < trigrams && !in.Failed(); ++k) {
      t += in.Next();
      const uint64_t count = in.Next();
      if (t != trigram) {
        for (uint64_t n = 0; n < count && !in.Failed(); ++n) in.Next();
        continue;
      }
      uint64_t id = 0;
      for (uint64_t n = 0; n < count && !in.Failed(); ++n) {
        id += in.Next();
        if (id >= next_id_) throw ETrigramIndexError("damaged trigram lists");
        ids.push_back(static_cast<uint32_t>(id));
      }
      break;
    }
    if (in.Failed()) throw ETrigramIndexError("damaged trigram lists");
  }
  return ids;
}

bool TTrigramIndex::CandidatesFor(std::string_view text, std::vector<uint32_t>& ids) const {
  ids.clear();
  std::vector<uint32_t> trigrams;
  CollectTrigrams(reinterpret_cast<const unsigned char*>(text.data()), text.size(), trigrams);
  if (trigrams.empty()) return false;
  std::vector<std::vector<uint32_t>> lists;
  lists.reserve(trigrams.size());
  for (uint32_t t : trigrams) {
    lists.push_back(Postings(t));
    if (lists.back().empty()) return true;
  }
  std::sort(lists.begin(), lists.end(),
            [](const auto& a, const auto& b) { return a.size() < b.size(); });
  ids = std::move(lists[0]);
  for (size_t i = 1; i < lists.size() && !ids.empty(); ++i) SortedIntersect(ids, lists[i]);
  return true;
}

TIndexedSearch::TIndexedSearch(TTrigramIndex& index, TFileScan& scan) : index_(index), scan_(scan) {
  if (index.Root().empty() || scan.SearchStrings.empty() || scan.SearchType == st_Not) return;
  // Visible text is not the bytes indexed: markup may split a keyword, references stand for
  // its letters.
  if (scan.VisibleTextOnly) return;
  const std::string real = RealFolder(scan.Directory);
  if (real.empty() || real.compare(0, index.Root().size(), index.Root()) != 0) return;
  relative_prefix_ = real.substr(index.Root().size());
  scan_prefix_ = scan.Directory;
  if (scan_prefix_.empty() || scan_prefix_.back() != '/') scan_prefix_ += '/';

  std::vector<uint32_t> result;
  bool constrained = false;
  std::vector<uint32_t> ids;
  for (const std::string& text : scan.SearchStrings) {
    bool narrows = false;
    // With every encoding, a keyword beyond ASCII may be in the file in other bytes.
    const bool other_forms = scan.AnyEncoding && std::any_of(text.begin(), text.end(), [](char c) {
                               return static_cast<unsigned char>(c) >= 0x80;
                             });
    try {
      if (!other_forms) narrows = index.CandidatesFor(text, ids);
    } catch (const ETrigramIndexError& e) {
      throw ETrigramIndexError("Not a usable index: " + index.FileName() + " (" + e.what() + ")");
    }
    if (scan.SearchType == st_Or) {
      if (!narrows) return;  // a keyword under three bytes may be in any file
      std::vector<uint32_t> merged;
      std::set_union(result.begin(), result.end(), ids.begin(), ids.end(),
                     std::back_inserter(merged));
      result = std::move(merged);
      constrained = true;
    } else if (narrows) {
      if (!constrained) {
        result = ids;
      } else {
        SortedIntersect(result, ids);
      }
      constrained = true;
    }
  }
  if (!constrained) return;
  uint32_t max_id = 0;
  for (const TIndexedFile& f : index.Files()) max_id = std::max(max_id, f.id);
  candidate_.assign(size_t{max_id} + 1, 0);
  for (uint32_t id : result)
    if (id <= max_id) candidate_[id] = 1;
  by_path_.reserve(index.Files().size());
  for (size_t i = 0; i < index.Files().size(); ++i) by_path_.emplace(index.Files()[i].path, i);
  seen_ = std::make_unique<std::atomic<uint8_t>[]>(index.Files().size() + 1);
  narrows_ = true;
  scan.ContentKnownAbsent = [this](const std::string& path, const struct stat& st) {
    return KnownAbsent(path, st);
  };
}

TIndexedSearch::~TIndexedSearch() {
  if (narrows_) scan_.ContentKnownAbsent = nullptr;
}

bool TIndexedSearch::KnownAbsent(const std::string& path, const struct stat& st) {
  if (path.compare(0, scan_prefix_.size(), scan_prefix_) != 0) return false;
  const std::string relative = relative_prefix_ + path.substr(scan_prefix_.size());
  const auto it = by_path_.find(relative);
  if (it == by_path_.end()) {
    std::lock_guard lock(stale_mutex_);
    stale_.push_back(relative);
    return false;
  }
  const TIndexedFile& f = index_.Files()[it->second];
  seen_[it->second].store(1, std::memory_order_relaxed);
  if (f.size != st.st_size || f.mtime_ns != Nanoseconds(st.st_mtim) ||
      f.ctime_ns != Nanoseconds(st.st_ctim) || f.inode != st.st_ino) {
    std::lock_guard lock(stale_mutex_);
    stale_.push_back(relative);
    return false;
  }
  return !candidate_[f.id];
}

size_t TIndexedSearch::StaleCount() const {
  std::lock_guard lock(stale_mutex_);
  return stale_.size();
}

size_t TIndexedSearch::UpdateIndex() {
  if (!narrows_ || !index_.Writable()) return 0;
  std::vector<std::string> refresh;
  {
    std::lock_guard lock(stale_mutex_);
    refresh = stale_;
  }
  // Files the scan did not ask about, in folders it did look into: gone ones are dropped.
  const auto& files = index_.Files();
  const auto folder_of = [](const std::string& p) {
    const size_t slash = p.rfind('/');
    return std::string_view(p.data(), slash == std::string::npos ? 0 : slash + 1);
  };
  std::unordered_map<std::string_view, bool> visited;
  for (size_t i = 0; i < files.size(); ++i)
    if (seen_[i].load(std::memory_order_relaxed)) visited[folder_of(files[i].path)] = true;
  for (size_t i = 0; i < files.size(); ++i) {
    const std::string& p = files[i].path;
    struct stat st {};
    if (!seen_[i].load(std::memory_order_relaxed) && visited.count(folder_of(p)) &&
        ::lstat((index_.Root() + p).c_str(), &st) != 0 && errno == ENOENT)
      refresh.push_back(p);
  }
  std::sort(refresh.begin(), refresh.end());
  refresh.erase(std::unique(refresh.begin(), refresh.end()), refresh.end());
  scan_.ContentKnownAbsent = nullptr;
  narrows_ = false;
  index_.Refresh(refresh);
  return refresh.size();
}

std::string DefaultIndexFile(const std::string& root, const std::string& given_folder) {
  std::string real = RealFolder(root);
  if (real.empty()) real = root;
  uint64_t hash = 1469598103934665603ull;
  for (unsigned char c : real) hash = (hash ^ c) * 1099511628211ull;
  std::string folder = given_folder;
  if (folder.empty()) {
    const char* cache = std::getenv("XDG_CACHE_HOME");
    if (cache && cache[0] == '/') {
      folder = cache;
    } else {
      const char* home = std::getenv("HOME");
      folder = std::string(home && home[0] ? home : "/tmp") + "/.cache";
    }
    folder += "/tevra/index";
  }
  if (folder.back() != '/') folder += '/';
  char name[32];
  std::snprintf(name, sizeof name, "%016llx.sqlite", static_cast<unsigned long long>(hash));
  return folder + name;
}

std::unique_ptr<TTrigramIndex> OpenIndexFor(const std::string& directory,
                                            const std::string& shipped, const std::string& folder) {
  const std::string file = shipped.empty() ? DefaultIndexFile(directory, folder) : shipped;
  struct stat st {};
  if (::stat(file.c_str(), &st) != 0) return nullptr;
  return std::make_unique<TTrigramIndex>(file, ::access(file.c_str(), W_OK) == 0);
}

}  // namespace tevra
