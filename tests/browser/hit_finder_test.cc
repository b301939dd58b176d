/*
 * Checks where FindHits marks keywords in the text a document shows. RulesOf sends each case
 * through ApplySearchRequest, so keyword splitting, case and delimiters come from the code that
 * prepares a search and are not set up by hand. VisibleKeyword is tested separately: it turns a
 * keyword written with entities into the characters a reader sees.
 */
#include "browser/hit_finder.h"

#include <gtest/gtest.h>

#include "search/keyword_request.h"

namespace tevra {
namespace {

// The shown text of a document and the keywords as a search of the search page sets them.
struct Case {
  const char* what;
  std::u16string text;
  std::string keywords;
  int search_type = kSearchTypeAny;
  bool case_sense = false;
  bool whole_word = false;
  bool convert = false;
  // Start and length of each hit in UTF-16 units, in text order; an accented letter such as U+00E9
  // counts as one.
  std::vector<THit> hits;
};

// ApplySearchRequest splits the keywords and sets the delimiters in `scan`; the rules are then
// read from there.
THitRules RulesOf(const Case& c) {
  TSearchRequest request;
  request.Keywords = c.keywords;
  request.SearchTypeIndex = c.search_type;
  request.CaseSense = c.case_sense;
  request.WholeWord = c.whole_word;
  request.ConvertSymbols = c.convert;
  TFileScan scan;
  ApplySearchRequest(request, scan);
  // The braces fill THitRules by position, so this order must follow the order of its members.
  return {scan.SearchStrings, scan.CaseSense, scan.SearchStringType, scan.DelimitersBefore,
          scan.DelimitersAfter};
}

TEST(FindHitsTest, FollowsTheRulesOfTheSearch) {
  // In the first whole word case the start of the text and the full stop count as edges, giving
  // hits at 0 and 25. "disks" fails on its last letter, and "(disk)" at 12 is no hit because at
  // least one bracket is not a delimiter. For overlaps, the phrase at 0 with length 11 covers the
  // "disk" at 7, so one hit remains; in "aaaa" the search goes on behind a hit, so 1 is not a
  // start.
  const Case cases[] = {
      {"ASCII case folded",
       u"Disk, DISK and disk",
       "disk",
       kSearchTypeAny,
       false,
       false,
       false,
       {{0, 4}, {6, 4}, {15, 4}}},
      {"case sensitive",
       u"Disk, DISK and disk",
       "disk",
       kSearchTypeAny,
       true,
       false,
       false,
       {{15, 4}}},
      {"accented letters only byte for byte",
       u"CAF\u00C9 caf\u00E9",
       "caf\u00E9",
       kSearchTypeAny,
       false,
       false,
       false,
       {{5, 4}}},
      {"whole word: delimiters and text edges",
       u"disk disks (disk) floppy disk.",
       "disk",
       kSearchTypeAny,
       false,
       true,
       false,
       {{0, 4}, {25, 4}}},
      {"whole word: a paragraph break and a no-break space are edges",
       u"end\u2029disk\u00A0x",
       "disk",
       kSearchTypeAny,
       false,
       true,
       false,
       {{4, 4}}},
      {"phrase keeps its blanks",
       u"floppy disk, floppy  disk",
       "floppy disk",
       kSearchTypePhrase,
       false,
       false,
       false,
       {{0, 11}}},
      {"plus splits into a word and a phrase",
       u"a computer and a floppy disk",
       "computer+floppy disk",
       kSearchTypeAny,
       false,
       false,
       false,
       {{2, 8}, {17, 11}}},
      {"blanks split into words",
       u"floppy disk",
       "floppy disk",
       kSearchTypeAll,
       false,
       false,
       false,
       {{0, 6}, {7, 4}}},
      {"converted keyword finds the shown character",
       u"un caf\u00E9 noir",
       "caf\u00E9",
       kSearchTypeAny,
       false,
       false,
       true,
       {{3, 4}}},
      {"overlapping keywords are shown once",
       u"floppy disk",
       "floppy disk+disk",
       kSearchTypeAny,
       false,
       false,
       false,
       {{0, 11}}},
      {"an empty keyword is never found",
       u"a  b",
       "a  b",
       kSearchTypeAll,
       false,
       false,
       false,
       {{0, 1}, {3, 1}}},
      // The search found the word in an attribute; the view does not show it.
      {"a keyword only inside markup shows nothing",
       u"Pictures of the sky",
       "sunset",
       kSearchTypeAny,
       false,
       false,
       false,
       {}},
      {"repeated occurrences do not overlap",
       u"aaaa",
       "aa",
       kSearchTypeAny,
       false,
       false,
       false,
       {{0, 2}, {2, 2}}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(FindHits(c.text, RulesOf(c)), c.hits) << c.what;
  }
}

TEST(FindHitsTest, KeywordsAsTheDocumentShowsThem) {
  EXPECT_EQ(VisibleKeyword("caf&eacute;"), u"caf\u00E9");
  // Named, decimal and hexadecimal forms give the same character, and an unknown name stays as
  // written.
  EXPECT_EQ(VisibleKeyword("&Agrave; &copy; &amp; &#233; &#xE9; &bogus;"),
            u"\u00C0 \u00A9 & \u00E9 \u00E9 &bogus;");
  // The explicit length of 5 gets the zero byte into the string; the keyword ends there.
  EXPECT_EQ(VisibleKeyword(std::string("ab\0cd", 5)), u"ab");
  // Longer keywords are cut to 255 characters.
  EXPECT_EQ(VisibleKeyword(std::string(300, 'x')).size(), 255u);
}

}  // namespace
}  // namespace tevra
