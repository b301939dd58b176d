#include "browser/html_slices.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace tevra {
namespace {

using ::testing::ElementsAre;

std::vector<THtmlSlice> Slices(const std::string& html, size_t target) {
  THtmlSlicer slicer(html);
  std::vector<THtmlSlice> slices;
  THtmlSlice slice;
  while (slicer.Next(target, slice)) slices.push_back(slice);
  return slices;
}

// Each slice's text with what it reopens in front, joined by "|".
std::string Cuts(const std::string& html, size_t target) {
  std::string out;
  size_t at = 0;
  for (const THtmlSlice& s : Slices(html, target)) {
    EXPECT_EQ(s.begin, at) << "slices follow each other";
    at = s.end;
    if (!out.empty()) out += "|";
    out += s.reopen + html.substr(s.begin, s.end - s.begin);
  }
  EXPECT_EQ(at, html.size()) << "the slices cover the text";
  return out;
}

TEST(HtmlSlicesTest, CutsBeforeBlocksWhereNothingWholeIsOpen) {
  struct Case {
    const char* html;
    const char* cuts;
  } cases[] = {
      // Results-page lines: cut before each block once the slice is long enough (or just inside a
      // paragraph begun), but not
      // where a line break and end tags are all that stand before it (the renderer would drop
      // the break at the end of a slice).
      {"<TITLE>t</TITLE><BODY>\r\n<B><A HREF=\"a\">A<BR></A></B>\r\n<BLOCKQUOTE>s\r\n</BLOCKQUOTE>"
       "<P>\r\n<B>b</B>",
       "<TITLE>t</TITLE><BODY>\r\n<B><A HREF=\"a\">A<BR></A></B>\r\n<BLOCKQUOTE>s\r\n</BLOCKQUOTE>"
       "|<P>\r\n|<B>b</B>"},
      {"a<br></i>\n<p>b<br>c<p>d", "a<br></i>\n<p>b<br>c|<p>d"},
      // Tables, lists and preformatted text stay whole; a slice may end after them.
      {"<table><tr><td>1<p>x<td>2</table><p>after", "<table><tr><td>1<p>x<td>2</table>|<p>after"},
      {"<ul><li>one<p>two</ul><pre>a\n<p>b</pre><div>c",
       "<ul><li>one<p>two</ul>|<pre>a\n<p>b</pre>|<div>c"},
      // Open inline and block elements begin the next slice again.
      {"<font color=red><b>bold<p>still bold</b><p>red",
       "<font color=red><b>bold|<font color=red><b><p>still bold</b>|<font color=red><p>red"},
      {"<div class=\"m\">one<p>two</div><p>three",
       "<div class=\"m\">one|<div class=\"m\"><p>two</div>|<p>three"},
      // Comments, scripts and styles hide what looks like tags.
      {"<!-- <p> --><script>if(a<b)'<p>'</script><style>p{}</style>x<p>y",
       "<!-- <p> --><script>if(a<b)'<p>'</script><style>p{}</style>x|<p>y"},
      // No place to cut: one slice.
      {"plain text without tags", "plain text without tags"},
      {"<table><p>a<p>b", "<table><p>a<p>b"},
      {"<plaintext><p>a<p>b", "<plaintext><p>a<p>b"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.html);
    EXPECT_EQ(Cuts(c.html, 1), c.cuts);
  }
}

TEST(HtmlSlicesTest, SlicesAreAtLeastTheTargetLong) {
  std::string html = "<body>";
  for (int i = 0; i < 100; ++i) html += "<p>paragraph " + std::to_string(i);
  const auto slices = Slices(html, 200);
  ASSERT_GT(slices.size(), 3u);
  for (size_t k = 0; k + 1 < slices.size(); ++k) {
    EXPECT_GE(slices[k].end - slices[k].begin, 200u);
    EXPECT_LT(slices[k].end - slices[k].begin, 240u);
    EXPECT_EQ(html.compare(slices[k].end, 3, "<p>"), 0);
  }
  // A results page, whose entries end in line breaks, is cut as often.
  std::string page = "<TITLE>t</TITLE><BODY>\r\n";
  for (int i = 0; i < 100; ++i) {
    page += "<B><A HREF=\"/p.htm\">Title<BR></A></B>\r\n<BLOCKQUOTE>summary\r\n";
    page += "<BR><I><A HREF=\"/p.htm\">/p.htm</A></I><BR>\r\n</BLOCKQUOTE><P>\r\n";
  }
  EXPECT_GE(Slices(page, 500).size(), 20u);
  EXPECT_THAT(Slices("", 10), ElementsAre());
  EXPECT_EQ(Slices(html, html.size()).size(), 1u);
}

}  // namespace
}  // namespace tevra
