#include "search/file_scan.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/statfs.h>
#include <sys/time.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <new>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "core/read_fault.h"
#include "core/thread_group.h"
#include "support/temp_tree.h"
#include "support/unprivileged.h"

namespace tevra {
namespace {

namespace fs = std::filesystem;
using testing::TempTree;
using Lines = std::vector<std::string>;

const TFileType kStoredFileType{ftReadOnly, ftHidden, ftSystem, ftArchive, ftNormal};

Lines Scan(TFileScan& scan, const std::string& dir) {
  scan.Directory = dir;
  scan.SetStartScan(true);
  return scan.FoundFiles;
}

void SetLocalTime(const std::string& path, int year, int month, int day, int hour, int minute,
                  int second) {
  struct tm t {};
  t.tm_year = year - 1900;
  t.tm_mon = month - 1;
  t.tm_mday = day;
  t.tm_hour = hour;
  t.tm_min = minute;
  t.tm_sec = second;
  t.tm_isdst = -1;
  const std::time_t when = std::mktime(&t);
  const struct timeval times[2] = {{when, 0}, {when, 0}};
  ASSERT_EQ(::utimes(path.c_str(), times), 0);
}

void SetDaysAgo(const std::string& path, int days) {
  const std::time_t now = std::time(nullptr);
  struct tm t {};
  localtime_r(&now, &t);
  t.tm_mday -= days;
  t.tm_hour = 12;
  t.tm_min = t.tm_sec = 0;
  t.tm_isdst = -1;
  const std::time_t when = std::mktime(&t);
  const struct timeval times[2] = {{when, 0}, {when, 0}};
  ASSERT_EQ(::utimes(path.c_str(), times), 0);
}

class FileScanTree : public ::testing::Test {
 protected:
  void SetUp() override {
    for (const char* f : {"b.htm", "A.htm", "c.txt", ".hidden.htm", "sub/d.htm", "sub/deeper/h.htm",
                          "Zed/g.htm", "release.old/e.htm", ".git/f.htm", "my.docs/x.htm"}) {
      tree_.Write(f, std::string("file ") + f);
    }
  }
  TempTree tree_;
};

// Folders whose names hold a period are entered like any other; hidden ones (".git") are not.
TEST_F(FileScanTree, DepthFirstPatternByPatternEnteringDottedButNotHiddenFolders) {
  TFileScan scan;
  scan.FileType = kStoredFileType;
  scan.FileSpecs = "*.htm;*.txt";
  Lines events;
  scan.OnStartSearch = [&] { events.push_back("start"); };
  scan.OnEndSearch = [&] { events.push_back("end"); };
  scan.OnFoundDirectory = [&](const std::string& dir, const TSearchRec& rec) {
    EXPECT_TRUE(rec.Attr & faDirectory);
    events.push_back("dir " + dir.substr(tree_.Root().size()) + rec.Name);
  };
  scan.OnFoundFile = [&](const std::string& dir, const TSearchRec& rec) {
    events.push_back("file " + dir.substr(tree_.Root().size()) + rec.Name);
  };
  const std::string r = tree_.Root();
  EXPECT_EQ(Scan(scan, r), (Lines{r + ".hidden.htm", r + "A.htm", r + "b.htm", r + "c.txt",
                                  r + "my.docs/x.htm", r + "release.old/e.htm", r + "sub/d.htm",
                                  r + "sub/deeper/h.htm", r + "Zed/g.htm"}));
  EXPECT_EQ(events, (Lines{"start", "file .hidden.htm", "file A.htm", "file b.htm", "file c.txt",
                           "dir my.docs", "file my.docs/x.htm", "dir release.old",
                           "file release.old/e.htm", "dir sub", "file sub/d.htm", "dir sub/deeper",
                           "file sub/deeper/h.htm", "dir Zed", "file Zed/g.htm", "end"}));

  // The default file type lists no hidden files; without subdirectories only the top level.
  TFileScan plain;
  plain.IncSubDir = false;
  EXPECT_EQ(Scan(plain, r.substr(0, r.size() - 1)), (Lines{r + "A.htm", r + "b.htm", r + "c.txt"}));
  // A file that two patterns match is examined once per pattern.
  plain.FileSpecs = "a*;*.HTM";
  EXPECT_EQ(Scan(plain, r), (Lines{r + "A.htm", r + "A.htm", r + "b.htm"}));
}

TEST_F(FileScanTree, ContentTestAndResultLineOptions) {
  TFileScan scan;
  scan.FileSpecs = "*.htm";
  scan.SearchStrings = {"D.HTM", "zed/"};
  const std::string r = tree_.Root();
  EXPECT_EQ(Scan(scan, r), (Lines{r + "sub/d.htm", r + "Zed/g.htm"}));

  scan.AppendItems = true;
  scan.IncDirName = false;
  scan.SearchStrings.clear();
  scan.IncSubDir = false;
  scan.ShowSize = scan.ShowDate = scan.ShowAttr = true;
  const std::string big = tree_.Write("big.htm", std::string(1234567, 'x'));
  ::chmod(big.c_str(), 0444);
  SetLocalTime(big, 2024, 3, 5, 7, 8, 9);
  const Lines lines = Scan(scan, r);
  ASSERT_EQ(lines.size(), 5u);  // two kept, then A.htm, b.htm, big.htm
  const std::string size = FormatThousands(1234567);
  EXPECT_EQ(lines[4], "big.htm  " + std::string(12 - size.size(), ' ') + size +
                          "  2024/03/05  07:08:09  R-----");
}

TEST_F(FileScanTree, AbortAndMatchLimitEndTheScanWithTheirLine) {
  for (int jobs : {1, 4}) {
    TFileScan scan;
    scan.Jobs = jobs;
    scan.SearchStrings = {"file"};
    int examined = 0;
    scan.ProcessMessages = [&] {
      if (++examined == 2) scan.Aborted = true;
    };
    const std::string r = tree_.Root();
    EXPECT_EQ(Scan(scan, r), (Lines{r + "A.htm", r + "b.htm", kAbortedLine}));
    EXPECT_TRUE(scan.Aborted);

    TFileScan limited;
    limited.Jobs = jobs;
    limited.MatchLimit = 3;
    limited.SearchStrings = {"sub", "Zed", "b.htm"};
    EXPECT_EQ(Scan(limited, r),
              (Lines{r + "b.htm", r + "sub/d.htm", r + "sub/deeper/h.htm", kMatchLimitLine}));
  }
}

// What the caller prepares of each accepted file, on the thread that tested it with the file
// open, lands beside the file's line, stop lines get nothing, and earlier lines kept by
// AppendItems keep their places.
TEST_F(FileScanTree, PreparedFilesLandBesideTheirLines) {
  for (int jobs : {1, 4}) {
    SCOPED_TRACE(jobs);
    TFileScan scan;
    scan.Jobs = jobs;
    scan.FileSpecs = "*.htm";
    scan.SearchStrings = {"file"};
    scan.FoundFileHead = 4096;
    scan.PrepareFoundFile = [](const std::string& path, int fd, std::string_view kept) {
      TPreparedFile prepared;
      char head[5] = {};
      EXPECT_EQ(::pread(fd, head, 4, 0), 4);
      prepared.lines = {path, head};
      // The test's first block is handed over: the whole of these small files.
      struct stat st {};
      EXPECT_EQ(fstat(fd, &st), 0);
      EXPECT_EQ(kept.size(), static_cast<size_t>(st.st_size)) << path;
      EXPECT_EQ(kept.substr(0, 4), std::string_view(head)) << path;
      return prepared;
    };
    const std::string r = tree_.Root();
    Lines found = Scan(scan, r);
    ASSERT_EQ(scan.FoundPrepared.size(), found.size());
    for (size_t i = 0; i < found.size(); ++i) {
      EXPECT_EQ(scan.FoundPrepared[i].lines, (Lines{found[i], "file"}));
      ASSERT_NE(scan.FoundPrepared[i].directory, nullptr);
      EXPECT_EQ(scan.FoundPrepared[i].directory->Path() + fs::path(found[i]).filename().string(),
                found[i]);
    }
    scan.AppendItems = true;
    scan.SearchStrings = {"b.htm"};
    int examined = 0;  // A.htm, then b.htm
    scan.ProcessMessages = [&] {
      if (++examined == 2) scan.Aborted = true;
    };
    found = Scan(scan, r);
    ASSERT_EQ(found.back(), kAbortedLine);
    ASSERT_EQ(scan.FoundPrepared.size(), found.size() - 1);
    EXPECT_EQ(scan.FoundPrepared[found.size() - 2].lines, (Lines{r + "b.htm", "file"}));
    EXPECT_EQ(scan.FoundPrepared[0].lines, (Lines{found[0], "file"}));
  }
}

TEST(FileScan, SizeTestsUseSixtyFourBitSizes) {
  TempTree tree;
  tree.Write("exact.htm", std::string(32000, 'a'));
  tree.Write("over.htm", std::string(32001, 'a'));
  const std::string sparse = tree.Path("sparse.htm");
  const int fd = ::open(sparse.c_str(), O_CREAT | O_WRONLY, 0644);
  ASSERT_GE(fd, 0);
  ASSERT_EQ(::ftruncate(fd, 3LL << 30), 0);  // 3 GB, no blocks on disk
  ::close(fd);
  TFileScan scan;
  scan.FileSizeComp = fctLessThanOrEqual;
  scan.FileSize = 32000;
  const std::string r = tree.Root();
  EXPECT_EQ(Scan(scan, r), (Lines{r + "exact.htm"}));
  scan.FileSizeComp = fctGreaterThan;
  scan.FileSize = 2147483647;
  EXPECT_EQ(Scan(scan, r), (Lines{r + "sparse.htm"}));
}

TEST(FileScan, AgeTestCountsWholeDaysFromTheEndOfToday) {
  TempTree tree;
  tree.Write("today.htm", "t");
  SetDaysAgo(tree.Write("yesterday.htm", "y"), 1);
  SetDaysAgo(tree.Write("week.htm", "w"), 7);
  TFileScan scan;
  const std::string r = tree.Root();
  scan.FileAgeComp = fctEqual;
  scan.FileAge = 0;
  EXPECT_EQ(Scan(scan, r), (Lines{r + "today.htm"}));
  scan.FileAge = 1;
  EXPECT_EQ(Scan(scan, r), (Lines{r + "yesterday.htm"}));
  scan.FileAgeComp = fctGreaterThanOrEqual;
  EXPECT_EQ(Scan(scan, r), (Lines{r + "week.htm", r + "yesterday.htm"}));
}

TEST(FileScan, DateRangeExcludesItsEndsAndCompletesAMissingStart) {
  TempTree tree;
  SetLocalTime(tree.Write("old.htm", "o"), 2001, 6, 15, 12, 0, 0);
  SetLocalTime(tree.Write("end.htm", "e"), 2010, 1, 1, 0, 0, 0);
  TFileScan scan;
  scan.SetEndYear(2010);
  scan.SetEndMonth(1);
  scan.SetEndDay(1);
  const std::string r = tree.Root();
  EXPECT_EQ(Scan(scan, r), (Lines{r + "old.htm"}));
  EXPECT_EQ(scan.StartYear(), 1900);
  EXPECT_EQ(scan.StartMonth(), 1);
  EXPECT_EQ(scan.StartDay(), 1);
  // A range with an impossible date tests nothing.
  scan.SetEndDay(0);
  EXPECT_EQ(Scan(scan, r).size(), 2u);
}

TEST(FileScan, DateSettersValidateAgainstTheHeldMonthAndYear) {
  TFileScan scan;
  auto message = [](auto&& set) -> std::string {
    try {
      set();
    } catch (const EInvalidStartEndDate& e) {
      return e.what();
    }
    return "accepted";
  };
  EXPECT_EQ(message([&] { scan.SetStartYear(1900); }),
            "Invalid Start Year: Year Must be > 1900 - Or Equal 0");
  EXPECT_EQ(message([&] { scan.SetEndYear(-5); }),
            "Invalid End Year: Year Must be > 1900 or Equal 0");
  EXPECT_EQ(message([&] { scan.SetStartMonth(13); }),
            "Invalid Start Month: Month Must be 0 < Month > 13 - Or Equal to 0");
  EXPECT_EQ(message([&] { scan.SetEndMonth(-1); }),
            "Invalid End Month: Month Must be 0 < Month > 13 - Or Equal to 0");
  scan.SetStartYear(1999);
  scan.SetStartMonth(2);
  EXPECT_EQ(message([&] { scan.SetStartDay(29); }),
            "Invalid Start Day: Day Must be 0 > Day < (Max for Month)");
  EXPECT_EQ(scan.StartDay(), 0);
  scan.SetStartYear(2000);
  EXPECT_EQ(message([&] { scan.SetStartDay(29); }), "accepted");
  scan.SetEndYear(1901);
  scan.SetEndMonth(4);
  EXPECT_EQ(message([&] { scan.SetEndDay(31); }),
            "Invalid End Day: Day Must be 0 > Day < (Max for Month)");
  EXPECT_TRUE(TFileScan::IsLeapYear(2000));
  EXPECT_FALSE(TFileScan::IsLeapYear(1900));
}

TEST(FileScan, WorkersGiveTheSameResultAndEventsAsASequentialScan) {
  TempTree tree;
  std::mt19937 rng(7);
  for (int i = 0; i < 400; ++i) {
    std::string content(std::uniform_int_distribution<int>(0, 70000)(rng), 'x');
    const int kind = i % 5;
    if (kind == 1 && !content.empty()) content[content.size() / 2] = 'k';  // "k" alone
    if (kind == 2) content += " key";
    std::string dir = "d" + std::to_string(i % 9) + "/e" + std::to_string(i % 4) + "/";
    tree.Write(dir + "f" + std::to_string(i) + ".htm", content);
  }
  auto run = [&](int jobs, int limit) {
    TFileScan scan;
    scan.Jobs = jobs;
    scan.MatchLimit = limit;
    scan.SearchStrings = {"key", "k"};
    scan.SearchType = st_Or;
    scan.SearchStringType = sst_Prefix;
    Lines events;
    scan.OnFoundFile = [&](const std::string& d, const TSearchRec& r) {
      events.push_back(d + r.Name);
    };
    scan.OnFoundDirectory = [&](const std::string& d, const TSearchRec& r) {
      events.push_back("dir " + d + r.Name);
    };
    scan.CurrInfoLabel = [&](const std::string& caption) { events.push_back(caption); };
    Lines found = Scan(scan, tree.Root());
    found.insert(found.end(), events.begin(), events.end());
    return found;
  };
  const Lines sequential = run(1, 0);
  EXPECT_GT(sequential.size(), 400u);
  EXPECT_EQ(run(8, 0), sequential);
  EXPECT_EQ(run(3, 0), sequential);
  EXPECT_EQ(run(8, 37), run(1, 37));
  // Threads the system refuses to start leave their tests to those that did start.
  for (int from : {1, 2, 5}) {
    SCOPED_TRACE(from);
    RefuseThreadStartsFrom(from);
    EXPECT_EQ(run(8, 0), sequential);
    EXPECT_EQ(run(8, 37), run(1, 37));
    RefuseThreadStartsFrom(0);
  }
}

// The look-ahead makes its places a block at a time as the traversal first reaches them, while
// workers hold earlier ones, and wraps around once it holds as many as it may (2 048 with two
// jobs): trees of sizes around those steps give the sequential scan's results and events.
TEST(FileScan, TheLookAheadGivesTheSequentialResultsAtEverySizeAroundItsSteps) {
  TempTree tree;
  int written = 0;
  for (const int size : {1, 255, 256, 257, 511, 513, 2047, 2049, 2400}) {
    SCOPED_TRACE(size);
    for (; written < size; ++written) {
      // Mostly one folder, so the files come in long runs; a few in folders of their own.
      const std::string dir = written % 97 == 5 ? "s" + std::to_string(written) + "/" : "d/";
      tree.Write(dir + "f" + std::to_string(written) + ".htm",
                 written % 3 == 0 ? "a key here" : "nothing");
    }
    auto run = [&](int jobs) {
      TFileScan scan;
      scan.Jobs = jobs;
      scan.SearchStrings = {"key"};
      Lines events;
      scan.OnFoundFile = [&](const std::string& d, const TSearchRec& r) {
        events.push_back(d + r.Name);
      };
      scan.OnFoundDirectory = [&](const std::string& d, const TSearchRec& r) {
        events.push_back("dir " + d + r.Name);
      };
      Lines found = Scan(scan, tree.Root());
      EXPECT_EQ(scan.Coverage.examined, size);
      EXPECT_EQ(found.size(), static_cast<size_t>((size + 2) / 3));
      found.insert(found.end(), events.begin(), events.end());
      return found;
    };
    const Lines sequential = run(1);
    EXPECT_EQ(run(2), sequential);
    EXPECT_EQ(run(5), sequential);
  }
}

// A file listed as a regular file is read without its metadata unless a test asks for it: the
// files found are the same either way, at every length around the read blocks, with the
// keyword at the end, across a block's edge or nowhere, on one thread or several.
TEST(FileScan, FilesReadWithoutTheirMetadataGiveTheSameResults) {
  TempTree tree;
  const std::string key = "keyword";
  int n = 0;
  for (const size_t size :
       {size_t{0}, size_t{1}, size_t{7}, size_t{29999}, size_t{30000}, size_t{30001}, size_t{59999},
        size_t{60000}, size_t{60007}, size_t{95000}}) {
    for (const int where : {0, 1, 2}) {  // at the end, across the first block's edge, none
      std::string content(size, 'x');
      if (where == 0 && size >= key.size()) content.replace(size - key.size(), key.size(), key);
      if (where == 1 && size > 30000 + key.size())
        content.replace(30000 - 3, key.size() + 1, key + " ");
      tree.Write("d" + std::to_string(n % 3) + "/f" + std::to_string(n) + ".htm", content);
      ++n;
    }
  }
  const auto run = [&](int jobs, bool with_metadata, TSearchType type) {
    TFileScan scan;
    scan.Jobs = jobs;
    scan.SearchStrings = {key};
    scan.SearchType = type;
    scan.SearchStringType = sst_Suffix;
    if (with_metadata) {  // a size test every file passes
      scan.FileSizeComp = fctGreaterThanOrEqual;
      scan.FileSize = 0;
    }
    return Scan(scan, tree.Root());
  };
  for (const TSearchType type : {st_Or, st_Not}) {
    const Lines expected = run(1, true, type);
    EXPECT_EQ(expected.size(), type == st_Or ? 12u : 18u);
    for (const int jobs : {1, 4}) {
      EXPECT_EQ(run(jobs, false, type), expected) << jobs;
      EXPECT_EQ(run(jobs, true, type), expected) << jobs;
    }
  }
}

// A failure while a file is tested or prepared, on whichever thread, ends the scan and is
// thrown by it; the scanner is usable again afterwards.
TEST(FileScan, AFailureOnAnyThreadIsThrownByTheScan) {
  TempTree tree;
  for (int i = 0; i < 300; ++i)
    tree.Write("d" + std::to_string(i % 7) + "/f" + std::to_string(i) + ".htm", "key");
  for (int jobs : {1, 8}) {
    SCOPED_TRACE(jobs);
    TFileScan scan;
    scan.Jobs = jobs;
    scan.SearchStrings = {"key"};
    scan.PrepareFoundFile = [](const std::string& path, int, std::string_view) {
      if (path.find("/f123.htm") != std::string::npos) throw std::bad_alloc();
      return TPreparedFile();
    };
    EXPECT_THROW(Scan(scan, tree.Root()), std::bad_alloc);
    scan.PrepareFoundFile = nullptr;
    EXPECT_EQ(Scan(scan, tree.Root()).size(), 300u);
  }
}

// Builds a chain of `depth` folders named "d" below `root` (deeper than a path can name).
void MakeDeepChain(const std::string& root, int depth) {
  int fd = ::open(root.c_str(), O_RDONLY | O_DIRECTORY);
  for (int i = 0; i < depth && fd >= 0; ++i) {
    ::mkdirat(fd, "d", 0755);
    const int next = ::openat(fd, "d", O_RDONLY | O_DIRECTORY);
    if (i % 1000 == 0 || i == depth - 1) {
      const int f = ::openat(fd, "level.htm", O_CREAT | O_WRONLY, 0644);
      if (f >= 0) ::close(f);
    }
    ::close(fd);
    fd = next;
  }
  if (fd >= 0) ::close(fd);
}

// Removes such a chain: it is first cut into pieces of 500 levels moved up to `root`, which
// ordinary paths can name.
void RemoveDeepChain(const std::string& root) {
  const int root_fd = ::open(root.c_str(), O_RDONLY | O_DIRECTORY);
  std::vector<std::string> pieces{"d"};
  while (true) {
    int fd = ::openat(root_fd, pieces.back().c_str(), O_RDONLY | O_DIRECTORY);
    for (int level = 1; level < 500 && fd >= 0; ++level) {
      const int next = ::openat(fd, "d", O_RDONLY | O_DIRECTORY);
      ::close(fd);
      fd = next;
    }
    if (fd < 0) break;
    const std::string piece = "piece" + std::to_string(pieces.size());
    const bool moved = ::renameat(fd, "d", root_fd, piece.c_str()) == 0;
    ::close(fd);
    if (!moved) break;
    pieces.push_back(piece);
  }
  ::close(root_fd);
  std::error_code ec;
  for (const std::string& piece : pieces) std::filesystem::remove_all(root + "/" + piece, ec);
}

TEST(FileScanBadInput, DeepTreesLinkLoopsAndOddEntriesNeitherHangNorCrash) {
  TempTree tree;
  const std::string r = tree.Root();
  tree.Write("a.htm", "data");
  tree.Write("sub/b.htm", "data");
  ::symlink("..", (r + "sub/up").c_str());                // loop back to the root
  ::symlink((r + "sub").c_str(), (r + "again").c_str());  // the same folder twice
  ::symlink((r + "a.htm").c_str(), (r + "link.htm").c_str());
  ::symlink((r + "gone.htm").c_str(), (r + "broken.htm").c_str());
  ::symlink("/dev/null", (r + "device.htm").c_str());
  ASSERT_EQ(::mkfifo((r + "fifo.htm").c_str(), 0644), 0);
  tree.Write("new\nline.htm", "data");
  tree.Write("bad\xFF\xFEname.htm", "data");

  for (bool content : {false, true}) {
    TFileScan scan;
    if (content) scan.SearchStrings = {"data"};
    scan.FileSpecs = "*.htm;;";
    const Lines found = Scan(scan, r);
    // "again" comes first in listing order, so the folder is entered there, and only there.
    EXPECT_EQ(found, (Lines{r + "a.htm", r + "bad\xFF\xFEname.htm", r + "link.htm",
                            r + "new\nline.htm", r + "again/b.htm"}))
        << "content " << content;
  }

  TempTree deep_tree;
  struct Cleanup {
    std::string root;
    ~Cleanup() { RemoveDeepChain(root); }
  } cleanup{deep_tree.Root()};
  MakeDeepChain(deep_tree.Root(), 10000);
  TFileScan levels;
  levels.SearchStrings = {""};
  levels.SearchType = st_Not;
  const Lines deep = Scan(levels, deep_tree.Root());
  ASSERT_GE(deep.size(), 2u);  // the levels that a path can still name
  EXPECT_EQ(deep[0], deep_tree.Root() + "level.htm");
  // The first folder too deep to name is counted, not dropped without a word.
  EXPECT_EQ(levels.Coverage.unreadable_folders, 1);
  ASSERT_EQ(levels.Coverage.unreadable_paths.size(), 1u);
  EXPECT_EQ(levels.Coverage.unreadable_paths[0].error, ENAMETOOLONG);
  EXPECT_GT(levels.Coverage.unreadable_paths[0].path.size(), size_t{PATH_MAX} - 256);

  TFileScan empty_patterns;
  empty_patterns.FileSpecs = ";;";
  EXPECT_TRUE(Scan(empty_patterns, r).empty());
  empty_patterns.FileSpecs = "";
  EXPECT_TRUE(Scan(empty_patterns, r).empty());
  TFileScan missing;
  EXPECT_TRUE(Scan(missing, r + "no such folder").empty());
}

TEST(FileScanBadInput, UnreadableAndVanishingFilesAreRejectedAndTheScanGoesOn) {
  TempTree tree;
  const std::string r = tree.Root();
  tree.Write("a.htm", "data");
  tree.Write("locked/b.htm", "data");
  tree.Write("noread.htm", "data");
  tree.Write("later/gone.htm", "data");
  tree.Write("later/stays.htm", "data");
  TFileScan scan;
  scan.Jobs = 1;
  scan.SearchStrings = {"data"};
  // The folder is listed before it is announced; the file vanishes in between.
  scan.OnFoundDirectory = [&](const std::string&, const TSearchRec& rec) {
    if (rec.Name == "later") ::unlink((r + "later/gone.htm").c_str());
  };
  if (::geteuid() != 0) {
    ::chmod((r + "noread.htm").c_str(), 0);
    ::chmod((r + "locked").c_str(), 0);
    EXPECT_EQ(Scan(scan, r), (Lines{r + "a.htm", r + "later/stays.htm"}));
  } else {
    EXPECT_EQ(Scan(scan, r),
              (Lines{r + "a.htm", r + "noread.htm", r + "later/stays.htm", r + "locked/b.htm"}));
  }
}

// What an ordinary user cannot read is counted and named, in traversal order: a file without
// read permission, a folder without any, and the files of a folder that may be listed but not
// looked into. The same with an index that rules none of them out (its workers look at the
// files where they list the folders).
TEST(FileScanBadInput, UnreadableFilesAndFoldersAreCountedAndNamed) {
  TempTree tree;
  const std::string r = tree.Root();
  tree.Write("a.htm", "data");
  tree.Write("noread.htm", "data");
  tree.Write("locked/b.htm", "data");
  tree.Write("listonly/c.htm", "data");
  tree.Write("open/d.htm", "data");
  ::chmod((r + "noread.htm").c_str(), 0);
  ::chmod((r + "locked").c_str(), 0);
  ::chmod((r + "listonly").c_str(), 0444);
  testing::OpenTreeToOthers(r);
  for (const int jobs : {1, 4, -4}) {
    // The scan runs in a child that cannot read what it is not allowed to, also under root.
    int pipe_fds[2];
    ASSERT_EQ(::pipe(pipe_fds), 0);
    const pid_t pid = ::fork();
    if (pid == 0) {
      ::close(pipe_fds[0]);
      std::ostringstream report;
      if (!testing::DropRootPrivileges()) {
        report << "cannot give up root\n";
      } else {
        TFileScan scan;
        scan.Jobs = std::abs(jobs);
        if (jobs < 0)
          scan.ContentKnownAbsent = [](const std::string&, const std::string&, const struct stat&) {
            return false;
          };
        scan.SearchStrings = {"data"};
        for (const std::string& line : Scan(scan, r)) report << line << "\n";
        report << CoverageText(scan.Coverage) << "\n";
        for (const TUnreadablePath& u : scan.Coverage.unreadable_paths)
          report << u.path << " " << u.error << "\n";
      }
      const std::string text = report.str();
      const bool written =
          ::write(pipe_fds[1], text.data(), text.size()) == static_cast<ssize_t>(text.size());
      ::_exit(written ? 0 : 1);
    }
    ::close(pipe_fds[1]);
    std::string got;
    char chunk[4096];
    for (ssize_t n; (n = ::read(pipe_fds[0], chunk, sizeof chunk)) > 0;) got.append(chunk, n);
    ::close(pipe_fds[0]);
    int status = 0;
    ::waitpid(pid, &status, 0);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    const std::string access = " " + std::to_string(EACCES) + "\n";
    EXPECT_EQ(got, r + "a.htm\n" + r + "open/d.htm\n" +
                       "3 files examined; 0 over the size limit; 0 older/newer than the age "
                       "limit; 2 unreadable; 1 unreadable folder\n" +
                       r + "noread.htm" + access + r + "listonly/c.htm" + access + r + "locked/" +
                       access)
        << "jobs " << jobs;
  }
}

TEST(FileScanBadInput, AFolderWhoseEntriesCannotBeReadCountsAsUnreadable) {
  TempTree tree;
  const std::string r = tree.Root();
  tree.Write("a.htm", "data");
  tree.Write("scratched/b.htm", "data");
  tree.Write("scratched/deeper/c.htm", "data");
  tree.Write("z/d.htm", "data");
  ArmReadFault({"scratched", EIO, true});
  for (const int jobs : {1, 4}) {
    TFileScan scan;
    scan.Jobs = jobs;
    scan.SearchStrings = {"data"};
    EXPECT_EQ(Scan(scan, r), (Lines{r + "a.htm", r + "z/d.htm"})) << "jobs " << jobs;
    EXPECT_EQ(scan.Coverage.unreadable_folders, 1) << "jobs " << jobs;
    ASSERT_EQ(scan.Coverage.unreadable_paths.size(), 1u) << "jobs " << jobs;
    EXPECT_EQ(scan.Coverage.unreadable_paths[0].path, r + "scratched/");
    EXPECT_EQ(scan.Coverage.unreadable_paths[0].error, EIO);
  }
  // The same fault on the folder the scan starts in.
  ArmReadFault({fs::path(r).parent_path().filename().string(), EIO, true});
  TFileScan top;
  top.SearchStrings = {"data"};
  EXPECT_EQ(Scan(top, r), Lines{});
  EXPECT_EQ(top.Coverage.unreadable_folders, 1);
  DisarmReadFault();
}

// Whether /proc/self/mountinfo shows `point` mounted with file system `type`.
bool MountedWith(const std::string& point, const std::string& type) {
  std::ifstream mounts("/proc/self/mountinfo");
  std::string line;
  while (std::getline(mounts, line)) {
    std::istringstream fields(line);
    std::string id, parent, device, root, mount_point, field;
    fields >> id >> parent >> device >> root >> mount_point;
    while (fields >> field && field != "-") {
    }
    if (fields >> field && mount_point == point && field == type) return true;
  }
  return false;
}

// Folders of the kernel's own file systems, here reached by links from a tree, are not
// entered, unless the scan starts in one; a folder on another file system of files (tmpfs) is.
TEST(FileScanBadInput, PseudoFileSystemsAreEnteredOnlyWhenTheScanStartsInOne) {
  struct statfs fs {};
  if (::statfs("/proc/sys/kernel/random", &fs) != 0 || fs.f_type != 0x9fa0) {
    GTEST_SKIP() << "no proc file system at /proc";
  }
  TempTree tree;
  const std::string r = tree.Root();
  tree.Write("a.htm", "data");
  ASSERT_EQ(::symlink("/proc/sys/kernel", (r + "kernel").c_str()), 0);
  if (MountedWith("/sys", "sysfs")) {
    ASSERT_EQ(::symlink("/sys", (r + "sys").c_str()), 0);
  }
  if (MountedWith("/dev", "devtmpfs")) {
    ASSERT_EQ(::symlink("/dev", (r + "dev").c_str()), 0);
  }
  Lines expected{r + "a.htm"};
  std::string shm;
  if (MountedWith("/dev/shm", "tmpfs") && ::access("/dev/shm", W_OK) == 0) {
    std::string pattern = "/dev/shm/tevra-XXXXXX";
    if (::mkdtemp(pattern.data()) != nullptr) {
      shm = pattern;
      std::ofstream(shm + "/b.htm") << "data";
      ASSERT_EQ(::symlink(shm.c_str(), (r + "shm").c_str()), 0);
      expected.push_back(r + "shm/b.htm");
    }
  }
  TFileScan scan;
  scan.FileSpecs = "*";
  EXPECT_EQ(Scan(scan, r), expected);
  if (!shm.empty()) std::filesystem::remove_all(shm);

  const Lines inside = Scan(scan, "/proc/sys/kernel/");
  EXPECT_NE(std::find(inside.begin(), inside.end(), "/proc/sys/kernel/random/uuid"), inside.end());
}

}  // namespace
}  // namespace tevra
