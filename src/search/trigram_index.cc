#include "search/trigram_index.h"

#include <fcntl.h>
#include <sqlite3.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <bit>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <thread>
#include <type_traits>
#include <utility>

#if defined(__x86_64__)
#include <immintrin.h>
#endif

#include "core/atomic_file.h"
#include "core/thread_group.h"
#include "search/file_scan.h"

namespace tevra {

namespace {

static_assert(std::endian::native == std::endian::little, "the stored tables are little-endian");
static_assert(std::is_trivially_copyable_v<TIndexedFile> && sizeof(TIndexedFile) == 48,
              "file records are stored as they are in memory");

constexpr char kFormat[] = "tevra trigram index";
// 4: rows of 64 buckets instead of 16.
constexpr int kFormatVersion = 4;
// Bucket numbers a thread gathers (two bytes each) before it writes them out as one chunk, and
// all threads together: bounds the memory of a build (about 8 bytes an entry with the room to
// encode them), whatever the number of processors.
constexpr size_t kEntriesPerChunk = size_t{2} << 20;
constexpr size_t kEntriesPerBuild = size_t{32} << 20;
constexpr size_t kFilesPerChunk = size_t{1} << 20;  // numbered in 24 bits while a chunk is made
constexpr size_t kReadBlock = size_t{128} << 10;
constexpr size_t kSyncEvery = size_t{32} << 20;  // bytes of a new index
// The lists of a chunk are stored in rows of neighbouring buckets, at most 2^10 rows a chunk:
// storing a row costs about as much as storing 1 KB of lists, and a search reads the row of
// its bucket in each chunk, skipping the other lists by their lengths.
constexpr int kMaxGroupBits = 10;

constexpr int GroupBits(int bucket_bits) {
  return std::min(bucket_bits, kMaxGroupBits);
}

// a-z to A-Z, nothing else: as the case-blind search folds.
constexpr struct FoldTable {
  unsigned char to[256];
  constexpr FoldTable() : to() {
    for (int c = 0; c < 256; ++c)
      to[c] = static_cast<unsigned char>(c >= 'a' && c <= 'z' ? c - 0x20 : c);
  }
} kFold;

// The most ids an index holding `files` files may have given: a search takes a byte and two bits
// of memory for every id below the limit, so the limit is kept in proportion to the files, with
// room for many files to be recorded anew (each takes a new id) before a build starts afresh.
constexpr uint64_t IdCeiling(size_t files) {
  return std::min<uint64_t>(uint64_t{4} * files + (uint64_t{1} << 20), UINT32_MAX);
}

constexpr uint32_t VarintSize(uint32_t v) {
  return v < (1u << 7) ? 1 : v < (1u << 14) ? 2 : v < (1u << 21) ? 3 : v < (1u << 28) ? 4 : 5;
}

int64_t Nanoseconds(const struct timespec& t) {
  return static_cast<int64_t>(t.tv_sec) * 1000000000 + t.tv_nsec;
}

// Every stored blob ends in a checksum of its contents and of the row's key, so a damaged
// blob, or one found under a damaged key, is noticed instead of giving a wrong answer. Taken
// over pieces in turn, so a blob read in parts is checked as it is read.
class ChecksumStream {
 public:
  ChecksumStream(size_t size, uint64_t key) : h_((key ^ 0x2545F4914F6CDD1Dull) * kMul ^ size) {}
  void Add(const void* data, size_t size) {
    const auto* p = static_cast<const unsigned char*>(data);
    if (pending_ > 0) {
      const size_t n = std::min(size, 8 - pending_);
      std::memcpy(tail_ + pending_, p, n);
      pending_ += n;
      p += n;
      size -= n;
      if (pending_ < 8) return;
      Word(tail_);
      pending_ = 0;
    }
    uint64_t h = h_;  // in a register: the bytes read might alias the member
    for (; size >= 8; p += 8, size -= 8) {
      uint64_t w;
      std::memcpy(&w, p, 8);
      h = std::rotl((h ^ w) * kMul, 29);
    }
    h_ = h;
    std::memcpy(tail_, p, size);
    pending_ = size;
  }
  uint64_t Finish() {
    uint64_t tail = 0;
    std::memcpy(&tail, tail_, pending_);
    uint64_t h = std::rotl((h_ ^ tail) * kMul, 29);
    h ^= h >> 32;
    return h * kMul;
  }

