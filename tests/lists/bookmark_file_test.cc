/*
 * Exercises the parsing, reading, rewriting and appending of bookmark lines on real files in a
 * temporary directory. Most tests put raw bytes into the file, call one routine and compare either
 * the parsed list or the exact bytes left behind. Line ends and blanks therefore count: the
 * routines write CRLF, and one blank parts the location from the description. The last tests
 * provoke failures and expect TBookmarkFileError, with the old contents intact where there were
 * any.
 */
#include "lists/bookmark_file.h"

#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include <gtest/gtest.h>

namespace tevra {
namespace {

namespace fs = std::filesystem;

// Gives each test its own directory and a bookmark path in it; the bookmark file does not exist
// until a test creates it.
class BookmarkFileTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string pattern = (fs::temp_directory_path() / "tevra_bookmarks_XXXXXX").string();
    // mkdtemp replaces the X characters in place, so dir_ may be set from pattern only after this
    // call.
    ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
    dir_ = pattern;
    path_ = (dir_ / "BOOKMARK.TXT").string();
  }
  void TearDown() override {
    // The immutable flag has to go first: while it is set, neither the permission change nor the
    // removal below can succeed, even for root.
    if (immutable_) std::system(("chattr -i '" + dir_.string() + "'").c_str());
    fs::permissions(dir_, fs::perms::owner_all, fs::perm_options::add);
    fs::remove_all(dir_);
  }
  void Write(const std::string& path, const std::string& text) {
    std::ofstream(path, std::ios::binary) << text;
  }
  std::string Read(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }
  // Makes the directory unwritable (root writes through permission bits, not into an immutable
  // directory); false when that cannot be done here.
  bool LockDirectory() {
    if (::geteuid() == 0)
      immutable_ = std::system(("chattr +i '" + dir_.string() + "' 2>/dev/null").c_str()) == 0;
    else
      fs::permissions(dir_, fs::perms::owner_read | fs::perms::owner_exec);
    // Whether the lock holds is found by trying to create a file, since chattr may be missing or
    // unsupported by the file system. A probe that was created goes away with the directory in
    // TearDown.
    const std::string probe = (dir_ / "probe").string();
    std::ofstream out(probe);
    return !out.is_open();
  }

  fs::path dir_;
  std::string path_;
  bool immutable_ = false;
};

// Just one blank is consumed, so a second one stays at the head of the description. A line without
// a blank is all description and has an empty location.
TEST_F(BookmarkFileTest, LinesSplitAtTheirFirstBlank) {
  struct Case {
    std::string line, location, description;
  } cases[] = {
      {"docs/bees/index.htm The bee hive", "docs/bees/index.htm", "The bee hive"},
      {"NoBlankAtAll", "", "NoBlankAtAll"},
      {"", "", ""},
      {"page.htm ", "page.htm", ""},
      {"page.htm  two blanks", "page.htm", " two blanks"},
      {" leading", "", "leading"},
  };
  for (const Case& c : cases) {
    const TBookmark b = ParseBookmarkLine(c.line);
    EXPECT_EQ(b.location, c.location) << c.line;
    EXPECT_EQ(b.description, c.description) << c.line;
  }
}

TEST_F(BookmarkFileTest, ReadsEveryLineAndDoneWritesTheSameLinesBack) {
  const std::string text =
      "/docs/a.htm Honey and wax\r\nNoBlank\r\n\r\nhttp://x.test/ Web page\r\n";
  Write(path_, text);
  const TBookmarkList list = ReadBookmarkFile(path_, dir_.string());
  ASSERT_EQ(list.locations.size(), 4u);
  EXPECT_EQ(list.locations[0], "/docs/a.htm");
  EXPECT_EQ(list.descriptions[0], "Honey and wax");
  EXPECT_EQ(list.locations[1], "");
  EXPECT_EQ(list.descriptions[1], "NoBlank");
  EXPECT_EQ(list.locations[2], "");
  EXPECT_EQ(list.descriptions[2], "");
  // A location without a blank is written back as it came, the line of an empty location
  // gains its blank.
  WriteBookmarkFile(path_, list);
  EXPECT_EQ(Read(path_),
            "/docs/a.htm Honey and wax\r\n NoBlank\r\n \r\nhttp://x.test/ Web page\r\n");
  // The rewritten " NoBlank" splits at its leading blank into an empty location and "NoBlank", so
  // the descriptions survive the changed bytes.
  EXPECT_EQ(ReadBookmarkFile(path_, "").descriptions, list.descriptions);
}

