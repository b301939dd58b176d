#include "browser/html_slices.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace tevra {
namespace {

using ::testing::ElementsAre;

std::vector<THtmlSlice> Slices(const std::string& html, size_t target,
                               size_t most = std::string::npos) {
  THtmlSlicer slicer(html);
  std::vector<THtmlSlice> slices;
  THtmlSlice slice;
  while (slicer.Next(target, slice, most)) slices.push_back(slice);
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

TEST(HtmlSlicesTest, NoSliceOutgrowsItsMostWhateverTheText) {
  std::string utf8;  // a run of two-byte letters without blanks
  for (int i = 0; i < 100; ++i) utf8 += "\xc3\xa9";
  std::string table = "<table>";
  for (int i = 0; i < 40; ++i) table += "<tr><td>cell " + std::to_string(i);
  table += "</table><p>after";
  std::string lone;  // "<" that opens no tag, again and again
  for (int i = 0; i < 200; ++i) lone += "a < b ";
  struct Case {
    std::string name, html;
    std::string first_ends;  // what the first slice ends with
  } cases[] = {
      {"text without tags", std::string(300, 'x') + " " + std::string(300, 'y'), "x"},
      {"text with blanks", lone, " "},
      {"letters of two bytes", utf8, "\xa9"},
      {"a table larger than the most", table, "<td>"},
      {"plaintext", "<plaintext>" + lone, " "},
      {"a tag across the most", std::string(95, 'x') + "<a href=\"far\">" + std::string(300, 'z'),
       "x"},
  };
  const size_t most = 100;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const auto slices = Slices(c.html, 1, most);
    ASSERT_FALSE(slices.empty());
    size_t at = 0;
    for (size_t k = 0; k < slices.size(); ++k) {
      EXPECT_EQ(slices[k].begin, at);
      at = slices[k].end;
      EXPECT_LE(slices[k].end - slices[k].begin, most);
      // Cut by force in the second half of the room, or just after a tag before it: every two
      // slices go on by half the room at least, so that the text is read about once.
      if (k + 2 < slices.size()) {
        EXPECT_GE(slices[k + 1].end - slices[k].begin, most / 2);
      }
    }
    EXPECT_EQ(at, c.html.size());
    const std::string first = c.html.substr(0, slices[0].end);
    EXPECT_EQ(first.substr(first.size() - c.first_ends.size()), c.first_ends) << first;
  }
  // The table's rows go on in a table of the next slice; the tag across the most begins one.
  const auto rows = Slices(table, 1, most);
  ASSERT_GT(rows.size(), 2u);
  EXPECT_EQ(rows[1].reopen, "<table>");
  const std::string across = std::string(95, 'x') + "<a href=\"far\">" + std::string(300, 'z');
  EXPECT_EQ(across.compare(Slices(across, 1, most)[1].begin, 2, "<a"), 0);
  // Without a most, nothing changes.
  EXPECT_EQ(Slices(table, 1).size(), 2u);
}

}  // namespace
}  // namespace tevra
