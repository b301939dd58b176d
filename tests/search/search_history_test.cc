/*
 * Exercises the search history in memory and as a section of an INI document. The in-memory tests
 * feed searches one at a time to RememberSearch and check the resulting list, newest first. The
 * INI tests write a list into a parsed document and read it back, or parse hand-made text
 * directly. Each test builds its own history and document, so they share no state and can run in
 * any order.
 */
#include "search/search_history.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/ini_document.h"

namespace tevra {
namespace {

using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::Not;

// Drops type and directory, so a mismatch in the table test concerns only which keywords are kept
// and in what order.
std::vector<std::string> Keywords(const TSearchHistory& history) {
  std::vector<std::string> k;
  for (const TSearchHistoryEntry& e : history) k.push_back(e.keywords);
  return k;
}

// Takes keywords oldest first, so the last one ends up at the front. The result of RememberSearch
// is ignored, which lets a case include keywords that are refused.
TSearchHistory Searched(const std::vector<std::string>& keywords) {
  TSearchHistory history;
  for (const std::string& k : keywords) RememberSearch(history, {k, 0, "/docs"});
  return history;
}

TEST(SearchHistoryTest, OrderLimitAndDuplicates) {
  struct Case {
    const char* what;
    std::vector<std::string> searches;
    std::vector<std::string> expected;
  };
  std::vector<std::string> many;
  // With 25 searches and room for 20, k1 to k5 drop out and k25 down to k6 remain. These bounds
  // are literals, so a change to the limit must be made here too.
  for (int i = 1; i <= 25; ++i) many.push_back("k" + std::to_string(i));
  std::vector<std::string> last20;
  for (int i = 25; i >= 6; --i) last20.push_back("k" + std::to_string(i));
  const Case cases[] = {
      {"most recent first", {"moon", "sun", "star"}, {"star", "sun", "moon"}},
      {"a repeated search moves to the top", {"moon", "sun", "moon"}, {"moon", "sun"}},
      {"the same search twice is one entry", {"moon", "moon"}, {"moon"}},
      {"keywords differing in case are two searches", {"Moon", "moon"}, {"moon", "Moon"}},
      {"blanks at the ends make another search", {"moon", " moon "}, {" moon ", "moon"}},
      {"empty and blank keywords are not remembered", {"", "   ", "moon"}, {"moon"}},
      {"the oldest go beyond twenty", many, last20},
  };
  for (const Case& c : cases) EXPECT_EQ(Keywords(Searched(c.searches)), c.expected) << c.what;
}

TEST(SearchHistoryTest, ARepeatedSearchTakesItsNewTypeAndDirectory) {
  TSearchHistory history;
  EXPECT_TRUE(RememberSearch(history, {"moon", 0, "/a"}));
  RememberSearch(history, {"sun", 1, "/b"});
  // Same keywords with a different type and directory: the entry must move ahead of "sun" and
  // carry 2 and "- Docs", not the old 0 and "/a".
  RememberSearch(history, {"moon", 2, "- Docs"});
  EXPECT_THAT(history, ElementsAre(TSearchHistoryEntry{"moon", 2, "- Docs"},
                                   TSearchHistoryEntry{"sun", 1, "/b"}));
  // Keywords that a settings value could not hold whole are left out rather than cut.
  EXPECT_FALSE(RememberSearch(history, {std::string(1100, 'x'), 0, "/a"}));
  // A refused search must not push out or reorder what is already there.
  EXPECT_EQ(history.size(), 2u);
}

TEST(SearchHistoryTest, RoundTripKeepsTextsAndLeavesTheRestOfTheFile) {
  // The old section sits between two others, so the checks can tell that it is replaced in place
  // and its neighbours survive.
  TIniDocument ini = TIniDocument::FromText(
      "[Windows]\r\nTop=5\r\n[SearchHistory]\r\nKeywords1=\"old\"\r\n[TEVRA]\r\nFSize=0\r\n");
  // Values that strain quoting and parsing: outer blanks, embedded quotes, "=" and ";" inside a
  // value, non-ASCII text and an empty directory.
  const TSearchHistory history = {
      {" the phrase ", 2, "/home/u/My Docs"},
      {"computer+floppy disk", 0, "- Web pages"},
      {"say \"hello\"", 1, "%exedir%docs"},
      {"café=1;x", 1, ""},
  };
  WriteSearchHistory(ini, history);
  EXPECT_EQ(ReadSearchHistory(ini), history);
  EXPECT_THAT(ini.Text(), HasSubstr("[Windows]\r\nTop=5\r\n[SearchHistory]\r\nKeywords1=\" the "
                                    "phrase \"\r\nType1=2\r\nDirectory1=\"/home/u/My Docs\"\r\n"));
  EXPECT_THAT(ini.Text(), HasSubstr("[TEVRA]\r\nFSize=0\r\n"));
  EXPECT_THAT(ini.Text(), Not(HasSubstr("old")));

  // Clear history: the section goes, the other settings stay.
  WriteSearchHistory(ini, {});
  EXPECT_TRUE(ReadSearchHistory(ini).empty());
  EXPECT_FALSE(ini.SectionExists(kSearchHistorySection));
  EXPECT_THAT(ini.Text(), HasSubstr("[TEVRA]"));
}

TEST(SearchHistoryTest, ReadsAHandEditedSection) {
  const TIniDocument ini = TIniDocument::FromText(
      "[searchhistory]\n"
      "type3=1\nkeywords3=third\n"    // any case, any row order
      "Keywords1=first\n"             // without quotes
      "Type1=7\n"                     // out of range: any of the words
      "Type2=1\nDirectory2=\"/x\"\n"  // no keywords: no entry
      "Keywords4=first\n"             // a duplicate of a more recent one
      "Keywords5=\"  \"\n"            // blank
      "KeywordsX=bad\nKeywords0=zero\n");
  // Row numbers decide the order, so "first" from row 1 precedes "third" although row 3 comes
  // earlier in the text. Type 7 reads as 0, and a missing directory as empty.
  EXPECT_THAT(ReadSearchHistory(ini), ElementsAre(TSearchHistoryEntry{"first", 0, ""},
                                                  TSearchHistoryEntry{"third", 1, ""}));

  std::string text = "[SearchHistory]\n";
  // The row count must stay above kSearchHistoryMax, or the cap on reading goes untested.
  for (int i = 1; i <= 30; ++i)
    text += "Keywords" + std::to_string(i) + "=k" + std::to_string(i) + "\n";
  EXPECT_EQ(ReadSearchHistory(TIniDocument::FromText(text)).size(), kSearchHistoryMax);
}

}  // namespace
}  // namespace tevra