 private:
  static constexpr uint64_t kMul = 0x9E3779B97F4A7C15ull;
  void Word(const unsigned char* p) {
    uint64_t w;
    std::memcpy(&w, p, 8);
    h_ = std::rotl((h_ ^ w) * kMul, 29);
  }
  uint64_t h_;
  unsigned char tail_[8] = {};
  size_t pending_ = 0;
};

uint64_t Checksum(const void* data, size_t size, uint64_t key) {
  ChecksumStream sum(size, key);
  sum.Add(data, size);
  return sum.Finish();
}

void Seal(std::string& blob, uint64_t key) {
  const uint64_t sum = Checksum(blob.data(), blob.size(), key);
  for (int i = 0; i < 8; ++i) blob.push_back(static_cast<char>(sum >> (8 * i)));
}

// Whether a sealed blob is intact; `content_size` is its size without the seal.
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
  void Skip(uint64_t n) {
    if (static_cast<uint64_t>(end_ - p_) < n) {
      failed_ = true;
      p_ = end_;
    } else {
      p_ += n;
    }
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

void ExecOn(sqlite3* db, const char* sql) {
  char* error = nullptr;
  if (sqlite3_exec(db, sql, nullptr, nullptr, &error) != SQLITE_OK) {
    const std::string why = error ? error : sqlite3_errmsg(db);
    sqlite3_free(error);
    throw ETrigramIndexError(why);
  }
}

// Reads of several statements in one transaction: one lock and one look at the file for all of
// them, and all see the same state of the index.
class ReadTransaction {
 public:
  explicit ReadTransaction(sqlite3* db) : db_(sqlite3_get_autocommit(db) ? db : nullptr) {
    if (db_) ExecOn(db_, "BEGIN");
  }
  ~ReadTransaction() {
    if (db_) sqlite3_exec(db_, "COMMIT", nullptr, nullptr, nullptr);
  }
  ReadTransaction(const ReadTransaction&) = delete;
  ReadTransaction& operator=(const ReadTransaction&) = delete;

 private:
  sqlite3* db_;
};

constexpr char kSchema[] =
    "CREATE TABLE IF NOT EXISTS meta(key TEXT PRIMARY KEY, value) WITHOUT ROWID;"
    "CREATE TABLE IF NOT EXISTS files(part INTEGER PRIMARY KEY, data BLOB);"
    "CREATE TABLE IF NOT EXISTS chunks(chunk INTEGER PRIMARY KEY, groups BLOB);"
    "CREATE TABLE IF NOT EXISTS postings(row INTEGER PRIMARY KEY, data BLOB);";

int64_t PostingsRow(int64_t chunk, uint32_t group) {
  return chunk << kMaxGroupBits | group;
}

// Reads the whole of an open regular file, a block at a time, handing each block (with the last
// two bytes of the one before in front) to `block`. A file of `size` bytes (as its metadata
// says; more than zero) is read to there: a change after that shows in its metadata.
template <typename Block>
bool ReadAll(int fd, off_t size, std::vector<unsigned char>& buffer, Block&& block) {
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
    if (size > 0 && offset >= size) return true;
    carry = std::min<size_t>(2, have);
    std::memmove(buffer.data(), buffer.data() + have - carry, carry);
  }
}

// The buckets of a whole file appended to `out`; false when it cannot be read (`out` is left
// as it was then).
bool FileBuckets(int fd, off_t size, std::vector<unsigned char>& buffer, TTrigramSet& set,
                 std::vector<uint16_t>& out) {
  const bool read =
      ReadAll(fd, size, buffer, [&](const unsigned char* data, size_t n) { set.Add(data, n); });
  const size_t before = out.size();
  set.Drain(out);
  if (!read) out.resize(before);
  return read;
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

// A file met by a build or a refresh: its path relative to the root and what is recorded.
struct FoundFile {
  std::string path;
  TIndexedFile entry;
};

// The files of a build in the stored form: folders sorted by path, files by name within them.
struct FileTable {
  std::vector<TIndexedFolder> folders;
  std::vector<TIndexedFile> files;
  std::string names;
};

// A path's place in the file table: by folder, then by name.
struct PathKey {
  std::string_view folder, name;
  uint32_t at;
  explicit PathKey(std::string_view p, uint32_t i = 0) : at(i) {
    const size_t slash = p.rfind('/');
    const size_t cut = slash == std::string_view::npos ? 0 : slash + 1;
    folder = p.substr(0, cut);
    name = p.substr(cut);
  }
  bool operator<(const PathKey& b) const {
    const int c = folder.compare(b.folder);
    return c != 0 ? c < 0 : name < b.name;
  }
};

std::vector<PathKey> PathKeys(const std::vector<FoundFile>& found) {
  std::vector<PathKey> keys;
  keys.reserve(found.size());
  for (size_t i = 0; i < found.size(); ++i)
    keys.emplace_back(found[i].path, static_cast<uint32_t>(i));
  return keys;
}

// Puts the files in the table's order.
void SortFound(std::vector<FoundFile>& found) {
  std::vector<PathKey> keys = PathKeys(found);
  if (std::is_sorted(keys.begin(), keys.end())) return;
  std::sort(keys.begin(), keys.end());
  std::vector<FoundFile> sorted;
  sorted.reserve(found.size());
  for (const PathKey& k : keys) sorted.push_back(std::move(found[k.at]));
  found = std::move(sorted);
}

// The files of several lists in the table's order, each list in that order already.
std::vector<FoundFile> MergeFound(std::vector<std::vector<FoundFile>>& lists) {
  size_t total = 0;
  for (const auto& l : lists) total += l.size();
  std::vector<FoundFile> out;
  out.reserve(total);
  // The next file of each list, smallest first.
  std::vector<std::pair<PathKey, uint32_t>> heads;
  std::vector<size_t> next(lists.size(), 0);
  const auto later = [](const auto& a, const auto& b) { return b.first < a.first; };
  for (uint32_t l = 0; l < lists.size(); ++l)
    if (!lists[l].empty()) heads.emplace_back(PathKey(lists[l][0].path), l);
  std::make_heap(heads.begin(), heads.end(), later);
  while (!heads.empty()) {
    std::pop_heap(heads.begin(), heads.end(), later);
    const uint32_t l = heads.back().second;
    out.push_back(std::move(lists[l][next[l]++]));
    if (next[l] < lists[l].size()) {
      heads.back().first = PathKey(lists[l][next[l]].path);
      std::push_heap(heads.begin(), heads.end(), later);
    } else {
      heads.pop_back();
      lists[l] = {};
    }
  }
  return out;
}

FileTable MakeFileTable(std::vector<FoundFile>& found) {
  std::vector<PathKey> keys = PathKeys(found);
  if (!std::is_sorted(keys.begin(), keys.end())) std::sort(keys.begin(), keys.end());
  FileTable table;
  table.files.reserve(found.size());
  for (size_t k = 0; k < keys.size(); ++k) {
    const PathKey& key = keys[k];
    // A file reached twice (a hard link seen under two names is two paths) keeps one entry
    // per path.
    if (k > 0 && key.folder == keys[k - 1].folder && key.name == keys[k - 1].name) continue;
    if (table.folders.empty() || table.folders.back().path != key.folder) {
      if (!table.folders.empty())
        table.folders.back().end = static_cast<uint32_t>(table.files.size());
      table.folders.push_back(
          {std::string(key.folder), static_cast<uint32_t>(table.files.size()), 0});
    }
    TIndexedFile e = found[key.at].entry;
    e.folder = static_cast<uint32_t>(table.folders.size() - 1);
    e.name_offset = static_cast<uint32_t>(table.names.size());
    e.name_size = static_cast<uint32_t>(key.name.size());
    table.names += key.name;
    table.files.push_back(e);
  }
  if (!table.folders.empty()) table.folders.back().end = static_cast<uint32_t>(table.files.size());
  return table;
}

// The file table as one blob: counts, folder records and paths, file records, names.
struct StoredFolder {
  uint32_t path_size, first, end;
};

std::string FileTableBlob(const FileTable& t, uint32_t next_id) {
  std::string blob;
  const auto put = [&](const void* p, size_t n) { blob.append(static_cast<const char*>(p), n); };
  const uint32_t counts[3] = {static_cast<uint32_t>(t.folders.size()),
                              static_cast<uint32_t>(t.files.size()),
                              static_cast<uint32_t>(t.names.size())};
  put(counts, sizeof counts);
  for (const TIndexedFolder& f : t.folders) {
    const StoredFolder s{static_cast<uint32_t>(f.path.size()), f.first, f.end};
    put(&s, sizeof s);
  }
  for (const TIndexedFolder& f : t.folders) blob += f.path;
  put(t.files.data(), t.files.size() * sizeof(TIndexedFile));
  blob += t.names;
  Seal(blob, next_id);
  return blob;
}

void StoreMeta(sqlite3* db, const std::string& root, uint32_t next_id, int64_t next_chunk,
               int bucket_bits) {
  Statement meta(db, "INSERT OR REPLACE INTO meta(key, value) VALUES(?, ?)");
  const auto set = [&](const char* key, auto bind) {
    meta.Reset();
    sqlite3_bind_text(meta.get(), 1, key, -1, SQLITE_STATIC);
    bind(meta.get());
    meta.Step();
  };
  set("format", [&](sqlite3_stmt* s) { sqlite3_bind_text(s, 2, kFormat, -1, SQLITE_STATIC); });
  set("version", [&](sqlite3_stmt* s) { sqlite3_bind_int(s, 2, kFormatVersion); });
  set("root", [&](sqlite3_stmt* s) {
    sqlite3_bind_text(s, 2, root.data(), static_cast<int>(root.size()), SQLITE_STATIC);
  });
  set("next_id", [&](sqlite3_stmt* s) { sqlite3_bind_int64(s, 2, next_id); });
  set("next_chunk", [&](sqlite3_stmt* s) { sqlite3_bind_int64(s, 2, next_chunk); });
  set("bucket_bits", [&](sqlite3_stmt* s) { sqlite3_bind_int(s, 2, bucket_bits); });
}

void StoreFileTable(sqlite3* db, const FileTable& table, uint32_t next_id) {
  const std::string blob = FileTableBlob(table, next_id);
  ExecOn(db, "DELETE FROM files");
  Statement put(db, "INSERT INTO files(part, data) VALUES(0, ?)");
  sqlite3_bind_blob64(put.get(), 1, blob.data(), blob.size(), SQLITE_STATIC);
  put.Step();
}

// The bucket lists of one chunk, encoded: per row group a blob of (bucket step, count, id
// steps...) lists, and the map of the groups present; sealed when the chunk's number is known.
// The blobs lie one after the other in `data`, each with room for its seal after it. Kept from
// chunk to chunk by a thread, with the room its encoding needs, so that its memory is reused.
struct EncodedChunk {
  struct Row {
    uint32_t group;
    size_t offset, size;  // in `data`, the seal's room included
  };
  std::vector<Row> rows;
  std::vector<unsigned char> data;
  std::string map;
  std::vector<uint32_t> start, entries, at, ids;  // room for the encoding
};

// `buckets` holds, file after file, the ascending bucket numbers of each file; `files` the
// (id, end in `buckets`) of each, ids ascending.
void EncodeChunk(int bucket_bits, const std::vector<uint16_t>& buckets,
                 const std::vector<std::pair<uint32_t, uint32_t>>& files, EncodedChunk& out) {
  const int group_shift = bucket_bits - GroupBits(bucket_bits);  // at most 6
  const size_t ngroups = size_t{1} << GroupBits(bucket_bits);
  // Sorted by bucket in two passes of at most 256 ways each, which the cache holds: by the high
  // bits first, as (file number in the chunk << 8 | low bits), then each part by the low bits.
  // Both are stable, so each bucket's files stay in id order.
  const int low_bits = std::max(0, bucket_bits - 8);
  const size_t nparts = size_t{1} << (bucket_bits - low_bits);
  const uint32_t low_mask = (uint32_t{1} << low_bits) - 1;
  const uint16_t* const bucket_at = buckets.data();
  const size_t nentries = buckets.size();
  std::vector<uint32_t>& start = out.start;
  start.assign(nparts + 1, 0);
  {
    // Counted in four tables in turn: a file's buckets come in order, so that neighbours often
    // fall into one part, and one counter would wait for itself.
    uint32_t counts[4][257] = {};
    size_t i = 0;
    for (; i + 4 <= nentries; i += 4) {
      ++counts[0][bucket_at[i] >> low_bits];
      ++counts[1][bucket_at[i + 1] >> low_bits];
      ++counts[2][bucket_at[i + 2] >> low_bits];
      ++counts[3][bucket_at[i + 3] >> low_bits];
    }
    for (; i < nentries; ++i) ++counts[0][bucket_at[i] >> low_bits];
    for (size_t p = 0; p < nparts; ++p)
      start[p + 1] = start[p] + counts[0][p] + counts[1][p] + counts[2][p] + counts[3][p];
  }
  std::vector<uint32_t>& entries = out.entries;
  entries.resize(nentries);
  uint32_t* const entry = entries.data();
  {
    std::vector<uint32_t>& at = out.at;
    at.assign(start.begin(), start.end() - 1);
    uint32_t* const cursor = at.data();
    size_t i = 0;
    for (uint32_t f = 0; f < files.size(); ++f) {
      for (const uint32_t end = files[f].second; i < end; ++i)
        entry[cursor[bucket_at[i] >> low_bits]++] = f << 8 | (bucket_at[i] & low_mask);
    }
  }
  out.rows.clear();
  out.map.assign((ngroups + 7) / 8, '\0');
  // Grown as needed (by half again) for the longest varints of a group before it is written.
  if (out.data.size() < buckets.size() + buckets.size() / 4 + 4096)
    out.data.resize(buckets.size() + buckets.size() / 4 + 4096);
  unsigned char* to = out.data.data();
  const size_t nlow = size_t{1} << low_bits;
  const size_t per_group = size_t{1} << group_shift;  // buckets; groups do not cross parts
  std::vector<uint32_t>& ids = out.ids;
  uint32_t sub[257], at[256];  // by low bits: where each bucket's ids begin, where the next goes
  const auto put = [](unsigned char*& p, uint32_t v) {
    while (v >= 0x80) {
      *p++ = static_cast<unsigned char>(v | 0x80);
      v >>= 7;
    }
    *p++ = static_cast<unsigned char>(v);
  };
  for (size_t p = 0; p < nparts; ++p) {
    const uint32_t first = start[p], end = start[p + 1];
    if (first == end) continue;
    std::fill(sub, sub + nlow + 1, 0);
    for (uint32_t k = first; k < end; ++k) ++sub[(entry[k] & 0xFF) + 1];
    for (size_t b = 1; b <= nlow; ++b) sub[b] += sub[b - 1];
    ids.resize(end - first);
    uint32_t* const id = ids.data();
    std::copy(sub, sub + nlow, at);
    for (uint32_t k = first; k < end; ++k) id[at[entry[k] & 0xFF]++] = files[entry[k] >> 8].first;
    for (size_t low = 0; low < nlow; low += per_group) {
      if (sub[low] == sub[low + per_group]) continue;
      const size_t g = (p * nlow + low) >> group_shift;
      // A count, a list's three numbers, an id's step each, the seal.
      const size_t room = 5 * (1 + 3 * per_group + (sub[low + per_group] - sub[low])) + 8;
      const size_t used = static_cast<size_t>(to - out.data.data());
      if (out.data.size() - used < room) {
        out.data.resize(std::max(used + room, out.data.size() + out.data.size() / 2));
        to = out.data.data() + used;
      }
      unsigned char* const blob = to;
      size_t listed = 0;
      for (size_t b = low; b < low + per_group; ++b) listed += sub[b + 1] != sub[b];
      put(to, static_cast<uint32_t>(listed));
      uint32_t last_bucket = 0;
      for (size_t b = low; b < low + per_group; ++b) {
        if (sub[b] == sub[b + 1]) continue;
        const uint32_t bucket = static_cast<uint32_t>(p * nlow + b);
        put(to, bucket - last_bucket);
        last_bucket = bucket;
        const uint32_t from = sub[b], until = sub[b + 1];
        put(to, until - from);
        // The list's length in bytes, so that a reader looking for another bucket skips it.
        uint32_t bytes = 0;
        for (uint32_t k = from, last = 0; k < until; last = id[k++])
          bytes += VarintSize(id[k] - last);
        put(to, bytes);
        uint32_t last = 0;
        for (uint32_t k = from; k < until; ++k) {
          put(to, id[k] - last);
          last = id[k];
        }
      }
      to += 8;  // the seal
      out.map[g >> 3] = static_cast<char>(out.map[g >> 3] | (1 << (g & 7)));
      out.rows.push_back({static_cast<uint32_t>(g), static_cast<size_t>(blob - out.data.data()),
                          static_cast<size_t>(to - blob)});
    }
  }
}

// Seals the chunk's blobs as chunk number `chunk` and stores them.
void WriteChunk(sqlite3* db, int64_t chunk, EncodedChunk& encoded) {
  Statement put(db, "INSERT INTO postings(row, data) VALUES(?, ?)");
  for (const EncodedChunk::Row& r : encoded.rows) {
    const int64_t row = PostingsRow(chunk, r.group);
    unsigned char* const blob = encoded.data.data() + r.offset;
    const uint64_t sum = Checksum(blob, r.size - 8, static_cast<uint64_t>(row));
    for (int i = 0; i < 8; ++i) blob[r.size - 8 + i] = static_cast<unsigned char>(sum >> (8 * i));
    put.Reset();
    sqlite3_bind_int64(put.get(), 1, row);
    sqlite3_bind_blob64(put.get(), 2, blob, r.size, SQLITE_STATIC);
    put.Step();
  }
  Seal(encoded.map, static_cast<uint64_t>(chunk));
  Statement row(db, "INSERT INTO chunks(chunk, groups) VALUES(?, ?)");
  sqlite3_bind_int64(row.get(), 1, chunk);
  sqlite3_bind_blob64(row.get(), 2, encoded.map.data(), encoded.map.size(), SQLITE_STATIC);
  row.Step();
}

// What may be replaced by a new index: nothing, an empty file, or an index of this program of
// any version.
bool Replaceable(const std::string& file) {
  struct stat st {};
  if (::stat(file.c_str(), &st) != 0) return errno == ENOENT;
  if (!S_ISREG(st.st_mode)) return false;
  if (st.st_size == 0) return true;
  sqlite3* db = nullptr;
  bool ours = false;
  if (sqlite3_open_v2(file.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
    sqlite3_stmt* stmt = nullptr;
    if (sqlite3_prepare_v2(db, "SELECT value FROM meta WHERE key = 'format'", -1, &stmt, nullptr) ==
            SQLITE_OK &&
        sqlite3_step(stmt) == SQLITE_ROW) {
      const unsigned char* v = sqlite3_column_text(stmt, 0);
      ours = v && std::strcmp(reinterpret_cast<const char*>(v), kFormat) == 0;
    }
    sqlite3_finalize(stmt);
  }
  sqlite3_close(db);
  return ours;
}

// One thread's share of a build: the buckets of the files it read since its last chunk.
struct BuildWorker {
  std::vector<uint16_t> buckets;
  std::vector<std::pair<uint32_t, uint32_t>> files;  // id, end in buckets
  std::vector<FoundFile> found;
  std::vector<unsigned char> buffer;
  TTrigramSet set;
  EncodedChunk encoded;
  explicit BuildWorker(int bits) : set(bits) {}
};

std::atomic<uint64_t> build_serial{0};

// Writes a new index of `real` (a real folder path ending in "/") into `temp`; returns the
// number of files it holds.
size_t WriteIndex(const std::string& temp, const std::string& real, int jobs, int bucket_bits,
                  const std::function<void(size_t)>& progress, const std::atomic<bool>* cancel) {
  sqlite3* db = nullptr;
  if (sqlite3_open_v2(temp.c_str(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr) !=
      SQLITE_OK) {
    const std::string why = db ? sqlite3_errmsg(db) : "out of memory";
    sqlite3_close(db);
    throw ETrigramIndexError("Cannot write the index " + temp + ": " + why);
  }
  struct Closer {
    sqlite3* db;
    ~Closer() { sqlite3_close(db); }
  } closer{db};
  // The file is new and takes the index's place only when complete: no journal is needed.
  // Pages of 64 KB hold the rows of lists with little room left over, in few writes.
  ExecOn(db, "PRAGMA journal_mode=OFF; PRAGMA synchronous=OFF; PRAGMA page_size=65536;");
  // The disk is given what is written from time to time, so that the sync at the end, before the
  // index takes the old one's place, has little left to wait for.
  OpenedFile kick;
  kick.fd = ::open(temp.c_str(), O_RDONLY | O_CLOEXEC);
  size_t unsynced = 0;
  ExecOn(db, kSchema);
  ExecOn(db, "BEGIN");

  // The scan's threads, and the one that walks the tree, may each gather a chunk.
  const size_t chunk_entries =
      std::min(kEntriesPerChunk, kEntriesPerBuild / static_cast<size_t>(WorkThreads(jobs) + 1));
  std::atomic<uint32_t> next_id{1};
  std::atomic<int64_t> next_chunk{0};
  std::atomic<size_t> done{0};
  std::mutex workers_mutex;
  std::vector<std::unique_ptr<BuildWorker>> workers;
  std::mutex db_mutex;  // the connection, and `progress`
  std::exception_ptr failure;
  const uint64_t serial = ++build_serial;

  // The files of a chunk are numbered in a row: the steps from one id to the next in a list
  // stay small. Chunks are numbered as they are stored, so that rows are only ever appended.
  const auto flush = [&](BuildWorker& w) {
    if (w.files.empty()) return;
    const uint32_t first_id = next_id.fetch_add(static_cast<uint32_t>(w.files.size()));
    const size_t first_found = w.found.size() - w.files.size();
    for (uint32_t k = 0; k < w.files.size(); ++k) {
      w.files[k].first = first_id + k;
      w.found[first_found + k].entry.id = first_id + k;
    }
    EncodeChunk(bucket_bits, w.buckets, w.files, w.encoded);
    w.buckets.clear();
    w.files.clear();
    std::lock_guard lock(db_mutex);
    WriteChunk(db, next_chunk++, w.encoded);
    for (const EncodedChunk::Row& r : w.encoded.rows) unsynced += r.size;
    if (unsynced >= kSyncEvery && kick.fd >= 0) {
      ::sync_file_range(kick.fd, 0, 0, SYNC_FILE_RANGE_WRITE);
      unsynced = 0;
    }
  };

  TFileScan scan;
  scan.FileType = TFileType{ftReadOnly, ftHidden, ftSystem, ftArchive, ftNormal};
  scan.Directory = real;
  scan.FileSpecs = "*.*";
  scan.IncSubDir = true;
  scan.Jobs = jobs;
  scan.PrepareFoundFile = [&](const std::string& path, int fd, std::string_view) -> TPreparedFile {
    thread_local uint64_t my_serial = 0;
    thread_local BuildWorker* mine = nullptr;
    if (cancel && cancel->load(std::memory_order_relaxed)) {
      scan.Aborted = true;
      return {};
    }
    if (path.compare(0, real.size(), real) != 0) return {};
    if (my_serial != serial) {
      auto w = std::make_unique<BuildWorker>(bucket_bits);
      w->buckets.reserve(chunk_entries + (size_t{1} << bucket_bits));
      std::lock_guard lock(workers_mutex);
      mine = w.get();
      my_serial = serial;
      workers.push_back(std::move(w));
    }
    BuildWorker& w = *mine;
    OpenedFile own;
    struct stat fst {};
    if (fd < 0) {
      if (!OpenRegular(path, own, fst)) return {};
      fd = own.fd;
    } else if (::fstat(fd, &fst) != 0 || !S_ISREG(fst.st_mode)) {
      return {};
    }
    if (!FileBuckets(fd, fst.st_size, w.buffer, w.set, w.buckets)) return {};
    FoundFile f;
    f.path = path.substr(real.size());
    FillMetadata(fst, f.entry);
    w.files.emplace_back(0, static_cast<uint32_t>(w.buckets.size()));  // numbered by `flush`
    w.found.push_back(std::move(f));
    if (w.buckets.size() >= chunk_entries || w.files.size() >= kFilesPerChunk) {
      try {
        flush(w);
      } catch (...) {
        std::lock_guard lock(workers_mutex);
        if (!failure) failure = std::current_exception();
        scan.Aborted = true;
      }
    }
    const size_t n = ++done;
    if (progress && n % 256 == 0) {
      std::lock_guard lock(db_mutex);
      progress(n);
    }
    return {};
  };
  scan.SetStartScan(true);
  if (failure) std::rethrow_exception(failure);
  if (cancel && cancel->load()) throw ETrigramIndexError("The index build was stopped");

  // What the threads hold yet, encoded side by side; and their files, sorted side by side.
  std::vector<std::vector<FoundFile>> lists(workers.size());
  {
    std::vector<std::thread> threads;
    std::vector<std::exception_ptr> failures(workers.size());
    for (size_t i = 0; i < workers.size(); ++i) {
      threads.emplace_back([&, i] {
        try {
          flush(*workers[i]);
          lists[i] = std::move(workers[i]->found);
          workers[i].reset();
          SortFound(lists[i]);
        } catch (...) {
          failures[i] = std::current_exception();
        }
      });
    }
    for (std::thread& t : threads) t.join();
    for (const auto& f : failures)
      if (f) std::rethrow_exception(f);
  }
  std::vector<FoundFile> found = MergeFound(lists);
  const FileTable table = MakeFileTable(found);
  found.clear();
  found.shrink_to_fit();
  StoreFileTable(db, table, next_id);
  StoreMeta(db, real, next_id, next_chunk, bucket_bits);
  ExecOn(db, "COMMIT");
  if (progress) progress(table.files.size());
  return table.files.size();
}

// Writes the index of `root` beside `file` and puts it in the file's place.
size_t BuildInto(const std::string& file, const std::string& root, int jobs,
                 const TIndexBuildOptions& options, const std::function<void(size_t)>& progress,
                 const std::atomic<bool>* cancel) {
  const int bucket_bits = options.bucket_bits;
  if (bucket_bits < 1 || bucket_bits > 16) throw ETrigramIndexError("bad bucket count");
  const std::string real = RealFolder(root);
  struct stat st {};
  if (real.empty() || ::stat(real.c_str(), &st) != 0 || !S_ISDIR(st.st_mode))
    throw ETrigramIndexError("Directory not found: " + root);
  if (!options.replace_any_file && !Replaceable(file))
    throw ETrigramIndexError("Not replaced: " + file + " is not an index of this program");
  // Named as every temporary of this program, so that what a killed build leaves is cleared away.
  std::string error;
  const std::string temp = CreateTemporaryBeside(file, &error);
  if (temp.empty()) throw ETrigramIndexError("Cannot write the index " + file + ": " + error);
  try {
    const size_t files = WriteIndex(temp, real, jobs, bucket_bits, progress, cancel);
    // On the disk before it takes the old one's place.
    const int fd = ::open(temp.c_str(), O_RDONLY | O_CLOEXEC);
    const bool synced = fd >= 0 && ::fsync(fd) == 0;
    if (fd >= 0) ::close(fd);
    if (!synced || ::rename(temp.c_str(), file.c_str()) != 0)
      throw ETrigramIndexError("Cannot write the index " + file + ": " + std::strerror(errno));
    ForgetTemporary(temp);
    return files;
  } catch (...) {
    ::unlink(temp.c_str());
    ForgetTemporary(temp);
    throw;
  }
}

// Appends bucket `base` + k for each bit k of `w`, in order.
inline uint16_t* EmitBuckets(uint64_t w, uint32_t base, uint16_t* to) {
  for (; w; w &= w - 1)
    *to++ = static_cast<uint16_t>(base + static_cast<uint32_t>(std::countr_zero(w)));
  return to;
}

// From this many bytes on since the last Drain, a set marks bytes instead of bits.
constexpr size_t kMarksFrom = size_t{4} << 10;

#if defined(__x86_64__)
const bool kHaveAvx2 = __builtin_cpu_supports("avx2");

// Sets the buckets of the trigrams at positions 0, 1, ... of `data` (folded on the way), 16 at a
// time while 16 bytes can be read past the first of them; as bits of `words`, or as bytes of
// `marks` when given. Returns the first position left.
__attribute__((target("avx2"))) size_t AddAvx2(const unsigned char* data, size_t size, int bits,
                                               uint64_t* words, uint8_t* marks) {
  // Lane j of eight: the bytes at j + 2, j + 1, j, then zero (b0 << 16 | b1 << 8 | b2).
  const __m256i gather = _mm256_setr_epi8(2, 1, 0, -1, 3, 2, 1, -1, 4, 3, 2, -1, 5, 4, 3, -1,  //
                                          6, 5, 4, -1, 7, 6, 5, -1, 8, 7, 6, -1, 9, 8, 7, -1);
  const __m256i shift = _mm256_set1_epi8(static_cast<char>(128 - 'a'));
  const __m256i limit = _mm256_set1_epi8(static_cast<char>(-128 + 26));
  const __m256i bit = _mm256_set1_epi8(0x20);
  const __m256i golden = _mm256_set1_epi32(static_cast<int>(0x9E3779B1u));
  const __m128i down = _mm_cvtsi32_si128(32 - bits);
  const auto buckets8 = [&](const unsigned char* p) __attribute__((target("avx2"))) {
    __m256i v = _mm256_broadcastsi128_si256(_mm_loadu_si128(reinterpret_cast<const __m128i*>(p)));
    const __m256i lower = _mm256_cmpgt_epi8(limit, _mm256_add_epi8(v, shift));
    v = _mm256_sub_epi8(v, _mm256_and_si256(lower, bit));
    return _mm256_srl_epi32(_mm256_mullo_epi32(_mm256_shuffle_epi8(v, gather), golden), down);
  };
  size_t i = 0;
  for (; i + 24 <= size; i += 16) {
    // Sixteen numbers below 2^16, in some order: order does not matter in a set. Taken out
    // through registers: reading a vector's parts back from memory waits for its store.
    const __m256i h = _mm256_packus_epi32(buckets8(data + i), buckets8(data + i + 8));
    const __m128i lo = _mm256_castsi256_si128(h);
    const __m128i hi = _mm256_extracti128_si256(h, 1);
    const uint64_t q[4] = {static_cast<uint64_t>(_mm_cvtsi128_si64(lo)),
                           static_cast<uint64_t>(_mm_extract_epi64(lo, 1)),
                           static_cast<uint64_t>(_mm_cvtsi128_si64(hi)),
                           static_cast<uint64_t>(_mm_extract_epi64(hi, 1))};
    if (marks) {
      for (uint64_t v : q) {
        marks[v & 0xFFFF] = 1;
        marks[(v >> 16) & 0xFFFF] = 1;
        marks[(v >> 32) & 0xFFFF] = 1;
        marks[v >> 48] = 1;
      }
    } else {
      for (uint64_t v : q) {
        for (int k = 0; k < 4; ++k, v >>= 16) words[(v & 0xFFFF) >> 6] |= uint64_t{1} << (v & 63);
      }
    }
  }
  return i;
}

// Appends the buckets of the bits of `marks` and `words` to `to` in order and clears both;
// `n` (a multiple of 64) buckets.
__attribute__((target("avx2"))) uint16_t* DrainMarksAvx2(uint8_t* marks, uint64_t* words, size_t n,
                                                         uint16_t* to) {
  const __m256i zero = _mm256_setzero_si256();
  for (size_t at = 0; at < n; at += 64) {
    auto* const p = reinterpret_cast<__m256i*>(marks + at);
    const __m256i lo = _mm256_loadu_si256(p);
    const __m256i hi = _mm256_loadu_si256(p + 1);
    const uint64_t empty =
        static_cast<uint32_t>(_mm256_movemask_epi8(_mm256_cmpeq_epi8(lo, zero))) |
        uint64_t{static_cast<uint32_t>(_mm256_movemask_epi8(_mm256_cmpeq_epi8(hi, zero)))} << 32;
    const uint64_t w = ~empty | words[at / 64];
    if (!w) continue;
    _mm256_storeu_si256(p, zero);
    _mm256_storeu_si256(p + 1, zero);
    words[at / 64] = 0;
    to = EmitBuckets(w, static_cast<uint32_t>(at), to);
  }
  return to;
}
#else
constexpr bool kHaveAvx2 = false;
#endif

}  // namespace

TTrigramSet::TTrigramSet(int bits, TKernel kernel)
    : bits_(bits),
      vector_(kernel == TKernel::Vector && kHaveAvx2),
      words_((size_t{1} << bits) / 64 + 1, 0),
      marks_(((size_t{1} << bits) + 63) / 64 * 64, 0),
      drained_(size_t{1} << bits) {}

void TTrigramSet::Add(const unsigned char* data, size_t size) {
  if (size < 3) return;
  added_ += size;
  uint8_t* const marks = added_ >= kMarksFrom ? marks_.data() : nullptr;
  marked_ |= marks != nullptr;
  size_t i = 0;
#if defined(__x86_64__)
  if (vector_) i = AddAvx2(data, size, bits_, words_.data(), marks);
#endif
  if (i + 2 >= size) return;
  uint64_t* const words = words_.data();
  uint32_t t = (uint32_t{kFold.to[data[i]]} << 8) | kFold.to[data[i + 1]];
  for (i += 2; i < size; ++i) {
    t = (t << 8) | kFold.to[data[i]];
    const uint32_t h = TrigramBucket(t & 0xFFFFFF, bits_);
    if (marks)
      marks[h] = 1;
    else
      words[h >> 6] |= uint64_t{1} << (h & 63);
  }
}

void TTrigramSet::Drain(std::vector<uint16_t>& out) {
  uint16_t* to = drained_.data();
  const size_t n = size_t{1} << bits_;
  if (marked_ && vector_ && n >= 64) {
#if defined(__x86_64__)
    to = DrainMarksAvx2(marks_.data(), words_.data(), n, to);
#endif
  } else if (marked_) {
    for (size_t at = 0; at < n; at += 64) {
      uint64_t w = words_[at / 64];
      for (size_t k = 0; k < 64 && at + k < n; ++k) w |= uint64_t{marks_[at + k] != 0} << k;
      words_[at / 64] = 0;
      to = EmitBuckets(w, static_cast<uint32_t>(at), to);
    }
    std::memset(marks_.data(), 0, marks_.size());
  } else {
    for (size_t i = 0; i < words_.size(); ++i) {
      if (!words_[i]) continue;
      to = EmitBuckets(words_[i], static_cast<uint32_t>(i * 64), to);
      words_[i] = 0;
    }
  }
  marked_ = false;
  added_ = 0;
  out.insert(out.end(), drained_.data(), to);
}

void CollectTrigrams(const unsigned char* data, size_t size, std::vector<uint32_t>& out) {
  out.clear();
  if (size < 3) return;
  uint32_t t = (uint32_t{kFold.to[data[0]]} << 8) | kFold.to[data[1]];
  for (size_t i = 2; i < size; ++i) {
    t = ((t << 8) | kFold.to[data[i]]) & 0xFFFFFF;
    out.push_back(t);
  }
  std::sort(out.begin(), out.end());
  out.erase(std::unique(out.begin(), out.end()), out.end());
}

TTableRoom::TTableRoom(size_t size) {
  if (size == 0) return;
  // Large tables in huge pages where the system allows them: a few faults instead of one per
  // 4 KB, and as few to return.
  constexpr size_t kHuge = size_t{2} << 20;
  const bool huge = size >= kHuge;
  map_size_ = huge ? (size + 2 * kHuge - 1) / kHuge * kHuge : size;
  void* map =
      ::mmap(nullptr, map_size_, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (map == MAP_FAILED) throw std::bad_alloc();
  map_ = map;
  auto* at = static_cast<unsigned char*>(map);
  if (huge) {
    at += (kHuge - reinterpret_cast<uintptr_t>(at) % kHuge) % kHuge;
    ::madvise(at, (size + kHuge - 1) / kHuge * kHuge, MADV_HUGEPAGE);
  }
  data_ = at;
#ifdef MADV_POPULATE_WRITE
  ::madvise(at, size, MADV_POPULATE_WRITE);  // a hint: without it the pages come as touched
#endif
}

TTableRoom::~TTableRoom() {
  if (map_) ::munmap(map_, map_size_);
}

TTableRoom::TTableRoom(TTableRoom&& other) noexcept
    : map_(std::exchange(other.map_, nullptr)),
      map_size_(std::exchange(other.map_size_, 0)),
      data_(std::exchange(other.data_, nullptr)) {}

TTableRoom& TTableRoom::operator=(TTableRoom&& other) noexcept {
  if (this != &other) {
    if (map_) ::munmap(map_, map_size_);
    map_ = std::exchange(other.map_, nullptr);
    map_size_ = std::exchange(other.map_size_, 0);
    data_ = std::exchange(other.data_, nullptr);
  }
  return *this;
}

TTrigramIndex::TTrigramIndex(const std::string& file, bool writable)
    : file_(file), writable_(writable) {
  Open();
}

void TTrigramIndex::Open() {
  const int flags = writable_ ? SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE : SQLITE_OPEN_READONLY;
  if (sqlite3_open_v2(file_.c_str(), &db_, flags | SQLITE_OPEN_NOMUTEX, nullptr) != SQLITE_OK) {
    const std::string why = db_ ? sqlite3_errmsg(db_) : "out of memory";
    sqlite3_close(db_);
    db_ = nullptr;
    throw ETrigramIndexError("Cannot open the index " + file_ + ": " + why);
  }
  try {
    sqlite3_busy_timeout(db_, 2000);
    // The tables are read straight from the page cache.
    Exec("PRAGMA mmap_size=1073741824");
    if (writable_) {
      Exec("PRAGMA journal_mode=DELETE");
      Exec("PRAGMA synchronous=NORMAL");
      // Only a new, empty file is made an index; anything else must be one already.
      Statement count(db_, "SELECT count(*) FROM sqlite_master");
      if (count.Step() && sqlite3_column_int64(count.get(), 0) == 0) {
        Exec(kSchema);
        StoreMeta(db_, root_, next_id_, next_chunk_, bucket_bits_);
      }
    }
    Load();
  } catch (const ETrigramIndexError& e) {
    sqlite3_close(db_);
    db_ = nullptr;
    throw ETrigramIndexError("Not a usable index: " + file_ + " (" + e.what() + ")");
  }
}

TTrigramIndex::~TTrigramIndex() {
  sqlite3_close(db_);
}

size_t TTrigramIndex::BuildFile(const std::string& file, const std::string& root, int jobs,
                                const std::function<void(size_t)>& progress,
                                const std::atomic<bool>* cancel,
                                const TIndexBuildOptions& options) {
  return BuildInto(file, root, jobs, options, progress, cancel);
}

void TTrigramIndex::Exec(const char* sql) const {
  ExecOn(db_, sql);
}

void TTrigramIndex::ReadFileTable(int64_t part) {
  sqlite3_blob* blob = nullptr;
  if (sqlite3_blob_open(db_, "main", "files", "data", part, 0, &blob) != SQLITE_OK) {
    sqlite3_blob_close(blob);
    throw ETrigramIndexError("damaged file list");
  }
  const std::unique_ptr<sqlite3_blob, int (*)(sqlite3_blob*)> closing(blob, sqlite3_blob_close);
  const size_t total = static_cast<size_t>(std::max(0, sqlite3_blob_bytes(blob)));
  if (total < 8) throw ETrigramIndexError("damaged file list");
  const size_t end = total - 8;
  size_t at = 0;
  ChecksumStream sum(end, next_id_);
  const auto left = [&] { return end - at; };
  const auto take = [&](void* to, size_t n) {
    if (left() < n) throw ETrigramIndexError("damaged file list");
    if (n == 0) return;
    if (sqlite3_blob_read(blob, to, static_cast<int>(n), static_cast<int>(at)) != SQLITE_OK)
      throw ETrigramIndexError("damaged file list");
    sum.Add(to, n);
    at += n;
  };
  uint32_t counts[3];
  take(counts, sizeof counts);
  // Every count is checked against what is left before room is made for it.
  if (left() / sizeof(StoredFolder) < counts[0]) throw ETrigramIndexError("damaged file list");
  std::vector<StoredFolder> stored(counts[0]);
  take(stored.data(), stored.size() * sizeof(StoredFolder));
  size_t paths = 0;
  for (const StoredFolder& d : stored) {
    paths += d.path_size;
    if (paths > left()) throw ETrigramIndexError("damaged file list");
  }
  std::string path_bytes(paths, '\0');
  take(path_bytes.data(), paths);
  folders_.resize(counts[0]);
  size_t from = 0;
  for (size_t i = 0; i < stored.size(); ++i) {
    folders_[i].path.assign(path_bytes, from, stored[i].path_size);
    from += stored[i].path_size;
    folders_[i].first = stored[i].first;
    folders_[i].end = stored[i].end;
  }
  if (left() / sizeof(TIndexedFile) < counts[1]) throw ETrigramIndexError("damaged file list");
  const size_t file_bytes = size_t{counts[1]} * sizeof(TIndexedFile);
  if (left() - file_bytes < counts[2]) throw ETrigramIndexError("damaged file list");
  TTableRoom room(file_bytes + counts[2]);
  take(room.data(), file_bytes);
  take(room.data() + file_bytes, counts[2]);
  if (at != end) throw ETrigramIndexError("damaged file list");
  unsigned char seal[8];
  if (sqlite3_blob_read(blob, seal, 8, static_cast<int>(end)) != SQLITE_OK)
    throw ETrigramIndexError("damaged file list");
  uint64_t stored_sum = 0;
  for (int i = 0; i < 8; ++i) stored_sum |= uint64_t{seal[i]} << (8 * i);
  if (stored_sum != sum.Finish()) throw ETrigramIndexError("damaged file list");
  room_ = std::move(room);
  files_ = {reinterpret_cast<const TIndexedFile*>(room_.data()), counts[1]};
  names_ = {reinterpret_cast<const char*>(room_.data()) + file_bytes, counts[2]};
}

void TTrigramIndex::Load() {
  ReadTransaction reading(db_);
  std::string format;
  int64_t version = 0;
  root_.clear();
  next_id_ = 1;
  next_chunk_ = 0;
  bucket_bits_ = kDefaultBucketBits;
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
      } else if (k == "bucket_bits") {
        bucket_bits_ = static_cast<int>(sqlite3_column_int64(meta.get(), 1));
      }
    }
  }
  if (format != kFormat) throw ETrigramIndexError("foreign file");
  if (version != kFormatVersion)
    throw ETrigramIndexError("made by another version of TEVRA; build the index again");
  if (next_id_ == 0) next_id_ = 1;
  if (bucket_bits_ < 1 || bucket_bits_ > 16 || next_chunk_ < 0 || next_chunk_ > (int64_t{1} << 40))
    throw ETrigramIndexError("damaged settings");
  folders_.clear();
  files_ = {};
  names_ = {};
  room_ = TTableRoom();
  {
    // The blob is read in its parts straight into the room they are kept in, and checked as it
    // is read: no copy of it is made by SQLite, and the records are not cleared first.
    Statement files(db_, "SELECT part FROM files ORDER BY part");
    if (files.Step()) {
      const int64_t part = sqlite3_column_int64(files.get(), 0);
      if (files.Step()) throw ETrigramIndexError("damaged file list");
      ReadFileTable(part);
    }
  }
  // What the lookups rely on: folders in order and covering the files in turn, names in order
  // within them and inside the names.
  uint32_t at = 0;
  for (size_t i = 0; i < folders_.size(); ++i) {
    const TIndexedFolder& d = folders_[i];
    if (d.first != at || d.end < d.first || d.end > files_.size() ||
        (i > 0 && !(folders_[i - 1].path < d.path)))
      throw ETrigramIndexError("damaged file list");
    for (uint32_t k = d.first; k < d.end; ++k) {
      const TIndexedFile& f = files_[k];
      if (f.folder != i || f.name_offset > names_.size() ||
          f.name_size > names_.size() - f.name_offset || f.id == 0 || f.id >= next_id_ ||
          (k > d.first && !(Name(files_[k - 1]) < Name(f))))
        throw ETrigramIndexError("damaged file list");
    }
    at = d.end;
  }
  if (at != files_.size()) throw ETrigramIndexError("damaged file list");
  if (next_id_ > IdCeiling(files_.size())) throw ETrigramIndexError("damaged settings");
  chunk_groups_.clear();
  const size_t map_size = ((size_t{1} << GroupBits(bucket_bits_)) + 7) / 8;
  Statement chunks(db_, "SELECT chunk, groups FROM chunks ORDER BY chunk");
  while (chunks.Step()) {
    const int64_t chunk = sqlite3_column_int64(chunks.get(), 0);
    const void* data = sqlite3_column_blob(chunks.get(), 1);
    size_t size = 0;
    if (chunk != static_cast<int64_t>(chunk_groups_.size()) ||
        !Unseal(data, static_cast<size_t>(sqlite3_column_bytes(chunks.get(), 1)),
                static_cast<uint64_t>(chunk), size) ||
        size != map_size)
      throw ETrigramIndexError("damaged chunk list");
    const auto* bits = static_cast<const unsigned char*>(data);
    chunk_groups_.emplace_back(bits, bits + size);
  }
  if (static_cast<int64_t>(chunk_groups_.size()) != next_chunk_)
    throw ETrigramIndexError("damaged chunk list");
}

std::string TTrigramIndex::Path(const TIndexedFile& f) const {
  std::string p = folders_[f.folder].path;
  p += Name(f);
  return p;
}

int64_t TTrigramIndex::FindFolder(std::string_view path) const {
  const auto it = std::lower_bound(
      folders_.begin(), folders_.end(), path,
      [](const TIndexedFolder& d, std::string_view p) { return std::string_view(d.path) < p; });
  return it != folders_.end() && it->path == path ? it - folders_.begin() : -1;
}

int64_t TTrigramIndex::FindFile(uint32_t folder, std::string_view name) const {
  const TIndexedFolder& d = folders_[folder];
  const auto first = files_.begin() + d.first;
  const auto last = files_.begin() + d.end;
  const auto it = std::lower_bound(
      first, last, name, [this](const TIndexedFile& f, std::string_view n) { return Name(f) < n; });
  return it != last && Name(*it) == name ? it - files_.begin() : -1;
}

void TTrigramIndex::Build(const std::string& root, int jobs,
                          const std::function<void(size_t)>& progress,
                          const std::atomic<bool>* cancel, const TIndexBuildOptions& options) {
  if (!writable_) throw ETrigramIndexError("The index " + file_ + " is read-only");
  BuildInto(file_, root, jobs, options, progress, cancel);
  sqlite3_close(db_);
  db_ = nullptr;
  Open();
}

void TTrigramIndex::Refresh(const std::vector<std::string>& relative_paths) {
  if (!writable_ || relative_paths.empty() || root_.empty()) return;
  Exec("BEGIN IMMEDIATE");
  try {
    std::vector<uint16_t> buckets;
    std::vector<std::pair<uint32_t, uint32_t>> ids;
    std::vector<unsigned char> buffer;
    TTrigramSet set(bucket_bits_);
    std::vector<bool> replaced(files_.size(), false);
    std::vector<FoundFile> found;
    uint32_t next_id = next_id_;
    for (const std::string& rel : relative_paths) {
      const size_t slash = rel.rfind('/');
      const size_t cut = slash == std::string::npos ? 0 : slash + 1;
      const int64_t folder = FindFolder(std::string_view(rel).substr(0, cut));
      const int64_t known =
          folder < 0 ? -1
                     : FindFile(static_cast<uint32_t>(folder), std::string_view(rel).substr(cut));
      if (known >= 0) replaced[static_cast<size_t>(known)] = true;
      OpenedFile file;
      struct stat st {};
      if (!OpenRegular(root_ + rel, file, st) ||
          !FileBuckets(file.fd, st.st_size, buffer, set, buckets))
        continue;
      FoundFile f;
      f.path = rel;
      FillMetadata(st, f.entry);
      f.entry.id = next_id++;
      ids.emplace_back(f.entry.id, static_cast<uint32_t>(buckets.size()));
      found.push_back(std::move(f));
    }
    for (size_t i = 0; i < files_.size(); ++i)
      if (!replaced[i]) found.push_back({Path(files_[i]), files_[i]});
    const FileTable table = MakeFileTable(found);
    // Ids are not given twice: an index whose ids ran out is left as it is.
    if (next_id > IdCeiling(table.files.size()) || next_id < next_id_)
      throw ETrigramIndexError("no file ids left in the index; build it again");
    int64_t next_chunk = next_chunk_;
    if (!ids.empty()) {
      EncodedChunk encoded;
      EncodeChunk(bucket_bits_, buckets, ids, encoded);
      WriteChunk(db_, next_chunk, encoded);
      ++next_chunk;
    }
    StoreFileTable(db_, table, next_id);
    StoreMeta(db_, root_, next_id, next_chunk, bucket_bits_);
    Exec("COMMIT");
    Load();
  } catch (...) {
    sqlite3_exec(db_, "ROLLBACK", nullptr, nullptr, nullptr);
    Load();
    throw;
  }
}

void TTrigramIndex::Postings(uint32_t bucket, std::vector<uint64_t>& ids) const {
  const uint32_t group = bucket >> (bucket_bits_ - GroupBits(bucket_bits_));
  Statement get(db_, "SELECT data FROM postings WHERE row = ?");
  for (size_t chunk = 0; chunk < chunk_groups_.size(); ++chunk) {
    const bool present = (chunk_groups_[chunk][group >> 3] >> (group & 7)) & 1;
    if (!present) continue;
    const int64_t row = PostingsRow(static_cast<int64_t>(chunk), group);
    get.Reset();
    sqlite3_bind_int64(get.get(), 1, row);
    if (!get.Step()) throw ETrigramIndexError("damaged trigram lists");
    const auto* data = static_cast<const unsigned char*>(sqlite3_column_blob(get.get(), 0));
    size_t size = 0;
    if (!Unseal(data, static_cast<size_t>(sqlite3_column_bytes(get.get(), 0)),
                static_cast<uint64_t>(row), size))
      throw ETrigramIndexError("damaged trigram lists");
    VarintReader in(data, size);
    const uint64_t lists = in.Next();
    uint64_t b = 0;
    for (uint64_t k = 0; k < lists && !in.Failed(); ++k) {
      b += in.Next();
      const uint64_t count = in.Next();
      const uint64_t bytes = in.Next();
      if (b != bucket) {
        in.Skip(bytes);
        continue;
      }
      uint64_t id = 0;
      for (uint64_t n = 0; n < count && !in.Failed(); ++n) {
        id += in.Next();
        if (id >= next_id_) throw ETrigramIndexError("damaged trigram lists");
        ids[id >> 6] |= uint64_t{1} << (id & 63);
      }
      break;
    }
    if (in.Failed()) throw ETrigramIndexError("damaged trigram lists");
  }
}

bool TTrigramIndex::CandidatesFor(std::string_view text, std::vector<uint32_t>& ids) const {
  ids.clear();
  std::vector<uint32_t> trigrams;
  CollectTrigrams(reinterpret_cast<const unsigned char*>(text.data()), text.size(), trigrams);
  if (trigrams.empty()) return false;
  ReadTransaction reading(db_);
  std::vector<uint32_t> buckets;
  for (uint32_t t : trigrams) buckets.push_back(TrigramBucket(t, bucket_bits_));
  std::sort(buckets.begin(), buckets.end());
  buckets.erase(std::unique(buckets.begin(), buckets.end()), buckets.end());
  // One bit per file id and bucket: the chunks of a build hold the files of different threads,
  // so their ids interleave; the bits take them in any order.
  const size_t words = next_id_ / 64 + 1;
  std::vector<uint64_t> all(words, ~uint64_t{0});
  std::vector<uint64_t> one(words);
  for (uint32_t b : buckets) {
    std::fill(one.begin(), one.end(), 0);
    Postings(b, one);
    bool any = false;
    for (size_t i = 0; i < words; ++i) any |= (all[i] &= one[i]) != 0;
    if (!any) return true;
  }
  for (size_t i = 0; i < words; ++i) {
    for (uint64_t w = all[i]; w; w &= w - 1)
      ids.push_back(static_cast<uint32_t>(i * 64 + static_cast<size_t>(std::countr_zero(w))));
  }
  return true;
}

namespace {
std::atomic<uint64_t> search_serial{0};
}  // namespace

TIndexedSearch::TIndexedSearch(TTrigramIndex& index, TFileScan& scan)
    : index_(index), scan_(scan), serial_(++search_serial) {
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
  // Every id, of the files and in the lists, is below the index's limit (checked as read).
  candidate_.assign(index.IdLimit(), 0);
  for (uint32_t id : result)
    if (id < candidate_.size()) candidate_[id] = 1;
  seen_ = std::make_unique<std::atomic<uint8_t>[]>(index.Files().size() + 1);
  narrows_ = true;
  scan.ContentKnownAbsent = [this](const std::string& folder, const std::string& name,
                                   const struct stat& st) { return KnownAbsent(folder, name, st); };
}

TIndexedSearch::~TIndexedSearch() {
  if (narrows_) scan_.ContentKnownAbsent = nullptr;
}

void TIndexedSearch::NoteStale(const std::string& folder, const std::string& name) {
  std::string relative = relative_prefix_;
  relative.append(folder, scan_prefix_.size());
  relative += name;
  std::lock_guard lock(stale_mutex_);
  stale_.push_back(std::move(relative));
}

bool TIndexedSearch::KnownAbsent(const std::string& folder, const std::string& name,
                                 const struct stat& st) {
  if (folder.compare(0, scan_prefix_.size(), scan_prefix_) != 0) return false;
  // The files of a folder are tested one after another: its place in the index is looked up
  // once per thread and folder.
  thread_local struct {
    uint64_t serial = 0;
    std::string folder;
    int64_t index = -1;
  } memo;
  if (memo.serial != serial_ || memo.folder != folder) {
    std::string relative = relative_prefix_;
    relative.append(folder, scan_prefix_.size());
    memo.index = index_.FindFolder(relative);
    memo.folder = folder;
    memo.serial = serial_;
  }
  const int64_t at = memo.index < 0 ? -1 : index_.FindFile(static_cast<uint32_t>(memo.index), name);
  if (at < 0) {
    NoteStale(folder, name);
    return false;
  }
  const TIndexedFile& f = index_.Files()[static_cast<size_t>(at)];
  seen_[at].store(1, std::memory_order_relaxed);
  if (f.size != st.st_size || f.mtime_ns != Nanoseconds(st.st_mtim) ||
      f.ctime_ns != Nanoseconds(st.st_ctim) || f.inode != st.st_ino) {
    NoteStale(folder, name);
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
  for (const TIndexedFolder& d : index_.Folders()) {
    bool visited = false;
    for (uint32_t i = d.first; i < d.end && !visited; ++i)
      visited = seen_[i].load(std::memory_order_relaxed);
    if (!visited) continue;
    for (uint32_t i = d.first; i < d.end; ++i) {
      if (seen_[i].load(std::memory_order_relaxed)) continue;
      const std::string p = index_.Path(files[i]);
      struct stat st {};
      if (::lstat((index_.Root() + p).c_str(), &st) != 0 && errno == ENOENT) refresh.push_back(p);
    }
  }
  std::sort(refresh.begin(), refresh.end());
  refresh.erase(std::unique(refresh.begin(), refresh.end()), refresh.end());
  scan_.ContentKnownAbsent = nullptr;
  narrows_ = false;
  index_.Refresh(refresh);
  return refresh.size();
}

void SealIndexPart(std::string& blob, uint64_t key) {
  Seal(blob, key);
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
