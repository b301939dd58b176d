/*
 * Checks the helpers that lead from the text of a link to a file to show: the anchor is split off,
 * the rest is resolved against a base folder, escapes are decoded, the ending decides the kind,
 * and the file is looked up on disk. The first four get literal strings. The lookup runs in a
 * fixture that builds a new temporary folder for each test and deletes it afterwards.
 */
#include "browser/view_paths.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdlib>
#include <fstream>
#include <string>

namespace tevra {
namespace {

// An empty anchor differs from none only in has_anchor: "a.htm#" and "a.htm" give the same file
// and anchor, but the first sets the flag.
TEST(ViewPathsTest, SplitAnchorAtTheFirstHash) {
  struct {
    std::string location, file, anchor;
    bool has;
  } cases[] = {{"a.htm", "a.htm", "", false},
               {"a.htm#x", "a.htm", "x", true},
               {"a.htm#x#y", "a.htm", "x#y", true},
               {"#top", "", "top", true},
               {"a.htm#", "a.htm", "", true}};
  for (const auto& c : cases) {
    TLocationParts p = SplitAnchor(c.location);
    EXPECT_EQ(p.file, c.file) << c.location;
    EXPECT_EQ(p.anchor, c.anchor) << c.location;
    EXPECT_EQ(p.has_anchor, c.has) << c.location;
  }
}

// The base counts as a folder with or without its final slash, and ".." steps beyond the root stop
// there, so four of them from /docs/ give /x.htm. An absolute path ignores the base, also inside a
// file: URL, while file:rel.htm is still joined to it.
TEST(ViewPathsTest, LinkFilePath) {
  struct {
    std::string link, base, path;
  } cases[] = {
      {"page.htm", "/docs/", "/docs/page.htm"},
      {"page.htm", "/docs", "/docs/page.htm"},
      {"sub\\page.htm", "/docs/", "/docs/sub/page.htm"},
      {"../up.htm", "/docs/a/", "/docs/up.htm"},
      {"./x/../y.htm", "/docs/", "/docs/y.htm"},
      {"../../../../x.htm", "/docs/", "/x.htm"},
      {"/abs/p.htm", "/docs/", "/abs/p.htm"},
      {"file:///abs/p.htm", "/docs/", "/abs/p.htm"},
      {"FILE://localhost/abs/p.htm", "/docs/", "/abs/p.htm"},
      {"file:rel.htm", "/docs/", "/docs/rel.htm"},
      {"a//b.htm", "/docs/", "/docs/a/b.htm"},
      {"dir/", "/docs/", "/docs/dir/"},
  };
  for (const auto& c : cases) EXPECT_EQ(LinkFilePath(c.link, c.base), c.path) << c.link;
}

TEST(ViewPathsTest, DecodePercent) {
  EXPECT_EQ(DecodePercent("a%20b%2Fc"), "a b/c");
  EXPECT_EQ(DecodePercent("100%"), "100%");
  // A percent sign without two hex digits after it stays as it is.
  EXPECT_EQ(DecodePercent("%zz%4"), "%zz%4");
}

TEST(ViewPathsTest, DocKind) {
  EXPECT_EQ(DocKindOf("/a/b.JPEG"), TDocKind::Picture);
  for (const char* p : {"x.gif", "x.jpg", "x.bmp", "x.PNG"})
    EXPECT_EQ(DocKindOf(p), TDocKind::Picture) << p;
  EXPECT_EQ(DocKindOf("readme.TXT"), TDocKind::Text);
  EXPECT_EQ(DocKindOf("a.htm"), TDocKind::Html);
  // The ending of the last path component decides, so a folder called dir.png does not make its
  // page a picture.
  EXPECT_EQ(DocKindOf("dir.png/page"), TDocKind::Html);
  EXPECT_EQ(DocKindOf("a.png.htm"), TDocKind::Html);
}

class ExistingFileTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // A writable array, because mkdtemp puts the real name in place of the X's.
    char tmpl[] = "/tmp/tevra_paths_XXXXXX";
    ASSERT_NE(mkdtemp(tmpl), nullptr);
    dir_ = tmpl;
    mkdir((dir_ + "/Sub").c_str(), 0700);
    std::ofstream(dir_ + "/Sub/Index.htm") << "x";
    std::ofstream(dir_ + "/a b.htm") << "x";
  }
  void TearDown() override { std::system(("rm -rf '" + dir_ + "'").c_str()); }
  std::string dir_;
};

TEST_F(ExistingFileTest, ExactCaseFallbackAndEscapes) {
  EXPECT_EQ(FindExistingFile(dir_ + "/Sub/Index.htm"), dir_ + "/Sub/Index.htm");
  // The fallback covers folder and file names alike and returns the spelling on disk, not the one
  // asked for.
  EXPECT_EQ(FindExistingFile(dir_ + "/SUB/INDEX.HTM"), dir_ + "/Sub/Index.htm");
  EXPECT_EQ(FindExistingFile(dir_ + "/sub/index.htm"), dir_ + "/Sub/Index.htm");
  EXPECT_EQ(FindExistingFile(dir_ + "/a%20b.htm"), dir_ + "/a b.htm");
  EXPECT_EQ(FindExistingFile(dir_ + "/Sub"), "") << "a directory is not a file";
  EXPECT_EQ(FindExistingFile(dir_ + "/Sub/"), "");
  EXPECT_EQ(FindExistingFile(dir_ + "/Sub/none.htm"), "");
  EXPECT_EQ(FindExistingFile(""), "");
}

}  // namespace
}  // namespace tevra
