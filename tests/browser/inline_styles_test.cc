#include "browser/inline_styles.h"

#include <gtest/gtest.h>

#include <string>

namespace tevra {
namespace {

struct TDoc {
  std::string html;
  size_t css_begin, css_end;
};

TDoc Doc(const std::string& css, const std::string& body) {
  const std::string head = "<html><head><style>";
  return {head + css + "</style></head><body>" + body + "</body></html>", head.size(),
          head.size() + css.size()};
}

std::string Filler(int count) {
  std::string out;
  for (int i = 0; i < count; ++i) out += "i.f" + std::to_string(i) + "{margin-top:1px}\n";
  return out;
}

TEST(InlineSimpleRulesTest, RulesKeepTheirPlacesAndElementsGetTheirDeclarationsByWeight) {
  TDoc doc =
      Doc(".b{color:#0000aa}\n.a{color:#aa0000;font-weight:bold}\ndiv #x{color:#00aa00}\n"
          ".c{background-color:#eeeeee;font-size:9px}\n" +
              Filler(300),
          "<p class=\"b a\" id=x>x</p><span class=\"a c\">y</span><P CLASS=b/>");
  TInlineStats stats;
  ASSERT_TRUE(InlineSimpleRules(doc.html, doc.css_begin, doc.css_end, {}, 256, &stats));
  EXPECT_EQ(stats.rules, 304u);
  const std::string sheet = doc.html.substr(doc.css_begin, stats.css_end - doc.css_begin);
  // Every rule keeps its place. "div #x" could colour the p, and outweighs ".a" and ".b": their
  // colours stay with the renderer, on the span too; so do inherited properties.
  const std::string kept =
      ".b{color:#0000aa}\n.a{color:#aa0000;font-weight:bold}\ndiv #x{color:#00aa00}\n"
      ".c{font-size:9px}\ntevra-unmatched{}\n";
  EXPECT_EQ(sheet.substr(0, kept.size()), kept);
  size_t lines = 0;
  for (char c : sheet) lines += c == '\n';
  EXPECT_EQ(lines, 304u);
  EXPECT_NE(doc.html.find("<span style=\"background-color:#eeeeee\" class=\"a c\">"),
            std::string::npos);
  EXPECT_NE(doc.html.find("<p class=\"b a\" id=x>"), std::string::npos);
  EXPECT_NE(doc.html.find("<P CLASS=b/>"), std::string::npos);
}

// A colour or a margin set in order by a kept rule that weighs less than a class rule does not
// hold the class rule back.
TEST(InlineSimpleRulesTest, KeptRulesThatWeighLessLeaveTheirGroupToRulesMatchedHere) {
  TDoc doc =
      Doc("div p{color:#00aa00;background-color:#eeeeee}\n.a{color:#aa0000}\n"
          ".b{background-color:#dddddd}\n" +
              Filler(300),
          "<p class=\"a b\">x</p>");
  ASSERT_TRUE(InlineSimpleRules(doc.html, doc.css_begin, doc.css_end, {}));
  EXPECT_NE(doc.html.find("<p style=\"color:#aa0000\" class=\"a b\">"), std::string::npos);
  EXPECT_NE(doc.html.find("\n.b{background-color:#dddddd}\n"), std::string::npos);
}

TEST(InlineSimpleRulesTest, OrderOfWeightsAndElementsThatCannotTakeAnAttribute) {
  TDoc doc = Doc(".b{color:#0000aa}\n.a{color:#aa0000}\np{margin-left:2px}\n" + Filler(300),
                 "<p class=\"b a\">x</p><p class=a/>y<p=z>w");
  ASSERT_TRUE(InlineSimpleRules(doc.html, doc.css_begin, doc.css_end, {}));
  // ".b" weighs less than ".a" (its place comes first); "p" has no room on "<p=z>", so it stays.
  EXPECT_NE(doc.html.find("<p style=\"color:#0000aa;color:#aa0000\" class=\"b a\">"),
            std::string::npos);
  EXPECT_NE(doc.html.find("<p style=\"color:#aa0000\" class=a/>"), std::string::npos);
  EXPECT_NE(doc.html.find("\np{margin-left:2px}\n"), std::string::npos);
  EXPECT_NE(doc.html.find("<p=z>"), std::string::npos);
}

TEST(InlineSimpleRulesTest, SheetsAndDocumentsItCannotReadAsTheRendererDoesStayAsTheyAre) {
  const std::string css = ".a{color:#aa0000}\n" + Filler(300);
  for (const std::string& body :
       {std::string("<p class=\"a&amp;b\">x</p>"), std::string("<style>.a{color:red}</style>"),
        std::string("<link type=\"text/css\" href=\"x.css\">"),
        std::string("<p class=a>x</p><!-- -> --><!-x>")}) {
    TDoc doc = Doc(css, body);
    const std::string before = doc.html;
    EXPECT_FALSE(InlineSimpleRules(doc.html, doc.css_begin, doc.css_end, {})) << body;
    EXPECT_EQ(doc.html, before);
  }
  // A sheet the preparation made of the body's own attributes is known.
  TDoc own = Doc(css, "<style>a { color: #123456 } </style><p class=a>x</p>");
  EXPECT_TRUE(InlineSimpleRules(own.html, own.css_begin, own.css_end, {"a { color: #123456 } "}));
  TDoc small = Doc(".a{color:#aa0000}", "<p class=a>x</p>");
  EXPECT_FALSE(InlineSimpleRules(small.html, small.css_begin, small.css_end, {}));
}

// Thousands of rules for one element name, on thousands of kinds of that element: left to the
// renderer at once, without building every match.
TEST(InlineSimpleRulesTest, RulesThatEachMatchEveryElementAreLeftAlone) {
  std::string css, body;
  for (int i = 0; i < 1100; ++i) {
    css += "p{color:#" + std::to_string(100000 + i) + "}\n";
    body += "<p class=c" + std::to_string(i) + ">x</p>";
  }
  TDoc doc = Doc(css, body);
  EXPECT_FALSE(InlineSimpleRules(doc.html, doc.css_begin, doc.css_end, {}));
}

}  // namespace
}  // namespace tevra
