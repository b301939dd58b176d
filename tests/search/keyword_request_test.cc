/*
 * Checks how a typed search request becomes scanner settings: splitting the text into search
 * strings, writing accented characters as entities, reading comparison signs, and applying a whole
 * request. The first three tests call the helpers by themselves. The last one applies two requests
 * in turn to the same scanner, so the second call must replace what the first one set.
 */
#include "search/keyword_request.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace tevra {
namespace {

using Strings = std::vector<std::string>;

TEST(KeywordRequest, SplittingFollowsTheSearchPage) {
  struct Case {
    std::string text;
    int index;
    // With a plus sign in an any-word text, as in "computer+floppy disk", only the plus separates;
    // without one each space or quote does, so doubled or trailing ones leave empty strings. Empty
    // text gives no strings, except as a phrase, where it gives one empty string.
    Strings expected;
  } cases[] = {
      {"computer+floppy disk", kSearchTypeAny, {"computer", "floppy disk"}},
      {"computer floppy disk", kSearchTypeAny, {"computer", "floppy", "disk"}},
      {"floppy  disk", kSearchTypeAll, {"floppy", "", "disk"}},
      {"disk ", kSearchTypeAll, {"disk", ""}},
      {"say \"hi\"", kSearchTypeAny, {"say", "", "hi", ""}},
      {"", kSearchTypeAny, {}},
      {"", kSearchTypeAll, {}},
      {"", kSearchTypePhrase, {""}},
      {"  floppy disk ", kSearchTypePhrase, {"  floppy disk "}},
  };
  for (const Case& c : cases) EXPECT_EQ(SplitKeywords(c.text, c.index), c.expected) << c.text;
  EXPECT_EQ(SearchTypeFromIndex(kSearchTypeAny), st_Or);
  EXPECT_EQ(SearchTypeFromIndex(kSearchTypeAll), st_And);
  EXPECT_EQ(SearchTypeFromIndex(kSearchTypePhrase), st_And);
}

TEST(KeywordRequest, AccentedCharactersBecomeEntities) {
  EXPECT_EQ(ConvertHTMLSymbols("caf\xC3\xA9"), "caf&eacute;");
  EXPECT_EQ(ConvertHTMLSymbols("\xC3\x80 \xC3\x9F \xC2\xA9 \xC3\xBF"),
            "&Agrave; &szlig; &copy; &yuml;");
  // Not in the table: É, È, Ñ, ñ, and characters beyond two bytes.
  const std::string others = "\xC3\x89\xC3\x88\xC3\x91\xC3\xB1 \xE2\x82\xAC";
  EXPECT_EQ(ConvertHTMLSymbols(others), others);
  // Cut at 255 bytes on a character boundary.
  const std::string long_text(300, 'x');
  EXPECT_EQ(ConvertHTMLSymbols(long_text).size(), 255u);
  // The three-byte character fills bytes 254 to 256, so a plain cut at 255 would split it; it must
  // go whole, leaving 253 bytes.
  const std::string near_cut = std::string(253, 'x') + "\xE2\x82\xAC";
  EXPECT_EQ(ConvertHTMLSymbols(near_cut), std::string(253, 'x'));
}

TEST(KeywordRequest, ComparisonTextsAndDelimiters) {
  EXPECT_EQ(TextToFileComp("="), fctEqual);
  EXPECT_EQ(TextToFileComp(">"), fctGreaterThan);
  EXPECT_EQ(TextToFileComp("<"), fctLessThan);
  EXPECT_EQ(TextToFileComp(">="), fctGreaterThanOrEqual);
  EXPECT_EQ(TextToFileComp("<="), fctLessThanOrEqual);
  EXPECT_EQ(TextToFileComp("=>"), fctNone);
  EXPECT_EQ(TextToFileComp(" <="), fctNone);
  EXPECT_EQ(WholeWordDelimiters(), MakeCharSet("\n\r !,./:?"));
  // Would be 10 if a terminating zero byte had slipped into both sets compared above.
  EXPECT_EQ(WholeWordDelimiters().count(), 9u);
}

TEST(KeywordRequest, ApplyingARequestSetsTheScanner) {
  TFileScan scan;
  TSearchRequest request;
  request.Keywords = "caf\xC3\xA9+disk";
  request.ConvertSymbols = true;
  request.Directory = "/docs/";
  request.FileSizeCompText = "<=";
  request.FileSizeLimit = 32000;
  request.FileAgeCompText = "=>";
  request.FileAgeLimit = 5;
  ApplySearchRequest(request, scan);
  EXPECT_EQ(scan.Directory, "/docs/");
  EXPECT_EQ(scan.FileSpecs, "*.htm");
  EXPECT_EQ(scan.SearchStrings, (Strings{"caf&eacute;", "disk"}));
  EXPECT_EQ(scan.SearchType, st_Or);
  EXPECT_EQ(scan.SearchStringType, sst_Normal);
  EXPECT_EQ(scan.DelimitersAfter, MakeCharSet(" ,."));  // kept without whole words
  EXPECT_EQ(scan.FileSizeComp, fctLessThanOrEqual);
  EXPECT_EQ(scan.FileSize, 32000);
  EXPECT_EQ(scan.FileAgeComp, fctNone);  // "=>" switches the test off
  EXPECT_EQ(scan.FileAge, 5);

  request.WholeWord = true;
  request.SearchTypeIndex = kSearchTypePhrase;
  // A limit of 0 must switch the size test off although the comparison text is still "<=".
  request.FileSizeLimit = 0;
  ApplySearchRequest(request, scan);
  EXPECT_EQ(scan.SearchStrings, (Strings{"caf&eacute;+disk"}));
  EXPECT_EQ(scan.SearchType, st_And);
  EXPECT_EQ(scan.SearchStringType, sst_Word);
  EXPECT_EQ(scan.DelimitersBefore, WholeWordDelimiters());
  EXPECT_EQ(scan.DelimitersAfter, WholeWordDelimiters());
  EXPECT_EQ(scan.FileSizeComp, fctNone);
  EXPECT_EQ(scan.FileSize, 0);
}

}  // namespace
}  // namespace tevra
