/*
 * Checks how a document is scanned for tags and prepared for display. TTagScanner delivers tags
 * one after another, and PrepareHtml collects the title, base target and links with targets, while
 * it rewrites the text where needed. Such links get a numbered private address, elements with ids
 * get a marked title, and style sheets pass through the caller's hooks into one <style>. The
 * `rewritten` flag tells whether the text was changed.
 */
#include "browser/html_prep.h"

#include <string>
#include <string_view>

#include <gtest/gtest.h>

#include "browser/html_scan.h"

namespace tevra {
namespace {

TEST(HtmlScanTest, TagsAttributesAndRawText) {
  // The link inside the comment is not reported, so the first tag is the paragraph. Names come out
  // in lower case, and a ">" inside quotes does not end a tag.
  TTagScanner scanner(
      "<!-- <a href=no> --><P Class=\"x y\" id=a>t<BR/><a href='a&amp;b.htm' target=main>"
      "<script>if (a<b) '<i>'</script><img src=x.png alt=\"1>0\">");
  THtmlTag tag;
  ASSERT_TRUE(scanner.Next(tag));
  EXPECT_EQ(tag.name, "p");
  EXPECT_EQ(*tag.Attr("class"), "x y");
  ASSERT_TRUE(scanner.Next(tag));
  EXPECT_EQ(tag.name, "br");
  ASSERT_TRUE(scanner.Next(tag));
  EXPECT_EQ(*tag.Attr("href"), "a&b.htm");
  EXPECT_EQ(*tag.Attr("target"), "main");
  ASSERT_TRUE(scanner.Next(tag));
  EXPECT_EQ(tag.name, "script");
  // The caller has to skip the script's content itself; otherwise "<b" and "<i>" in it could be
  // taken for tags. The scan goes on at the closing tag, which is reported with its slash.
  scanner.SkipRawText("script");
  ASSERT_TRUE(scanner.Next(tag));
  EXPECT_EQ(tag.name, "/script");
  ASSERT_TRUE(scanner.Next(tag));
  EXPECT_EQ(*tag.Attr("alt"), "1>0");
  EXPECT_FALSE(scanner.Next(tag));
}

TEST(HtmlScanTest, Entities) {
  EXPECT_EQ(DecodeEntities("a&amp;b &lt;&gt; &#65;&#x42; &unknown; & x"),
            "a&b <> AB &unknown; & x");
  // 233 is U+00E9, two bytes in UTF-8.
  EXPECT_EQ(DecodeEntities("&#233;"), "\xc3\xa9");
  // The number lies above U+10FFFF, the last code point, so the replacement character U+FFFD
  // stands in for it.
  EXPECT_EQ(DecodeEntities("&#99999999;"), "\xef\xbf\xbd");
}

// A document may end anywhere inside a tag: every prefix of one full of odd attributes scans
// to tags that lie within the text, and prepares without an error.
TEST(HtmlScanTest, DocumentsEndingInsideATagStayInRange) {
  const std::string full =
      "<html><head><title =x>T</title><style =a>p{}</style><link = rel=stylesheet href=s.css>"
      "</head><body id=b><p ='q\" a=\"b'><a =\"1\" href=x.htm target=main name=n>x</a>"
      "<img src=\"a.gif\" = / ><frameset =><frame = src=f.htm></frameset></body></html>";
  // Runs from the empty text up to and including the whole one.
  for (size_t cut = 0; cut <= full.size(); ++cut) {
    // The view has no terminator at the cut and the rest of `full` follows in memory, so reading
    // too far need not crash; the checks on begin and end would show it.
    const std::string_view html(full.data(), cut);
    TTagScanner scanner(html);
    THtmlTag tag;
    while (scanner.Next(tag)) {
      ASSERT_LE(tag.end, html.size()) << html;
      ASSERT_LE(tag.begin, tag.end) << html;
    }
    // With hooks set, the style and link elements of the prefix are processed too.
    TSheetHooks hooks;
    hooks.external = [](const std::string&, const TDocTokens&) { return std::string("p{}"); };
    hooks.inline_css = [](const std::string& css, const TDocTokens&) { return css; };
    EXPECT_NO_THROW(PrepareHtml(html, &hooks)) << html;
  }
  EXPECT_NO_THROW(PrepareHtml("<title =x"));
}

TEST(HtmlPrepTest, TitleAndBaseTarget) {
  TPreparedHtml p = PrepareHtml(
      "<head><title>\n  A &amp;  B </title><title>second</title><base target=main></head>"
      "<body><a href=x.htm>x</a>");
  // The entity is decoded, runs of white space become one blank, the ends are trimmed, and the
  // first title wins.
  EXPECT_EQ(p.title, "A & B");
  EXPECT_EQ(p.base_target, "main");
  ASSERT_EQ(p.links.size(), 1u);
  // The link names no target, so it takes the one from <base>.
  EXPECT_EQ(p.links[0].target, "main");
}

TEST(HtmlPrepTest, LinksWithTargetsGetPrivateAddresses) {
  TPreparedHtml p = PrepareHtml(
      "<p><a href=\"a.htm\">plain</a> <a class=c href='b&amp;c.htm#x' target=\"_top\">t</a>");
  ASSERT_TRUE(p.rewritten);
  // The plain link is not listed. The 0 in "tevra-link:0" is the index into `links`, which holds
  // the decoded address and the target.
  ASSERT_EQ(p.links.size(), 1u);
  EXPECT_EQ(p.links[0].href, "b&c.htm#x");
  EXPECT_EQ(p.links[0].target, "_top");
  EXPECT_NE(p.html.find("<a href=\"a.htm\">plain</a>"), std::string::npos);
  EXPECT_NE(p.html.find("<a href=\"tevra-link:0\" class=\"c\">t</a>"), std::string::npos);
}

TEST(HtmlPrepTest, ElementsWithIdsGetTitlesOfTheirOwn) {
  const std::string mark(kAnchorTitleMark);
  TPreparedHtml p = PrepareHtml(
      "<h2 id=a>x</h2><a name=\"b\"/><p id=c title=t>y</p><a href=q target=f id=d>z</a>");
  ASSERT_TRUE(p.rewritten);
  // Here the title is inserted into the tag as it stands, id without quotes; the link with a
  // target below is written anew, with quotes around every value.
  EXPECT_NE(p.html.find("<h2 id=a title=\"" + mark + "a\">"), std::string::npos) << p.html;
  EXPECT_NE(p.html.find("<a name=\"b\" title=\"" + mark + "b\"/>"), std::string::npos) << p.html;
  EXPECT_NE(p.html.find("<p id=c title=t>"), std::string::npos) << "an own title stays";
  EXPECT_NE(p.html.find("<a href=\"tevra-link:0\" id=\"d\" title=\"" + mark + "d\">"),
            std::string::npos)
      << p.html;
}

// No hooks are passed, so the style sheet link is left alone, and a link without a target needs no
// private address.
TEST(HtmlPrepTest, DocumentsWithoutTargetsOrSheetsStayAsTheyAre) {
  TPreparedHtml p = PrepareHtml("<p>x <a href=y>y</a><link rel=stylesheet href=s.css>");
  EXPECT_FALSE(p.rewritten);
}

TEST(HtmlPrepTest, WhichLinksApplyTheirSheet) {
  // Named strings, because the table stores their addresses; a null pointer there means the
  // attribute is absent. A list of media counts when it names the screen, so "screen, print"
  // applies and "print" does not.
  const std::string css = "text/css", print = "print", screen = "screen, print";
  struct {
    const char* rel;
    const std::string* type;
    const std::string* media;
    bool disabled, applies;
  } cases[] = {
      {"stylesheet", nullptr, nullptr, false, true},
      {"StyleSheet", &css, &screen, false, true},
      {"alternate stylesheet", nullptr, nullptr, false, false},
      {"stylesheet", nullptr, nullptr, true, false},
      {"stylesheet", nullptr, &print, false, false},
      {"preload", nullptr, nullptr, false, false},
      {"icon", nullptr, nullptr, false, false},
  };
  for (const auto& c : cases)
    EXPECT_EQ(LinkAppliesSheet(c.rel, c.type, c.media, c.disabled), c.applies) << c.rel;
}

TEST(HtmlPrepTest, SheetsGoThroughTheHooksInDocumentOrder) {
  TSheetHooks hooks;
  std::string seen;
  hooks.external = [&](const std::string& href, const TDocTokens& tokens) {
    seen += "ext:" + href + ";";
    // The span stands after the sheet's link, so the tokens must have been gathered from the whole
    // document before the hook runs.
    EXPECT_TRUE(tokens.classes.count("k"));
    EXPECT_TRUE(tokens.ids.count("i"));
    EXPECT_TRUE(tokens.elements.count("span"));
    return ".k{color:red}";
  };
  hooks.inline_css = [&](const std::string& css, const TDocTokens&) {
    seen += "in:" + css + ";";
    // A sheet that contains "</style>" would end the element early and turn the script tag into
    // markup; the expected text below has it as "<\/style>".
    return std::string("p{}</style><script>");
  };
  TPreparedHtml p = PrepareHtml(
      "<link rel=stylesheet href=a.css><style>p{x}</style>"
      "<link rel='alternate stylesheet' href=b.css><link rel=preload href=f.woff>"
      "<body><span class=k id=i>t</span>",
      &hooks);
  // The alternate sheet and the preload never reach a hook.
  EXPECT_EQ(seen, "ext:a.css;in:p{x};");
  EXPECT_EQ(p.html.find("b.css"), std::string::npos) << "an alternate sheet is dropped";
  // One <style> in place of the first sheet holds them all.
  EXPECT_EQ(p.html.find("<style>.k{color:red}\np{}<\\/style><script>\n</style>"), 0u) << p.html;
  // The search starts at 1 to pass over the <style> found at 0.
  EXPECT_EQ(p.html.find("<style>", 1), std::string::npos);
}

}  // namespace
TEST(NormalizeNewlinesTest, CrLfAndLoneCrBecomeLf) {
  EXPECT_EQ(NormalizeNewlines("<H1>a</H1>\r\n<B>b</B>\r\n"), "<H1>a</H1>\n<B>b</B>\n");
  // A CR directly before an LF forms one line end with it, while a CR on its own is another:
  // "\r\r\n" gives two.
  EXPECT_EQ(NormalizeNewlines("a\rb\r\r\nc"), "a\nb\n\nc");
  EXPECT_EQ(NormalizeNewlines(""), "");
}

}  // namespace tevra