TEST_F(BookmarkFileTest, AcceptsLfEndingsAMissingLastBreakAndWindows1252) {
  // The lone byte E9 before the line end is not valid UTF-8; it is read as Windows-1252 and comes
  // back as the two bytes C3 A9.
  Write(path_, "a.htm First\nb.htm Caf\xe9\r\nc.htm Last");
  const TBookmarkList list = ReadBookmarkFile(path_, "");
  ASSERT_EQ(list.descriptions.size(), 3u);
  EXPECT_EQ(list.descriptions[0], "First");
  EXPECT_EQ(list.descriptions[1], "Caf\xc3\xa9");
  EXPECT_EQ(list.descriptions[2], "Last");
}

TEST_F(BookmarkFileTest, MissingFileIsAnEmptyListAndAnEmptyListAnEmptyFile) {
  EXPECT_TRUE(ReadBookmarkFile(path_, "").locations.empty());
  Write(path_, "a.htm A\r\n");
  // Writing an empty list empties the file but does not delete it.
  WriteBookmarkFile(path_, {});
  EXPECT_TRUE(fs::exists(path_));
  EXPECT_EQ(Read(path_), "");
}

TEST_F(BookmarkFileTest, FileNameWithABlankKeepsItsWholeNameWhenThatFileExists) {
  fs::create_directory(dir_ / "my docs");
  Write((dir_ / "my docs" / "page one.htm").string(), "<p>x</p>");
  Write((dir_ / "b.htm").string(), "<p>b</p>");
  const std::string absolute = (dir_ / "my docs" / "page one.htm").string();
  // The second line shows two rules: a relative name is looked up below the directory passed to
  // the reader, and "#top" does not hinder finding "page one.htm" yet stays in the location.
  Write(path_, absolute + " Page one\r\n" + "my docs/page one.htm#top Relative\r\n" +
                   "b.htm the rest\r\n" + "/nowhere/x y z\r\n");
  const TBookmarkList list = ReadBookmarkFile(path_, dir_.string());
  ASSERT_EQ(list.locations.size(), 4u);
  EXPECT_EQ(list.locations[0], absolute);
  EXPECT_EQ(list.descriptions[0], "Page one");
  EXPECT_EQ(list.locations[1], "my docs/page one.htm#top");
  EXPECT_EQ(list.descriptions[1], "Relative");
  EXPECT_EQ(list.locations[2], "b.htm");
  // Where no longer cut names a file the first blank decides.
  EXPECT_EQ(list.locations[3], "/nowhere/x");
  EXPECT_EQ(list.descriptions[3], "y z");
}

TEST_F(BookmarkFileTest, AppendAddsOneLineAndEndsAnOpenLastLineFirst) {
  AppendBookmark(path_, "/a.htm", "First page");
  EXPECT_EQ(Read(path_), "/a.htm First page\r\n");
  Write(path_, "/a.htm First page");
  // The line break inside the description becomes a blank; kept as it is, it would split the
  // bookmark into two lines.
  AppendBookmark(path_, "/b.htm", "Two\nlines");
  EXPECT_EQ(Read(path_), "/a.htm First page\r\n/b.htm Two lines\r\n");
}

TEST_F(BookmarkFileTest, FailedWritesReportTheFileAndKeepTheOldContents) {
  Write(path_, "/a.htm Kept\r\n");
  // The bookmark file itself stays writable. Locking only its directory is enough to make both
  // kinds of write fail.
  if (!LockDirectory()) GTEST_SKIP() << "the directory stays writable for this user";
  for (int round = 0; round < 2; ++round) {
    try {
      if (round == 0)
        AppendBookmark(path_, "/b.htm", "New");
      else
        WriteBookmarkFile(path_, {{"New"}, {"/b.htm"}});
      // Reached only if the call did not throw; the contents are compared below in either case.
      ADD_FAILURE() << "no error in round " << round;
    } catch (const TBookmarkFileError& e) {
      EXPECT_NE(std::string(e.what()).find(path_), std::string::npos) << e.what();
    }
    EXPECT_EQ(Read(path_), "/a.htm Kept\r\n");
  }
}

TEST_F(BookmarkFileTest, UnreadableFileIsAnError) {
  fs::create_directory(path_);  // a directory where the file should be
  // A missing file reads as an empty list, but a path that exists and cannot be read as a file
  // must throw, so that the two are not confused.
  EXPECT_THROW(ReadBookmarkFile(path_, ""), TBookmarkFileError);
  EXPECT_THROW(AppendBookmark(path_, "/a.htm", "A"), TBookmarkFileError);
}

}  // namespace
}  // namespace tevra
