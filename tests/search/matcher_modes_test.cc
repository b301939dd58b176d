// The matcher's modes: keywords in every form of their accented characters, and the visible
// text of HTML documents.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "search/char_forms.h"
#include "search/file_scan.h"
#include "search/keyword_request.h"
#include "search/matcher.h"
#include "support/temp_tree.h"

namespace tevra {
namespace {

using testing::TempTree;

struct ModeCase {
  std::string text;
  std::string keyword;
  TStringSearchType word;
  bool case_sense;
  int32_t expected;
};

// Builds a matcher for this one call, so no setting is carried from one row to the next. Both
// delimiter sets are the whole-word ones, under which "(disk)" counts as a word. The two modes are
// independent and may be on together.
int32_t SearchModes(const std::string& path, const std::string& keyword, bool any_encoding,
                    bool visible, TStringSearchType word = sst_Normal, bool case_sense = false) {
  TMatchSettings s;
  s.SearchStrings = {keyword};
  s.SearchStringType = word;
  s.CaseSense = case_sense;
  s.DelimitersBefore = WholeWordDelimiters();
  s.DelimitersAfter = WholeWordDelimiters();
  s.AnyEncoding = any_encoding;
  s.VisibleTextOnly = visible;
  TMatchBuffer buffer;
  return TFileMatcher(s).SearchFile(path, buffer);
}

TEST(MatcherModes, AnyEncodingFindsEveryFormOfAnAccentedKeyword) {
  // The keyword is UTF-8, while a document may hold each accented character as one byte, as UTF-8
  // or as a reference, mixed freely as in the brûlée row. With case sense on, the letter case of a
  // hexadecimal reference is still ignored, but a reference to È does not match è. In the Ÿ row
  // 0xFF is ÿ and must not match, so the 1 comes from 0x9F.
  const ModeCase cases[] = {
      {"la cr\xE8me", "crème", sst_Normal, false, 1},  // Windows-1252
      {"la crème", "crème", sst_Normal, false, 1},
      {"la cr&egrave;me", "crème", sst_Normal, false, 1},
      {"la cr&#232;me", "crème", sst_Normal, false, 1},
      {"la cr&#0232;me", "crème", sst_Normal, false, 1},
      {"la cr&#xE8;me", "crème", sst_Normal, true, 1},
      {"la cr&#Xe8;me", "crème", sst_Normal, true, 1},  // hex without regard to case
      {"la cr&#x000000e8;me", "crème", sst_Normal, false, 1},
      {"la cr&#x0000000e8;me", "crème", sst_Normal, false, 0},  // too many zeros
      {"la cr&egrave me", "crème", sst_Normal, false, 0},       // no semicolon, no entity
      {"la cr&Egrave;me", "crème", sst_Normal, true, 0},
      {"LA CR&Egrave;ME", "crème", sst_Normal, false, 1},  // accented letters fold too
      {"LA CR\xC8ME", "crème", sst_Normal, false, 1},
      {"LA CRÈME", "crème", sst_Normal, false, 1},
      {"LA CRÈME", "crème", sst_Normal, true, 0},
      {"ΣΟΦΊΑ", "σοφία", sst_Normal, false, 1},
      {"\xFF and \x9F", "Ÿ", sst_Normal, true, 1},  // Ÿ is 0x9F in Windows-1252
      {"a &#150; b", "–", sst_Normal, false, 1},    // 150 means the code page's en dash
      {"a \x96 b", "–", sst_Normal, false, 1},
      {"cr&egrave;me br\xFBl&#xe9;e", "crème brûlée", sst_Normal, false, 1},
      {"la cr&egrave;me.", "crème", sst_Word, false, 1},
      {"lacr&egrave;me", "crème", sst_Word, false, 0},
      {"cr&egrave;mes", "crème", sst_Word, false, 0},
      {"FLOPPY disk", "floppy", sst_Normal, false, 1},  // ASCII keywords as ever
  };
  TempTree tree;
  for (const ModeCase& c : cases) {
    const std::string path = tree.Write("f.htm", c.text);
    EXPECT_EQ(SearchModes(path, c.keyword, true, false, c.word, c.case_sense), c.expected)
        << '"' << c.text << "\" / \"" << c.keyword << '"';
  }
  // Without the mode only the bytes as typed count.
  const std::string path = tree.Write("w.htm", "la cr\xE8me");
  // The keyword holds è as C3 A8 and the file as E8, so comparing bytes finds nothing.
  EXPECT_EQ(SearchModes(path, "crème", false, false), 0);
}

TEST(MatcherModes, VisibleTextLeavesMarkupOutAndReadsWhatTheReaderSees) {
  // An inline tag leaves nothing behind, so a bold tag between floppy and disk reads as
  // floppydisk, while a br leaves a blank. Blanks, line ends and non-breaking spaces in a row
  // collapse to one blank. References are decoded only after tags are recognized, so escaped angle
  // brackets give text and start no tag.
  const ModeCase cases[] = {
      {"<table><tr><td>x</td></tr></table>", "table", sst_Normal, false, 0},
      {"<a href=\"index.html\">Start</a>", "index", sst_Normal, false, 0},
      {"<p title=\"a > disk\">x</p>", "disk", sst_Normal, false, 0},  // quoted ">"
      {"<!-- disk -->", "disk", sst_Normal, false, 0},
      {"<script>var disk = 1;</script>", "disk", sst_Normal, false, 0},
      {"<STYLE>.disk{}</Style >", "disk", sst_Normal, false, 0},
      {"<script>x</SCRIPT>disk", "disk", sst_Normal, false, 1},
      {"<!DOCTYPE html><?xml disk?>", "disk", sst_Normal, false, 0},
      {"Run <code>VACUUM</code> now", "vacuum", sst_Word, false, 1},
      {"(disk) \"disk\" 'disk' disk;", "disk", sst_Word, false, 1},
      {"a floppy\r\n   disk", "floppy disk", sst_Normal, false, 1},
      {"a floppy <b>disk</b>", "floppy disk", sst_Normal, false, 1},
      {"a floppy<br>disk", "floppy disk", sst_Normal, false, 1},  // a line break
      {"a floppy<b>disk</b>", "floppy disk", sst_Normal, false, 0},
      {"a floppy<b>disk</b>", "floppydisk", sst_Normal, false, 1},
      {"a&nbsp;&nbsp; b", "a b", sst_Normal, false, 1},
      {"AT&amp;T", "AT&T", sst_Normal, false, 1},
      {"&lt;b&gt;", "<b>", sst_Normal, false, 1},
      {"caf&eacute; au lait", "café", sst_Normal, false, 1},
      {"&#68;isk", "disk", sst_Word, false, 1},
      {"a < b and c", "< b", sst_Normal, false, 1},  // "<" before a blank starts no tag
  };
  TempTree tree;
  for (const ModeCase& c : cases) {
    const std::string path = tree.Write("f.html", c.text);
    EXPECT_EQ(SearchModes(path, c.keyword, false, true, c.word, c.case_sense), c.expected)
        << '"' << c.text << "\" / \"" << c.keyword << '"';
  }
  // A document that is not HTML by its name is matched as it is.
  const std::string text = tree.Write("notes.txt", "<b>disk</b>");
  // The neighbours of disk are angle brackets here, which are no word delimiters, so the word rule
  // fails. In an HTML file the tags are skipped and count as word edges, as in the VACUUM row.
  EXPECT_EQ(SearchModes(text, "disk", false, true, sst_Word), 0);
  EXPECT_EQ(SearchModes(text, "<b>", false, true), 1);
  // With every encoding too: the reader sees "&egrave;" here, not an accented letter.
  const std::string shown = tree.Write("shown.htm", "cr&amp;egrave;me or cr\xE8me");
  EXPECT_EQ(SearchModes(shown, "crème", true, true), 1);
  const std::string escaped = tree.Write("escaped.htm", "cr&amp;egrave;me");
  // References are decoded once. Decoding the ampersand leaves the spelling of another reference
  // as plain text, and a second pass over it would wrongly give è.
  EXPECT_EQ(SearchModes(escaped, "crème", true, true), 0);
}

TEST(MatcherModes, StateAndWordEdgesCarryAcrossBlocks) {
  TempTree tree;
  // Puts the first before_edge bytes of piece at the end of the first read block and the rest into
  // the second. With 5, the comment opener and its blank close block one and disk opens block two.
  // before_edge must not exceed kReadBufferSize, or the unsigned subtraction wraps.
  auto at_boundary = [](const std::string& piece, size_t before_edge, const std::string& tail) {
    std::string s(kReadBufferSize - before_edge, 'y');
    return s + piece + tail;
  };
  // A comment and a tag cut by the block edge; a reference cut by it.
  EXPECT_EQ(
      SearchModes(tree.Write("c.htm", at_boundary("<!-- disk -->", 5, " z")), "disk", false, true),
      0);
  EXPECT_EQ(
      SearchModes(tree.Write("t.htm", at_boundary("<a title='disk'>", 9, "")), "disk", false, true),
      0);
  EXPECT_EQ(SearchModes(tree.Write("r.htm", at_boundary(" cr&egrave;me ", 6, "")), "crème", false,
                        true, sst_Word),
            1);
  EXPECT_EQ(SearchModes(tree.Write("a.htm", at_boundary(" cr&#x000E8;me ", 6, "")), "crème", true,
                        false, sst_Word),
            1);
  // Markup right before an occurrence that the block edge cuts is still a word edge.
  EXPECT_EQ(
      SearchModes(tree.Write("e.htm", at_boundary("x<b>ab", 5, " z")), "ab", false, true, sst_Word),
      1);
  // A byte before the carry still counts against a word start.
  EXPECT_EQ(
      SearchModes(tree.Write("p.htm", at_boundary("xab", 3, " z")), "ab", true, false, sst_Word),
      0);
  // Same cut as above, but with a blank before ab. A matcher that rejected whatever touches the
  // block edge would pass the check above and fail this one.
  EXPECT_EQ(
      SearchModes(tree.Write("q.htm", at_boundary(" ab", 3, " z")), "ab", true, false, sst_Word),
      1);
}

TEST(MatcherModes, TheRequestSeeksTheTypedKeywordInEitherMode) {
  TSearchRequest request;
  request.Keywords = "café crème";
  request.ConvertSymbols = true;
  TFileScan scan;
  ApplySearchRequest(request, scan);
  EXPECT_EQ(scan.SearchStrings, (std::vector<std::string>{"caf&eacute;", "cr&egrave;me"}));
  EXPECT_FALSE(scan.AnyEncoding);
  // ConvertSymbols stays on, yet either mode keeps the keywords as typed. The scan is reused, so
  // applying a request has to replace the old strings and also clear a flag: AnyEncoding goes from
  // true to false in the second round.
  for (const auto& [any, visible] : {std::pair{true, false}, {false, true}, {true, true}}) {
    request.AnyEncoding = any;
    request.VisibleTextOnly = visible;
    ApplySearchRequest(request, scan);
    EXPECT_EQ(scan.SearchStrings, (std::vector<std::string>{"café", "crème"}));
    EXPECT_EQ(scan.AnyEncoding, any);
    EXPECT_EQ(scan.VisibleTextOnly, visible);
  }
}

TEST(CharForms, CaseReferencesAndNames) {
  // A fixed distance of 32 does not give the capital: ÷ and × lie 32 apart but are no letter pair,
  // and ÿ less 32 is ß, while its capital is U+0178. Characters paired with themselves must stay
  // unchanged both ways.
  const std::pair<char32_t, char32_t> upper[] = {
      {U'é', U'É'}, {U'ÿ', U'Ÿ'}, {U'ā', U'Ā'}, {U'ł', U'Ł'}, {U'ž', U'Ž'}, {U'œ', U'Œ'},
      {U'σ', U'Σ'}, {U'ς', U'Σ'}, {U'ί', U'Ί'}, {U'ώ', U'Ώ'}, {U'я', U'Я'}, {U'ё', U'Ё'},
      {U'ß', U'ß'}, {U'ı', U'ı'}, {U'×', U'×'}, {U'÷', U'÷'}, {U'z', U'Z'}, {U'µ', U'µ'},
  };
  for (const auto& [lower, up] : upper) {
    EXPECT_EQ(FoldCase(lower), up) << static_cast<unsigned>(lower);
    EXPECT_EQ(FoldCase(up), up) << static_cast<unsigned>(up);
    // Both σ and ς fold to Σ, which can lower to only one of them, σ.
    if (lower != U'ς') {
      EXPECT_EQ(LowerCase(up), lower) << static_cast<unsigned>(up);
    }
  }
  // len is the number of bytes the reference takes, or 0 for text that is none; the row with a
  // trailing x gives 8 and leaves the x. Number 128 is read as Windows-1252 and gives the euro
  // sign, while 129, which has no character there, stays 0x81.
  const struct {
    const char* text;
    char32_t cp;
    size_t len;
  } refs[] = {
      {"&eacute;", 0xE9, 8}, {"&Eacute;x", 0xC9, 8},  {"&EACUTE;", 0, 0},  {"&#233;", 0xE9, 6},
      {"&#x41;", 'A', 6},    {"&#X00e9;", 0xE9, 8},   {"&#0;", 0, 0},      {"&#xD800;", 0, 0},
      {"&#x110000;", 0, 0},  {"&#128;", 0x20AC, 6},   {"&#129;", 0x81, 6}, {"&#;", 0, 0},
      {"&#x;", 0, 0},        {"&thetasym;", 977, 10}, {"&amp", 0, 0},      {"&nbsp;", 0xA0, 6},
  };
  for (const auto& r : refs) {
    char32_t cp = 0;
    const std::string t = r.text;
    EXPECT_EQ(DecodeCharRef(reinterpret_cast<const unsigned char*>(t.data()), t.size(), cp), r.len)
        << t;
    if (r.len != 0) {
      EXPECT_EQ(cp, r.cp) << t;
    }
  }
  EXPECT_EQ(Windows1252Byte(0x20AC), 0x80);
  EXPECT_EQ(Windows1252Byte(0xE8), 0xE8);
  EXPECT_EQ(Windows1252Byte(0x141), 0);
  EXPECT_EQ(EntityName(0xE8), "egrave");
  EXPECT_TRUE(IsHtmlFileName("/a/b/Index.HTM"));
  EXPECT_TRUE(IsHtmlFileName("page.shtml"));
  EXPECT_FALSE(IsHtmlFileName("notes.txt"));
  // Only the ending of the last path component counts, not that of a folder.
  EXPECT_FALSE(IsHtmlFileName("/a.htm/readme"));
}

}  // namespace
}  // namespace tevra
