// The index reader on parts made by the input: a small index is built once, then each input
// changes one of its stored values (a setting, the file table, a chunk's list of row groups, a
// row of trigram lists), either replaced by the input's bytes or with them laid over the stored
// ones, and sealed again, so that the checks behind the seals are reached. Opening either refuses
// the file with a reason or gives an index whose files are found again by their paths, whose
// candidates are sorted file ids below its limit, and through which a search of the tree ends
// with files of the tree.
#include <sqlite3.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "fuzz_check.h"
#include "search/file_scan.h"
#include "search/keyword_request.h"
#include "search/trigram_index.h"

namespace {

namespace fs = std::filesystem;

struct Fixture {
  std::string folder;
  std::string tree;
  std::string base;  // the index as built
  std::string work;  // the copy each input changes
  ~Fixture() {
    std::error_code ignored;
    if (!folder.empty()) fs::remove_all(folder, ignored);
  }
};

const Fixture& TheFixture() {
  static const Fixture fixture = [] {
    Fixture f;
    char folder[] = "/tmp/tevra-index-fuzz-XXXXXX";
    FUZZ_CHECK(::mkdtemp(folder) != nullptr);
    f.folder = folder;
    f.tree = f.folder + "/tree";
    const std::vector<std::pair<std::string, std::string>> files = {
        {"a.htm", "floppy disk drive"},
        {"b.htm", "hard DISK and moonlight"},
        {"sub/c.htm", std::string("caf\xe9 cr\xc3\xa8me \0 x", 15)},
        {"sub/deeper/d.htm", "the moon, a floppy"},
        {"sub/e.txt", "ab"}};
    for (const auto& [name, text] : files) {
      const fs::path path = fs::path(f.tree) / name;
      fs::create_directories(path.parent_path());
      std::ofstream(path, std::ios::binary) << text;
    }
    f.base = f.folder + "/base.sqlite";
    f.work = f.folder + "/work.sqlite";
    tevra::TTrigramIndex::BuildFile(f.base, f.tree, 1);
    return f;
  }();
  return fixture;
}

// One statement: values bound by position, run once.
class TStatement {
 public:
  TStatement(sqlite3* db, const std::string& sql) {
    FUZZ_CHECK(sqlite3_prepare_v2(db, sql.c_str(), -1, &stmt_, nullptr) == SQLITE_OK);
  }
  ~TStatement() { sqlite3_finalize(stmt_); }
  TStatement(const TStatement&) = delete;
  TStatement& operator=(const TStatement&) = delete;
  TStatement& Bind(int at, int64_t value) {
    sqlite3_bind_int64(stmt_, at, value);
    return *this;
  }
  TStatement& Bind(int at, const std::string& blob) {
    sqlite3_bind_blob64(stmt_, at, blob.data(), blob.size(), SQLITE_TRANSIENT);
    return *this;
  }
  TStatement& BindText(int at, const std::string& text) {
    sqlite3_bind_text(stmt_, at, text.data(), static_cast<int>(text.size()), SQLITE_TRANSIENT);
    return *this;
  }
  void Run() { FUZZ_CHECK(sqlite3_step(stmt_) == SQLITE_DONE); }
  // The first column of the first row: bytes, or empty without a row.
  std::string Bytes() {
    if (sqlite3_step(stmt_) != SQLITE_ROW) return {};
    const auto* data = static_cast<const char*>(sqlite3_column_blob(stmt_, 0));
    return std::string(data ? data : "", static_cast<size_t>(sqlite3_column_bytes(stmt_, 0)));
  }
  // The same as a number, or -1 without a row.
  int64_t Number() {
    return sqlite3_step(stmt_) == SQLITE_ROW ? sqlite3_column_int64(stmt_, 0) : -1;
  }

