#include "search/trigram_index.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sqlite3.h>
#include <sys/stat.h>
#include <sys/time.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <ostream>
#include <random>
#include <string>
#include <vector>

#include "core/atomic_file.h"
#include "search/file_scan.h"
#include "search/keyword_request.h"
#include "support/temp_tree.h"

namespace tevra {
namespace {

using testing::TempTree;

// Words that overlap in their trigrams, accented letters in UTF-8, Windows-1252 and entity form,
// markup, and bytes that are not text.
const std::vector<std::string> kWords = {"disk",      "Disk",      "DISK",
                                         "floppy",    "drive",     "driver",
                                         "crème",     "cr\xe8me",  "cr&egrave;me",
                                         "caf&#233;", "café",      "<b>",
                                         "</b>",      "ab",        "a",
                                         "\n",        "\r\n",      "  ",
                                         "moon",      "Moonlight", "x\0y",
                                         "\xff\xfe",  "!",         ".",
                                         "?"};

std::string RandomText(std::mt19937& rng, size_t words) {
  std::uniform_int_distribution<size_t> pick(0, kWords.size() - 1);
  std::string text;
  for (size_t i = 0; i < words; ++i) {
    const std::string& w = kWords[pick(rng)];
    text.append(w == "x\0y" ? std::string("x\0y", 3) : w);
    if (rng() % 3 != 0) text += ' ';
  }
  return text;
}

struct Query {
  std::string keywords;
  int type;
  bool case_sense;
  bool whole_word;
  bool convert;
  bool any_encoding = false;
  bool visible = false;
};

Query RandomQuery(std::mt19937& rng) {
  static const std::vector<std::string> keys = {
      "disk", "floppy disk", "drive+moon",   "crème",        "café",     "ab",  "a",
      "DISK", "Moonlight",   "moon light",   "driver",       "<b>",      "zzz", "disk+a",
      "flo",  "isk dri",     "cr&egrave;me", "drive floppy", "Disk+Moon"};
  Query q;
  q.keywords = keys[rng() % keys.size()];
  q.type = static_cast<int>(rng() % 3);
  q.case_sense = rng() % 2;
  q.whole_word = rng() % 3 == 0;
  q.convert = rng() % 4 == 0;
  q.any_encoding = rng() % 3 == 0;
  q.visible = rng() % 4 == 0;
  return q;
}

std::vector<std::string> Search(const std::string& dir, const Query& q, TTrigramIndex* index,
                                bool update) {
  TSearchRequest request;
  request.Keywords = q.keywords;
  request.SearchTypeIndex = q.type;
  request.CaseSense = q.case_sense;
  request.WholeWord = q.whole_word;
  request.ConvertSymbols = q.convert;
  request.AnyEncoding = q.any_encoding;
  request.VisibleTextOnly = q.visible;
  request.Directory = dir;
  request.FileSpecs = "*.*";
  TFileScan scan;
  scan.FileType = TFileType{ftReadOnly, ftHidden, ftSystem, ftArchive, ftNormal};
  scan.Jobs = 3;
  ApplySearchRequest(request, scan);
  std::unique_ptr<TIndexedSearch> indexed;
  if (index) indexed = std::make_unique<TIndexedSearch>(*index, scan);
  scan.SetStartScan(true);
  if (indexed && update) indexed->UpdateIndex();
  return scan.FoundFiles;
}

void WriteFile(const std::string& path, const std::string& content) {
  std::ofstream(path, std::ios::binary | std::ios::trunc) << content;
}

// Gives a file new contents of the same size and puts its modification time back, as a careless
// copy tool might: only the change time tells.
void RewriteKeepingTime(const std::string& path, std::mt19937& rng) {
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0) return;  // removed in an earlier round
  std::string text = RandomText(rng, 200);
  text.resize(static_cast<size_t>(st.st_size), ' ');
  WriteFile(path, text);
  const struct timespec times[2] = {st.st_atim, st.st_mtim};
  ASSERT_EQ(::utimensat(AT_FDCWD, path.c_str(), times, 0), 0);
}

// The buckets of the trigrams of `text`, worked out one trigram at a time.
std::vector<uint16_t> ReferenceBuckets(const std::string& text, int bits) {
  std::vector<uint32_t> trigrams;
  CollectTrigrams(reinterpret_cast<const unsigned char*>(text.data()), text.size(), trigrams);
  std::vector<uint16_t> out;
  for (uint32_t t : trigrams) out.push_back(static_cast<uint16_t>(TrigramBucket(t, bits)));
  std::sort(out.begin(), out.end());
  out.erase(std::unique(out.begin(), out.end()), out.end());
  return out;
}

// Sets of every kernel (the vector one is the per-byte one where the processor lacks it) and of
// every path through them (bits for small files, bytes for large ones) hold exactly the buckets
// of the trigrams they were given, at every length and alignment, and forget them when drained.
TEST(TrigramSetTest, EveryKernelHoldsExactlyTheBucketsOfTheTrigramsGiven) {
  std::mt19937 rng(7);
  const auto random_text = [&](size_t n, int kind) {
    std::string text(n, '\0');
    for (char& c : text) {
      const unsigned r = static_cast<unsigned>(rng());
      switch (kind) {
        case 0:  // any byte
          c = static_cast<char>(r);
          break;
        case 1:  // letters of both cases and the bytes just around them
          c = "`aAzZ{@[bByY"[r % 12];
          break;
        default:  // NUL, 0xFF and a few letters
          c = "\0\xff\xffqQ\x80"[r % 6];
      }
    }
    return text;
  };
  std::vector<std::string> texts;
  for (size_t n = 0; n <= 70; ++n)
    for (int kind = 0; kind < 3; ++kind) texts.push_back(random_text(n, kind));
  // Around the size from which a set marks bytes, and well past it.
  for (size_t n : {size_t{4} << 10, (size_t{4} << 10) + 37, size_t{40000}})
    for (int kind = 0; kind < 3; ++kind) texts.push_back(random_text(n, kind));
  texts.push_back(std::string(20000, 'a'));

  for (const auto kernel : {TTrigramSet::TKernel::Vector, TTrigramSet::TKernel::PerByte}) {
    for (const int bits : {16, 11, 2}) {
      TTrigramSet set(bits, kernel);
      std::vector<uint16_t> got;
      for (const std::string& text : texts) {
        // From every start within 16 bytes, so that the vector loads meet every alignment.
        const size_t starts = text.size() <= 70 ? 17 : 2;
        for (size_t from = 0; from < std::min(text.size() + 1, starts); from += 3) {
          const std::string part = text.substr(from);
          set.Add(reinterpret_cast<const unsigned char*>(part.data()), part.size());
          got.clear();
          set.Drain(got);
          ASSERT_EQ(got, ReferenceBuckets(part, bits))
              << "kernel " << static_cast<int>(kernel) << ", " << bits << " bits, " << part.size()
              << " bytes from " << from;
        }
      }
      // A file given in blocks: the union of the blocks' buckets, small blocks first, then a
      // block large enough for bytes.
      const std::string& small = texts[70 * 3];
      const std::string& large = texts[texts.size() - 2];
      set.Add(reinterpret_cast<const unsigned char*>(small.data()), small.size());
      set.Add(reinterpret_cast<const unsigned char*>(large.data()), large.size());
      std::vector<uint16_t> want = ReferenceBuckets(small, bits);
      const std::vector<uint16_t> of_large = ReferenceBuckets(large, bits);
      want.insert(want.end(), of_large.begin(), of_large.end());
      std::sort(want.begin(), want.end());
      want.erase(std::unique(want.begin(), want.end()), want.end());
      got.clear();
      set.Drain(got);
      EXPECT_EQ(got, want) << bits << " bits";
    }
  }
}

// Trigrams are hashed into buckets; with very few buckets nearly every file is a candidate for
// every keyword, and the matcher alone must tell.
class TrigramIndexBuckets : public ::testing::TestWithParam<int> {};

INSTANTIATE_TEST_SUITE_P(Buckets, TrigramIndexBuckets,
                         ::testing::Values(TTrigramIndex::kDefaultBucketBits, 2),
                         [](const auto& param) { return "Bits" + std::to_string(param.param); });

TEST_P(TrigramIndexBuckets, IndexedAnswersEqualTheScanBeforeAndAfterTheTreeChanges) {
  TempTree tree;
  std::mt19937 rng(20261221);
  std::vector<std::string> paths;
  for (int i = 0; i < 60; ++i) {
    const std::string rel = (i % 4 ? "sub" + std::to_string(i % 5) + "/" : std::string()) + "f" +
                            std::to_string(i) + (i % 7 ? ".htm" : ".txt");
    // Some files span several read blocks so keywords cross the block edges.
    const size_t words = i % 13 == 0 ? 12000 : 5 + rng() % 300;
    paths.push_back(tree.Write(rel, RandomText(rng, words)));
  }
  TempTree store;
  TTrigramIndex index(store.Path("index.sqlite"), true);
  index.Build(tree.Root() + "sub1", 2);  // built for another folder first: replaced below
  index.Build(tree.Root(), 2, {}, nullptr, {.bucket_bits = GetParam()});
  EXPECT_EQ(index.FileCount(), 60u);
  EXPECT_EQ(index.BucketBits(), GetParam());

  // Several hundred queries with the buckets a build uses; fewer where every file collides.
  const int queries_per_round = GetParam() == TTrigramIndex::kDefaultBucketBits ? 150 : 50;
  int narrowed = 0;
  for (int round = 0; round < 3; ++round) {
    for (int k = 0; k < queries_per_round; ++k) {
      const Query q = RandomQuery(rng);
      const std::string dir = rng() % 4 == 0 ? tree.Root() + "sub2/" : tree.Root();
      const auto expected = Search(dir, q, nullptr, false);
      const auto got = Search(dir, q, &index, k % 10 == 0);
      ASSERT_EQ(got, expected) << "round " << round << " query \"" << q.keywords << "\" type "
                               << q.type << " case " << q.case_sense << " word " << q.whole_word
                               << " convert " << q.convert;
      TFileScan probe;
      TSearchRequest r;
      r.Keywords = q.keywords;
      r.SearchTypeIndex = q.type;
      r.Directory = dir;
      ApplySearchRequest(r, probe);
      narrowed += TIndexedSearch(index, probe).Narrows();
    }
    // Change, add and remove files at random; half of the rounds let the index catch up.
    for (int c = 0; c < 12; ++c) {
      const size_t i = rng() % paths.size();
      switch (rng() % 4) {
        case 0:
          RewriteKeepingTime(paths[i], rng);
          break;
        case 1:
          WriteFile(paths[i], RandomText(rng, 50));
          break;
        case 2:
          ::unlink(paths[i].c_str());
          break;
        default:
          paths.push_back(
              tree.Write("new" + std::to_string(round) + "/n" + std::to_string(c) + ".htm",
                         RandomText(rng, 80)));
      }
    }
  }
  EXPECT_GT(narrowed, queries_per_round * 3 / 2);  // most were answered through the index
}

TEST(TrigramIndexTest, KnownUnchangedFilesWithoutTheKeywordsAreNotRead) {
  TempTree tree;
  tree.Write("a.htm", "floppy disk");
  tree.Write("b.htm", "nothing here");
  TTrigramIndex index(tree.Path("i.sqlite"), true);
  index.Build(tree.Root(), 1);
  TFileScan scan;
  TSearchRequest r;
  r.Keywords = "floppy";
  r.Directory = tree.Root();
  ApplySearchRequest(r, scan);
  int tested = 0;
  scan.Jobs = 1;
  scan.OnBeforeBufferScan = [&](const std::string&, const char*, const char*, int32_t, bool) {
    ++tested;
  };
  TIndexedSearch indexed(index, scan);
  ASSERT_TRUE(indexed.Narrows());
  scan.SetStartScan(true);
  EXPECT_EQ(scan.FoundFiles, std::vector<std::string>{tree.Path("a.htm")});
  EXPECT_EQ(tested, 1);
  EXPECT_EQ(indexed.StaleCount(), 0u);
}

TEST(TrigramIndexTest, SearchesTheIndexCannotJudgeAreLeftToTheScan) {
  TempTree tree;
  tree.Write("a.htm", "ab cd");
  TTrigramIndex index(tree.Path("i.sqlite"), true);
  index.Build(tree.Root(), 1);
  struct Case {
    const char* keywords;
    int type;
    bool narrows;
    bool any_encoding = false;
    bool visible = false;
  } cases[] = {
      {"ab", kSearchTypeAny, false},       // under three bytes
      {"ab+disk", kSearchTypeAny, false},  // any of them, one short
      {"ab+disk", kSearchTypeAll, true},   // all of them: the long one narrows
      {"disk", kSearchTypePhrase, true},
      {"disk", kSearchTypePhrase, true, true},  // ASCII is sought as ever with every encoding
      {"crème", kSearchTypePhrase, false, true},
      {"crème+disk", kSearchTypeAll, true, true},
      {"disk", kSearchTypePhrase, false, false, true},  // visible text is not what is indexed
  };
  for (const Case& c : cases) {
    TFileScan scan;
    TSearchRequest r;
    r.Keywords = c.keywords;
    r.SearchTypeIndex = c.type;
    r.AnyEncoding = c.any_encoding;
    r.VisibleTextOnly = c.visible;
    r.Directory = tree.Root();
    ApplySearchRequest(r, scan);
    EXPECT_EQ(TIndexedSearch(index, scan).Narrows(), c.narrows) << c.keywords;
  }
  TFileScan outside;
  TSearchRequest r;
  r.Keywords = "disk";
  r.Directory = "/";
  ApplySearchRequest(r, outside);
  EXPECT_FALSE(TIndexedSearch(index, outside).Narrows());  // not inside the indexed folder
}

TEST(TrigramIndexTest, DamagedOrForeignFilesAreRefusedWithAReason) {
  TempTree tree;
  for (int i = 0; i < 40; ++i) tree.Write("d/f" + std::to_string(i) + ".htm", "floppy disk drive");
  const std::string file = tree.Path("i.sqlite");
  {
    TTrigramIndex index(file, true);
    index.Build(tree.Path("d"), 1);
  }
  const std::string foreign = tree.Write("foreign.sqlite", "just some text, not a database");
  EXPECT_THROW(TTrigramIndex(foreign, false), ETrigramIndexError);
  EXPECT_THROW(TTrigramIndex(tree.Path("missing.sqlite"), false), ETrigramIndexError);

  // Every page of the file overwritten in turn: opening or querying reports the damage, or the
  // answer still equals the scan's; nothing crashes.
  std::string original;
  {
    std::ifstream in(file, std::ios::binary);
    original.assign(std::istreambuf_iterator<char>(in), {});
  }
  for (size_t at = 0; at < original.size(); at += 1024) {
    std::string damaged = original;
    for (size_t k = at; k < std::min(at + 64, damaged.size()); ++k) damaged[k] = '\x5a';
    WriteFile(file, damaged);
    try {
      TTrigramIndex index(file, false);
      const auto got =
          Search(tree.Path("d"), Query{"floppy", 0, false, false, false}, &index, false);
      EXPECT_EQ(got.size(), 40u) << "damage at " << at;
    } catch (const ETrigramIndexError& e) {
      EXPECT_NE(std::string(e.what()).find(file), std::string::npos);
    }
  }
}

// Everything a scan shows besides its results, in order: the coverage with the paths it names,
// the progress captions and the found-file events.
struct ScanRecord {
  std::vector<std::string> found;
  std::vector<std::string> events;
  std::string coverage;
  bool operator==(const ScanRecord&) const = default;
};

std::ostream& operator<<(std::ostream& out, const ScanRecord& r) {
  out << r.coverage << "\n";
  for (const std::string& line : r.found) out << "  " << line << "\n";
  return out << "  " << r.events.size() << " events";
}

// The files of a folder the scan lists ahead are looked at and asked about where the folder is
// listed; what that finds must be what testing them in turn finds. Files changed in every way
// after the index was built, under the size, age and date tests, the match limit and two
// patterns, give the same results, coverage, progress and events as the scan without an index.
TEST(TrigramIndexTest, FilesLookedAtAheadAreTestedAndCountedAsTheScanTestsThem) {
  TempTree tree;
  const std::string r = tree.Root();
  const time_t now = ::time(nullptr);
  const auto set_age = [](const std::string& path, time_t when) {
    const struct timeval times[2] = {{when, 0}, {when, 0}};
    ASSERT_EQ(::utimes(path.c_str(), times), 0);
  };
  // Enough folders in a few levels that workers list many of them ahead of the traversal.
  for (int a = 0; a < 4; ++a) {
    for (int b = 0; b < 5; ++b) {
      const std::string d = "d" + std::to_string(a) + "/e" + std::to_string(b) + "/";
      for (int f = 0; f < 6; ++f) {
        const std::string name = d + "f" + std::to_string(f) + (f % 3 ? ".htm" : ".txt");
        const std::string text = f % 2 ? "a floppy disk" : std::string(40 + f * 10, 'x');
        set_age(tree.Write(name, text), now - 86400 * (f * 3));
      }
      tree.Write(d + "kept.htm", "another floppy here");
      for (const char* name : {"z1.htm", "z2.htm", "z3.htm"}) tree.Write(d + name, "nothing");
    }
  }
  TempTree store;
  TTrigramIndex index(store.Path("index.sqlite"), true);
  index.Build(r, 2);

  // Changed after the build, as a user or a copy tool changes files.
  std::mt19937 rng(7);
  RewriteKeepingTime(r + "d0/e1/f0.txt", rng);        // same size and time: ctime tells
  WriteFile(r + "d0/e1/f2.htm", "now a floppy too");  // now holds the keyword
  WriteFile(r + "d1/e0/f1.htm", "no longer");         // no longer holds it
  tree.Write("d1/e3/new.htm", "a new floppy");        // new
  ::unlink((r + "d2/e2/f4.htm").c_str());             // gone
  ::unlink((r + "d2/e4/f5.htm").c_str());             // replaced by a link to a hit
  ASSERT_EQ(::symlink("f1.htm", (r + "d2/e4/f5.htm").c_str()), 0);
  ::unlink((r + "d3/e0/f4.htm").c_str());  // replaced by a folder
  tree.Write("d3/e0/f4.htm/inner.htm", "floppy inside");
  ASSERT_EQ(::symlink("nowhere.htm", (r + "d3/e2/broken.htm").c_str()), 0);
  set_age(r + "d1/e1/f3.txt", now - 86400 * 40);  // older now, same contents
  tree.Write("d1/e1/big.htm", std::string(5000, 'y') + "floppy");

  struct Case {
    const char* what;
    std::function<void(TFileScan&)> set;
  };
  const std::vector<Case> cases = {
      {"no limits", [](TFileScan&) {}},
      {"size", [](TFileScan& s) { s.FileSizeComp = fctLessThanOrEqual, s.FileSize = 60; }},
      {"age", [](TFileScan& s) { s.FileAgeComp = fctLessThan, s.FileAge = 8; }},
      {"dates",
       [](TFileScan& s) {
         s.SetEndYear(2999);
         s.SetEndMonth(1);
         s.SetEndDay(1);
       }},
      {"limit", [](TFileScan& s) { s.MatchLimit = 7; }},
      {"stop",
       [](TFileScan& s) {
         s.ProcessMessages = [&s, n = 0]() mutable {
           if (++n == 49) s.Aborted = true;  // amid files the index rules out
         };
       }},
      {"patterns", [](TFileScan& s) { s.FileSpecs = "*.htm;f*.*"; }},
  };
  for (const Case& c : cases) {
    for (const int jobs : {1, 4}) {
      ScanRecord record[2];
      for (const bool indexed : {false, true}) {
        TFileScan scan;
        scan.Jobs = jobs;
        scan.SearchStrings = {"floppy"};
        scan.ShowSize = scan.ShowDate = true;
        c.set(scan);
        ScanRecord& rec = record[indexed];
        scan.CurrInfoLabel = [&](const std::string& caption) { rec.events.push_back(caption); };
        scan.OnFoundFile = [&](const std::string& dir, const TSearchRec& f) {
          rec.events.push_back("found " + dir + f.Name + " " + std::to_string(f.Size));
        };
        scan.Directory = r;
        std::unique_ptr<TIndexedSearch> hint;
        if (indexed) {
          hint = std::make_unique<TIndexedSearch>(index, scan);
          ASSERT_TRUE(hint->Narrows());
        }
        scan.SetStartScan(true);
        rec.found = scan.FoundFiles;
        rec.coverage = CoverageText(scan.Coverage);
        for (const TUnreadablePath& u : scan.Coverage.unreadable_paths)
          rec.coverage += "\n" + u.path + " " + std::to_string(u.error);
      }
      EXPECT_EQ(record[1], record[0]) << c.what << ", jobs " << jobs;
      EXPECT_FALSE(record[0].found.empty()) << c.what;
    }
  }
}

std::string ReadWhole(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

TEST(TrigramIndexTest, ABuildReplacesOnlyAnIndexAndOnlyWhenComplete) {
  TempTree tree;
  tree.Write("d/a.htm", "floppy disk");
  tree.Write("d/b.htm", "hard disk");

  // Not an index: left as it is.
  const std::string notes = tree.Write("notes.sqlite", "my own notes");
  EXPECT_THROW(TTrigramIndex::BuildFile(notes, tree.Path("d"), 1), ETrigramIndexError);
  EXPECT_EQ(ReadWhole(notes), "my own notes");
  sqlite3* db = nullptr;
  const std::string other = tree.Path("other.sqlite");
  ASSERT_EQ(sqlite3_open(other.c_str(), &db), SQLITE_OK);
  ASSERT_EQ(
      sqlite3_exec(db, "CREATE TABLE t(x); INSERT INTO t VALUES(1);", nullptr, nullptr, nullptr),
      SQLITE_OK);
  sqlite3_close(db);
  EXPECT_THROW(TTrigramIndex(other, true), ETrigramIndexError);  // and not made one
  EXPECT_THROW(TTrigramIndex::BuildFile(other, tree.Path("d"), 1), ETrigramIndexError);
  ASSERT_EQ(sqlite3_open(other.c_str(), &db), SQLITE_OK);
  EXPECT_EQ(sqlite3_exec(db, "SELECT * FROM meta", nullptr, nullptr, nullptr), SQLITE_ERROR);
  sqlite3_close(db);

  // An index of an older layout is refused when opened and rebuilt on request.
  const std::string old = tree.Path("old.sqlite");
  ASSERT_EQ(sqlite3_open(old.c_str(), &db), SQLITE_OK);
  ASSERT_EQ(sqlite3_exec(db,
                         "CREATE TABLE meta(key TEXT PRIMARY KEY, value) WITHOUT ROWID;"
                         "INSERT INTO meta VALUES('format', 'tevra trigram index'),"
                         " ('version', 1);",
                         nullptr, nullptr, nullptr),
            SQLITE_OK);
  sqlite3_close(db);
  try {
    TTrigramIndex refused(old, true);
    ADD_FAILURE() << "an index of an older layout was opened";
  } catch (const ETrigramIndexError& e) {
    EXPECT_EQ(std::string(e.what()), "Not a usable index: " + old +
                                         " (made by another version of TEVRA; build the index "
                                         "again)");
  }
  EXPECT_EQ(TTrigramIndex::BuildFile(old, tree.Path("d"), 1), 2u);
  EXPECT_EQ(TTrigramIndex(old, false).FileCount(), 2u);

  // A stopped build leaves the index it would have replaced.
  tree.Write("d/c.htm", "disk drive");
  std::atomic<bool> stop{true};
  EXPECT_THROW(TTrigramIndex::BuildFile(old, tree.Path("d"), 1, {}, &stop), ETrigramIndexError);
  TTrigramIndex kept(old, false);
  EXPECT_EQ(kept.FileCount(), 2u);
  for (const auto& entry : std::filesystem::directory_iterator(tree.Root()))
    EXPECT_EQ(entry.path().string().find(".tevra-tmp."), std::string::npos) << entry.path();
}

TEST(TrigramIndexTest, ABuildClearsAwayWhatAKilledBuildLeft) {
  TempTree tree;
  tree.Write("d/a.htm", "floppy disk");
  const std::string index = tree.Path("i.sqlite");
  std::string error;
  const std::string running = CreateTemporaryBeside(index, &error);  // a build still at work
  int pipe_fds[2];
  ASSERT_EQ(::pipe(pipe_fds), 0);
  const pid_t child = ::fork();
  if (child == 0) {  // a build killed after it made its file
    const std::string temp = CreateTemporaryBeside(index, &error);
    const bool sent =
        ::write(pipe_fds[1], temp.data(), temp.size()) == static_cast<ssize_t>(temp.size());
    ::_exit(sent ? 0 : 1);
  }
  ::close(pipe_fds[1]);
  char name[4096];
  const ssize_t got = ::read(pipe_fds[0], name, sizeof name);
  ::close(pipe_fds[0]);
  ASSERT_EQ(::waitpid(child, nullptr, 0), child);
  ASSERT_GT(got, 0);
  const std::string left(name, static_cast<size_t>(got));
  ASSERT_TRUE(std::filesystem::exists(left));

  EXPECT_EQ(TTrigramIndex::BuildFile(index, tree.Path("d"), 1), 1u);
  EXPECT_FALSE(std::filesystem::exists(left));
  EXPECT_TRUE(std::filesystem::exists(running));
}

// Sets the id limit of the index `file` and seals its file table for it, as a build would.
void SetIdLimit(const std::string& file, uint32_t limit) {
  sqlite3* db = nullptr;
  ASSERT_EQ(sqlite3_open(file.c_str(), &db), SQLITE_OK);
  sqlite3_stmt* stmt = nullptr;
  ASSERT_EQ(sqlite3_prepare_v2(db, "SELECT data FROM files", -1, &stmt, nullptr), SQLITE_OK);
  ASSERT_EQ(sqlite3_step(stmt), SQLITE_ROW);
  std::string table(static_cast<const char*>(sqlite3_column_blob(stmt, 0)),
                    static_cast<size_t>(sqlite3_column_bytes(stmt, 0)) - 8);
  sqlite3_finalize(stmt);
  SealIndexPart(table, limit);
  ASSERT_EQ(sqlite3_prepare_v2(db, "UPDATE files SET data = ?", -1, &stmt, nullptr), SQLITE_OK);
  sqlite3_bind_blob64(stmt, 1, table.data(), table.size(), SQLITE_TRANSIENT);
  ASSERT_EQ(sqlite3_step(stmt), SQLITE_DONE);
  sqlite3_finalize(stmt);
  ASSERT_EQ(
      sqlite3_exec(
          db,
          ("UPDATE meta SET value = " + std::to_string(limit) + " WHERE key = 'next_id'").c_str(),
          nullptr, nullptr, nullptr),
      SQLITE_OK);
  sqlite3_close(db);
}

// An index of one file may give 2^20 ids and four more (for each file it holds).
constexpr uint32_t kLimitOfOneFile = (1u << 20) + 4;

TEST(TrigramIndexTest, IdsStayInProportionToTheFiles) {
  TempTree tree;
  tree.Write("d/a.htm", "floppy disk");
  const std::string index = tree.Path("i.sqlite");
  ASSERT_EQ(TTrigramIndex::BuildFile(index, tree.Path("d"), 1), 1u);

  // A limit beyond that is refused: each search would take memory for every id below it.
  SetIdLimit(index, kLimitOfOneFile + 1);
  EXPECT_THROW(TTrigramIndex(index, false), ETrigramIndexError);
  SetIdLimit(index, UINT32_MAX);
  EXPECT_THROW(TTrigramIndex(index, false), ETrigramIndexError);

  // Recording a file anew takes a new id; that stops where the ids run out, and leaves the
  // index as it was.
  SetIdLimit(index, kLimitOfOneFile - 1);
  TTrigramIndex full(index, true);
  tree.Write("d/a.htm", "hard disk drive");
  full.Refresh({"a.htm"});  // the last id
  EXPECT_EQ(TTrigramIndex(index, false).IdLimit(), kLimitOfOneFile);
  tree.Write("d/a.htm", "floppy drive");
  EXPECT_THROW(full.Refresh({"a.htm"}), ETrigramIndexError);
  TTrigramIndex kept(index, false);
  EXPECT_EQ(kept.IdLimit(), kLimitOfOneFile);
  std::vector<uint32_t> ids;
  kept.CandidatesFor("hard disk", ids);
  EXPECT_EQ(ids.size(), 1u);
}

}  // namespace
}  // namespace tevra
