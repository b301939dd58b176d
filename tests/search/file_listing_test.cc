#include "core/file_listing.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <string>
#include <vector>

#include "support/temp_tree.h"

namespace tevra {
namespace {

TEST(FileListing, PatternsIgnoreCaseAndFollowTheShortNameRule) {
  struct Case {
    const char* name;
    const char* pattern;
    bool matches;
  } cases[] = {
      {"page.htm", "*.htm", true},
      {"PAGE.HTM", "*.htm", true},
      {"page.html", "*.htm", true},
      {"page.htmx", "*.HTM", true},
      {"page.ht", "*.htm", false},
      {"page.htm.bak", "*.htm", false},
      {"page.html", "*.html", true},
      {"page.htm", "*.html", false},
      {"README", "*.*", true},
      {"a.b.c", "*.*", true},
      {"report1.txt", "report?.txt", true},
      {"report10.txt", "report?.txt", false},
      {"x.htm", "", false},
      {"abc", "a*c", true},
      {"abcd", "a*c", false},
      {"aXbXc", "a*b*c", true},
      // A "*" in a name is matched like any other character.
      {"*star.htm", "*.htm", true},
      {"*x", "*", true},
      {"a*b.htm", "a*.htm", true},
      {"**", "*", true},
      {"*.htm", "*.htm", true},
      {"x*", "?*", true},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(MatchesFilePattern(c.name, c.pattern), c.matches) << c.name << " / " << c.pattern;
  }
}

TEST(FileListing, OrderAttributesAndTheListingRule) {
  testing::TempTree tree;
  for (const char* name : {"b.htm", "B.htm", "a.htm", "C.htm", ".h.htm", "_x.htm"}) {
    tree.Write(name, "x");
  }
  tree.MakeDir("dir.htm");
  ::chmod(tree.Path("a.htm").c_str(), 0444);
  TDirectoryListing listing;
  ASSERT_TRUE(listing.Open(tree.Root()));
  std::vector<std::string> names;
  for (const TSearchRec& rec : listing.Find("*.htm", 0)) names.push_back(rec.Name);
  // Without regard to case first, then by bytes: "B" before "b".
  EXPECT_EQ(names, (std::vector<std::string>{"a.htm", "B.htm", "b.htm", "C.htm", "_x.htm"}));

  const auto all = listing.Find("*.*", faHidden | faDirectory);
  auto attr = [&](const std::string& name) {
    const auto it =
        std::find_if(all.begin(), all.end(), [&](const TSearchRec& r) { return r.Name == name; });
    return it == all.end() ? -1 : it->Attr;
  };
  EXPECT_EQ(attr("a.htm"), faReadOnly);
  EXPECT_EQ(attr("b.htm"), 0);
  EXPECT_EQ(attr(".h.htm"), faHidden);
  EXPECT_EQ(attr("dir.htm"), faDirectory);
  EXPECT_FALSE(listing.Open(tree.Path("a.htm")));
  EXPECT_TRUE(listing.Find("*.*", 0).empty());
}

// A folder left alone since it was listed is unchanged; one changed too shortly before its
// listing to tell, one changed since, and one gone are not.
TEST(FileListing, ListedDirectoryTellsWhetherItChangedSince) {
  TDirectoryListing listing;
  ASSERT_TRUE(listing.Open("/usr/"));
  EXPECT_TRUE(TListedDirectory("/usr/", listing).Unchanged());

  testing::TempTree tree;
  tree.Write("a.htm", "x");
  ASSERT_TRUE(listing.Open(tree.Root()));
  const TListedDirectory recent(tree.Root(), listing);
  EXPECT_FALSE(recent.Unchanged());

  // A settled folder as listed long ago: the listing's times are its own, so only a change of
  // the folder afterwards can make it differ.
  ASSERT_TRUE(listing.Open("/usr/"));
  const TListedDirectory elsewhere("/usr/nonexistent-folder-of-tevra/", listing);
  EXPECT_FALSE(elsewhere.Unchanged());
  const TListedDirectory other_folder(tree.Root(), listing);
  EXPECT_FALSE(other_folder.Unchanged());
}

TEST(FileListing, PackedTimeHoldsTheLocalDateInTheHighWord) {
  struct tm t {};
  t.tm_year = 2024 - 1900;
  t.tm_mon = 2;
  t.tm_mday = 5;
  t.tm_hour = 7;
  t.tm_min = 8;
  t.tm_sec = 10;
  t.tm_isdst = -1;
  const int32_t packed = PackedLocalTime(std::mktime(&t));
  EXPECT_EQ(static_cast<uint32_t>(packed) >> 16, ((2024u - 1980u) << 9) | (3u << 5) | 5u);
  EXPECT_EQ(packed & 0xFFFF, (7 << 11) | (8 << 5) | 5);
}

}  // namespace
}  // namespace tevra