 private:
  sqlite3_stmt* stmt_ = nullptr;
};

// `stored` without its seal, changed by `bytes`: replaced by them, or with them laid over it
// (exclusive or) from its start.
std::string Changed(const std::string& stored, const std::string& bytes, bool over) {
  std::string content = stored.size() >= 8 ? stored.substr(0, stored.size() - 8) : std::string();
  if (!over) return bytes;
  for (size_t i = 0; i < bytes.size(); ++i) {
    if (i < content.size()) {
      content[i] = static_cast<char>(content[i] ^ bytes[i]);
    } else {
      content += bytes[i];
    }
  }
  return content;
}

// Makes the work copy: the index as built with one part changed by the input.
void MakeCopy(const Fixture& f, const uint8_t* data, size_t size) {
  fs::copy_file(f.base, f.work, fs::copy_options::overwrite_existing);
  sqlite3* db = nullptr;
  FUZZ_CHECK(sqlite3_open(f.work.c_str(), &db) == SQLITE_OK);
  const unsigned what = size > 0 ? data[0] % 4 : 0;
  const unsigned which = size > 1 ? data[1] : 0;
  const bool over = (which & 0x80) != 0;
  const std::string bytes = size > 2 ? tevra::fuzz::Text(data + 2, size - 2) : std::string();
  std::string file_table = TStatement(db, "SELECT data FROM files WHERE part = 0").Bytes();
  if (what == 0) {  // a setting: a number from the input's first bytes, or the root as text
    static const char* const keys[] = {"next_id", "next_chunk", "bucket_bits", "version", "root"};
    const std::string key = keys[(which & 0x7F) % 5];
    if (key == "root") {
      TStatement(db, "UPDATE meta SET value = CAST(?1 AS TEXT) WHERE key = 'root'")
          .Bind(1, bytes)
          .Run();
    } else {
      int64_t number = 0;
      for (size_t i = 0; i < bytes.size() && i < 8; ++i)
        number |= static_cast<int64_t>(static_cast<unsigned char>(bytes[i])) << (8 * i);
      TStatement(db, "UPDATE meta SET value = ?1 WHERE key = ?2")
          .Bind(1, number)
          .BindText(2, key)
          .Run();
    }
  } else if (what == 1) {  // the file table, sealed below
    file_table = Changed(file_table, bytes, over) + std::string(8, '\0');
  } else {
    const bool chunk = what == 2;
    const std::string table = chunk ? "chunks" : "postings";
    const std::string column = chunk ? "groups" : "data";
    const std::string id = chunk ? "chunk" : "row";
    const int64_t count = TStatement(db, "SELECT count(*) FROM " + table).Number();
    const int64_t key = count > 0 ? TStatement(db, "SELECT " + id + " FROM " + table +
                                                       " ORDER BY " + id + " LIMIT 1 OFFSET ?1")
                                        .Bind(1, static_cast<int64_t>((which & 0x7F) % count))
                                        .Number()
                                  : 0;
    std::string content =
        Changed(TStatement(db, "SELECT " + column + " FROM " + table + " WHERE " + id + " = ?1")
                    .Bind(1, key)
                    .Bytes(),
                bytes, over);
    tevra::SealIndexPart(content, static_cast<uint64_t>(key));
    TStatement(db, "UPDATE " + table + " SET " + column + " = ?1 WHERE " + id + " = ?2")
        .Bind(1, content)
        .Bind(2, key)
        .Run();
  }
  // The file table sealed for the id limit as it now stands, its seal keyed by that limit.
  if (file_table.size() >= 8) {
    const int64_t limit = TStatement(db, "SELECT value FROM meta WHERE key = 'next_id'").Number();
    file_table.resize(file_table.size() - 8);
    tevra::SealIndexPart(file_table,
                         static_cast<uint64_t>(static_cast<uint32_t>(limit == 0 ? 1 : limit)));
    TStatement(db, "UPDATE files SET data = ?1 WHERE part = 0").Bind(1, file_table).Run();
  }
  sqlite3_close(db);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace tevra;
  const Fixture& f = TheFixture();
  MakeCopy(f, data, size);
  std::unique_ptr<TTrigramIndex> index;
  try {
    index = std::make_unique<TTrigramIndex>(f.work, false);
  } catch (const ETrigramIndexError& e) {
    FUZZ_CHECK(std::string(e.what()).find("Not a usable index: ") == 0);
    return 0;
  }
  for (const TIndexedFile& file : index->Files()) {
    const std::string path = index->Path(file);
    const size_t cut = path.rfind('/') == std::string::npos ? 0 : path.rfind('/') + 1;
    const int64_t folder = index->FindFolder(std::string_view(path).substr(0, cut));
    FUZZ_CHECK(folder == file.folder);
    FUZZ_CHECK(index->FindFile(file.folder, index->Name(file)) == &file - index->Files().data());
  }
  for (const char* text : {"floppy", "DISK drive", "moo", "ab", "caf\xe9"}) {
    std::vector<uint32_t> ids;
    try {
      index->CandidatesFor(text, ids);
    } catch (const ETrigramIndexError&) {
      continue;
    }
    FUZZ_CHECK(std::is_sorted(ids.begin(), ids.end()));
    for (const uint32_t id : ids) FUZZ_CHECK(id < index->IdLimit());
  }
  TSearchRequest request;
  request.Keywords = "floppy+moon";
  request.Directory = f.tree;
  request.FileSpecs = "*.*";
  TFileScan scan;
  scan.FileType = TFileType{ftReadOnly, ftHidden, ftSystem, ftArchive, ftNormal};
  scan.Jobs = 1;
  ApplySearchRequest(request, scan);
  try {
    TIndexedSearch indexed(*index, scan);
    scan.SetStartScan(true);
  } catch (const ETrigramIndexError&) {
    return 0;
  }
  for (const std::string& found : scan.FoundFiles) FUZZ_CHECK(found.rfind(f.tree, 0) == 0);
  return 0;
}
