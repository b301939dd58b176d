/*
 * Checks the path of a stylesheet from text to the rules a document needs. ParseCss builds a
 * TCssSheet, and CssText, PruneCss or IndexedCss prints it, so the expected strings fix both which
 * rules survive and how they are written. The last two also take a TDocTokens, which describes the
 * elements, classes and ids that occur. The file tests add imports between sheets and a
 * TSheetCache that holds parsed files.
 */
#include "browser/stylesheets.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>

namespace tevra {
namespace {

// Fills the flat name sets from the same kinds that it stores, so both views of the document
// agree. An empty id means the element has none and is not entered. The kinds are moved only after
// the loop has read them.
TDocTokens Tokens(std::vector<TElementKind> kinds) {
  TDocTokens tokens;
  for (const auto& kind : kinds) {
    tokens.elements.insert(kind.name);
    for (const auto& c : kind.classes) tokens.classes.insert(c);
    if (!kind.id.empty()) tokens.ids.insert(kind.id);
  }
  tokens.kinds = std::move(kinds);
  return tokens;
}

// Where a construct ends the sheet, the rules before it stay and those after it are lost:
// p{color:red} remains while the later b{color:red} goes. Elsewhere only the unreadable part is
// dropped. In the pseudo-class case a:hover and p::before leave the list, but .x:hover > b stays
// because its :hover is not on the last part.
TEST(StylesheetsTest, ReadsWhatTheImporterReadsAndStopsWhereItStops) {
  struct {
    const char* name;
    const char* css;
    const char* text;
  } cases[] = {
      {"unknown properties and at-rules go", "@font-face{font-family:x} p{display:flex;color:red}",
       "p{color:red}\n"},
      {"screen media stays, print goes", "@media screen{p{color:red}} @media print{p{color:blue}}",
       "@media screen {\np{color:red}\n}\n"},
      {"a media query with features ends the sheet", "p{color:red} @media (max-width:9px){} i{}",
       "p{color:red}\n"},
      {"a :not() ends the sheet", "p{color:red} p:not(.a){color:blue} b{color:red}",
       "p{color:red}\n"},
      {"a custom property ends the sheet", ":root{--x:1} p{color:red}", ""},
      {"an @import after a rule ends the sheet", "p{color:red} @import 'x.css'; b{color:red}",
       "p{color:red}\n"},
      {"pseudo-classes of the last part never apply",
       "a:hover, a:link, p::before, .x:hover > b{color:red}", "a:link,.x:hover > b{color:red}\n"},
      {"comments and strings", "/* p{color:blue} */ p[title=\"}{\"]{color:red}",
       "p[title=\"}{\"]{color:red}\n"},
  };
  for (const auto& c : cases) EXPECT_EQ(CssText(ParseCss(c.css)), c.text) << c.name;
  // Only the first import counts: the second is limited to print, and the third has neither quotes
  // nor url().
  EXPECT_EQ(ParseCss("@import url(\"a.css\"); @import 'b.css' print; @import c.css;").imports,
            (std::vector<std::string>{"a.css"}));
}

TEST(StylesheetsTest, PrunesWhatTheDocumentCannotMatch) {
  TCssSheet sheet = ParseCss(
      ".used{color:red} .unused{color:red} #id1{color:red} #none{color:red} "
      "h1.fqn{color:red} span.fqn{color:red} .a.b{color:red} .a.c{color:red} "
      "blink{color:red} body{color:red} div .used, em{color:red}");
  // The names must meet in one kind of element. span and fqn both occur, but never together, so
  // span.fqn goes; .a.b fits the div, while .a.c fits nothing. body is kept although no kind lists
  // it. From "div .used, em" only the em selector is dropped.
  TDocTokens tokens = Tokens(
      {{"p", {"used"}, ""}, {"h1", {"fqn"}, ""}, {"div", {"a", "b"}, "id1"}, {"span", {"c"}, ""}});
  EXPECT_EQ(PruneCss(sheet, tokens),
            ".used{color:red}\n#id1{color:red}\nh1.fqn{color:red}\n.a.b{color:red}\n"
            "body{color:red}\ndiv .used{color:red}\n");
}

// A selector made of combinators alone is not read: nothing is left to name an element by.
TEST(StylesheetsTest, SelectorsOfCombinatorsAloneAreDropped) {
  const TDocTokens tokens = Tokens({{"p", {"a"}, ""}});
  for (const char* css :
       {"> {color:red} p{margin:0}", "+ ~ >{color:red} p{margin:0}", " > , p{margin:0}", ">{}"}) {
    SCOPED_TRACE(css);
    const TCssSheet sheet = ParseCss(css);
    for (const TCssItem& item : sheet.items)
      for (const TCssRule& rule : item.rules)
        for (const TCssSelector& selector : rule.selectors)
          EXPECT_FALSE(selector.compounds.empty());
    // No output is compared here; the calls need only return for sheets whose selectors were
    // partly or wholly dropped.
    EXPECT_NO_FATAL_FAILURE(IndexedCss(sheet, tokens));
    EXPECT_NO_FATAL_FAILURE(PruneCss(sheet, tokens));
  }
}

// "s,@" names nothing by its second selector; printed without the first it would read as an
// at-rule and the rules after it would move.
TEST(StylesheetsTest, SelectorsBeginningWithAtAreDropped) {
  const TCssSheet sheet =
      ParseCss("s,@{color:red} p{margin:0}", [](std::string_view) { return true; });
  // The first rule survives with its one readable selector, and p keeps its place as the second
  // item.
  ASSERT_EQ(sheet.items.size(), 2u);
  ASSERT_EQ(sheet.items[0].rules.size(), 1u);
  EXPECT_EQ(sheet.items[0].rules[0].selectors.size(), 1u);
  EXPECT_EQ(CssText(sheet), "s{color:red}\np{margin:0}\n");
}

// An element name adds one to a selector's weight. Counted as ids, classes, elements, p.b weighs
// 0,1,1 and .a weighs 0,1,0, so p.b wins on an element with both classes. Written as p.a the later
// rule would tie at 0,1,1 and win by its place, which would change the colour. A class found on
// several elements gets one selector for each, as .kw does for span and a.
TEST(StylesheetsTest, ClassSelectorsGetTheirElementNamesWhereNothingTurns) {
  TDocTokens tokens = Tokens({{"span", {"kw"}, ""}, {"a", {"kw"}, ""}, {"p", {"a", "b"}, ""}});
  // .kw only fits spans and links; nothing else sets its colour.
  EXPECT_EQ(IndexedCss(ParseCss("pre .kw{color:red}"), tokens),
            "pre span.kw,pre a.kw{color:red}\n");
  // Weighing one more, .a would win over the earlier p.b on <p class="a b">: it stays.
  EXPECT_EQ(IndexedCss(ParseCss("p.b{color:blue} .a{color:red}"), tokens),
            "p.b{color:blue}\n.a{color:red}\n");
  // Set after p.b, .a loses either way; and with another property there is nothing to turn.
  EXPECT_EQ(IndexedCss(ParseCss(".a{color:red} p.b{color:blue}"), tokens),
            "p.a{color:red}\np.b{color:blue}\n");
  EXPECT_EQ(IndexedCss(ParseCss("p.b{color:blue} .a{margin:0}"), tokens),
            "p.b{color:blue}\np.a{margin:0}\n");
  // Both single classes weigh one more together and keep their order.
  EXPECT_EQ(IndexedCss(ParseCss(".b{color:blue} .a{color:red}"), tokens),
            "p.b{color:blue}\np.a{color:red}\n");
}

class SheetFileTest : public ::testing::Test {
 protected:
  void SetUp() override {
    char tmpl[] = "/tmp/tevra_css_XXXXXX";
    ASSERT_NE(mkdtemp(tmpl), nullptr);
    dir_ = tmpl;
    // An ofstream creates no folders, so sub must exist before a sheet is written into it.
    mkdir((dir_ + "/sub").c_str(), 0700);
  }
  void TearDown() override { std::system(("rm -rf '" + dir_ + "'").c_str()); }
  void Write(const std::string& name, const std::string& text) {
    std::ofstream(dir_ + "/" + name, std::ios::binary | std::ios::trunc) << text;
  }
  std::string dir_;
};

// Imported rules come before the importer's own, which gives .b, .a, .m. The 'b.css' named in
// sub/a.css is found as sub/b.css. main.css imports itself and is imported again from sub/a.css;
// neither adds its rules a second time or loops, and the missing none.css adds nothing.
TEST_F(SheetFileTest, ImportsResolveAgainstTheImportingSheet) {
  Write("main.css",
        "@import 'sub/a.css'; @import url(main.css); @import 'none.css'; .m{color:red}");
  Write("sub/a.css", "@import '../main.css'; @import 'b.css'; .a{color:red}");
  Write("sub/b.css", ".b{color:red}");
  TSheetCache cache;
  TDocTokens tokens = Tokens({{"p", {"a", "b", "m"}, ""}});
  EXPECT_EQ(SheetFileText(dir_ + "/main.css", tokens, cache),
            ".b{color:red}\n.a{color:red}\n.m{color:red}\n");
  EXPECT_EQ(SheetFileText(dir_ + "/missing.css", tokens, cache), "");
}

TEST_F(SheetFileTest, CacheFollowsChangesAndKeepsItsSize) {
  Write("a.css", "p{color:red}");
  // Room for two sheets, so that the third file read below must push one out.
  TSheetCache cache(2);
  auto first = cache.Get(dir_ + "/a.css");
  EXPECT_EQ(cache.Get(dir_ + "/a.css"), first) << "parsed once";
  // The new text also differs in length, so the change shows in the file's size even if both
  // writes get the same modification time.
  Write("a.css", "p{color:blue;margin:0}");
  auto changed = cache.Get(dir_ + "/a.css");
  EXPECT_NE(changed, first);
  EXPECT_EQ(CssText(*changed), "p{color:blue;margin:0}\n");
  Write("b.css", "b{color:red}");
  Write("c.css", "i{color:red}");
  cache.Get(dir_ + "/b.css");
  cache.Get(dir_ + "/c.css");
  EXPECT_EQ(cache.Size(), 2u);
  EXPECT_EQ(cache.Get(dir_ + "/sub"), nullptr) << "a directory is no sheet";
}

}  // namespace
}  // namespace tevra
