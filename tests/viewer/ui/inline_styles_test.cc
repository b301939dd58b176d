// Simple rules of a large sheet resolved ahead of Qt give the document Qt makes of the sheet
// itself: the same block, character, frame and table cell formats, fragment by fragment.
#include "browser/inline_styles.h"

#include <gtest/gtest.h>

#include <QDebug>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextFrame>
#include <QTextTable>
#include <cstdint>
#include <random>

#include "viewer/ui/page_loader.h"

namespace tevra {
namespace {

// Writes the properties of a format as one line of hexadecimal key and value pairs. properties()
// hands back a map sorted by key, so two formats with equal properties give equal text whatever
// order they were set in.
QString Properties(const QTextFormat& format) {
  QString out;
  const auto properties = format.properties();
  for (auto it = properties.begin(); it != properties.end(); ++it) {
    QString value;
    // The temporary QDebug writes into `value` and is gone at the end of this statement, so the
    // text is complete before the next line uses it.
    QDebug(&value).nospace() << it.value();
    out += QString::number(it.key(), 16) + '=' + value + ' ';
  }
  return out;
}

// Every format of the document Qt makes of `html`, one line per block, fragment and cell.
std::string Formats(const QString& html) {
  QTextDocument doc;
  doc.setHtml(html);
  QStringList out{"root " + Properties(doc.rootFrame()->frameFormat())};
  for (QTextBlock block = doc.begin(); block.isValid(); block = block.next()) {
    QTextCursor at(block);
    // A block outside a table has no current table and gets no cell line. A cell with several
    // blocks repeats its cell line before each of them, which does no harm as both dumps are made
    // the same way.
    if (QTextTable* table = at.currentTable()) {
      QTextTableCell cell = table->cellAt(at);
      out << QString("cell %1,%2 ").arg(cell.row()).arg(cell.column()) + Properties(cell.format()) +
                 "| table " + Properties(table->format());
    }
    out << "block " + Properties(block.blockFormat());
    // Neighbours with equal properties are one run: formats that set the same properties in
    // another order compare unequal and split a fragment without showing differently.
    QString text, format;
    for (auto it = block.begin(); !it.atEnd(); ++it) {
      const QString properties = Properties(it.fragment().charFormat());
      // `text` is empty at the first fragment, so nothing is written before a run has begun.
      // Fragments "ab" and "c" with equal properties come out as one run [abc]; a change of
      // properties writes the run so far and starts the next.
      if (!text.isEmpty() && properties != format) {
        out << "  [" + text + "] " + format;
        text.clear();
      }
      text += it.fragment().text();
      format = properties;
    }
    // The loop writes a run when the next one starts, so the last run of the block is still held
    // here. An empty block has none.
    if (!text.isEmpty()) out << "  [" + text + "] " + format;
  }
  return out.join('\n').toStdString();
}

// The first line where two dumps differ, for the failure message.
std::string FirstDifference(const std::string& a, const std::string& b) {
  // Stops at the first unequal byte or at the end of the shorter dump.
  size_t at = 0;
  while (at < a.size() && at < b.size() && a[at] == b[at]) ++at;
  const size_t line = a.rfind('\n', at) == std::string::npos ? 0 : a.rfind('\n', at) + 1;
  // On the last line find gives npos, and npos - line is still at least the length that is left,
  // so substr takes the rest.
  return "ours: " + a.substr(line, a.find('\n', line) - line) +
         "\nqt:   " + b.substr(line, b.find('\n', line) - line);
}

struct TPrepared {
  QString html;
  bool inlined = false;
};

// Runs the preparation with inlining forced on or held off. The other steps of the preparation run
// in both modes, so two results for the same page differ by the inlining alone.
TPrepared Prepare(const std::string& html, bool inline_rules) {
  // The threshold is shared state that outlives this call: 0 lets a sheet of any size count as
  // large, SIZE_MAX keeps real sheets below it.
  SetStyleInliningThreshold(inline_rules ? 0 : SIZE_MAX);
  TPrepared out;
  out.html = PrepareDocumentUtf8(html, "/").html;
  // Later tests call PrepareDocumentUtf8 directly and need a threshold between 1 and 301 rules, so
  // the extreme value must not stay set.
  SetStyleInliningThreshold(256);
  out.inlined = out.html.contains(" style=\"");
  return out;
}

// `count` rules for the element kFillElement alone, so a sheet is a large one.
std::string Filler(int count) {
  std::string out;
  // The rules all set the same property with equal selectors, so the last one decides: of 300
  // rules that is i = 299, and 299 % 7 gives 5px.
  for (int i = 0; i < count; ++i) out += ".fill{margin-top:" + std::to_string(i % 7) + "px}\n";
  return out;
}
constexpr const char* kFillElement = "<i class=fill>.</i>";

// Compares the formats with inlining off, which are the expected ones, to those with inlining on.
// The return value tells whether the prepared page has style attributes, not whether the formats
// matched; a mismatch is reported here as a test failure.
bool ExpectSameFormats(const std::string& html, const std::string& label) {
  const TPrepared qt = Prepare(html, false);
  const TPrepared ours = Prepare(html, true);
  const std::string expected = Formats(qt.html);
  const std::string actual = Formats(ours.html);
  // Compared as a plain bool so that a failure prints the first differing line and the tail of the
  // page instead of two whole dumps.
  EXPECT_TRUE(actual == expected) << label << "\n"
                                  << FirstDifference(actual, expected) << "\n"
                                  << ours.html.right(1500).toStdString();
  return ours.inlined;
}

struct TCase {
  const char* name;
  const char* css;
  const char* body;
  bool inlined = true;  // whether some rule can be put into the elements
};

// No expected colours or sizes are written down, as Qt's own result is the reference. The flag is
// false where no rule of the case can move into an element: in the em case, `div p` depends on an
// ancestor and stays with Qt, and the 2em of `.a` hangs on the font size that rule sets.
const TCase kCases[] = {
    {"class outweighs element", "p{color:#aa0000} .a{color:#0000aa} p{font-weight:bold}",
     "<p class=a>a</p><p>p</p>"},
    {"the later rule wins", ".a{color:#aa0000} .b{color:#0000aa;font-size:20px}",
     "<p class=\"a b\">ab</p><p class=\"b a\">ba</p><p class=a>a</p>"},
    {"id beats class, ids and classes match case", "#x{color:#00aa00} .a{color:#aa0000}",
     "<p id=x class=a>both</p><p id=X class=A>case</p><p class=a id=y>class</p>"},
    {"the element's own style wins", ".a{color:#aa0000;font-size:10px} .b{text-align:right}",
     "<p class=a style=\"color:#0000aa\">own</p><p style='font-size:30px' class=a>size</p>"
     "<p class=b align=center>attr</p>"},
    {"several classes", ".a.b{color:#aa0000} .b{font-style:italic} span.a{color:#00aa00}",
     "<p class=\"a b\">ab</p><p class=\"a\tb\">tab</p><p class=a>a</p>"
     "<p><span class=\"b a\">span</span></p>"},
    {"a property of a descendant rule stays with Qt",
     "div p{color:#aa0000} .a{color:#0000aa;margin-left:5px} div .b{font-weight:bold} "
     ".b{font-weight:normal;color:#00aa00}",
     "<div><p class=a>a</p><p class=b>b</p></div><p class=a>out</p><p class=b>b out</p>"},
    {"a kept rule that weighs more or less",
     "div p{color:#aa0000;margin-left:3px} .a{color:#0000aa} .b{margin-left:5px} "
     "div#d p{color:#00aa00} p#e{margin-left:7px}",
     "<div id=d><p class=a>a</p><p class=b id=e>b</p></div><p class=a>out</p>"},
    {"em lengths follow the font of a kept rule", "div p{font-size:20px} .a{margin-left:2em}",
     "<div><p class=a>in</p></div><p class=a>out</p>", false},
    {"underline kinds of different rules",
     "div p{text-decoration:underline} .a{text-underline-style:wave}",
     "<div><p class=a>in</p></div><p class=a>out</p>", false},
    {"cells keep borders of a kept rule",
     "table td{border:1px solid #aa0000} .c{color:#0000aa} th.c{padding:4px}",
     "<table><tr><td class=c>cell</td><th class=c>head</th></tr></table>"},
    {"body colour attributes", "a{color:#aa0000} .l{color:#0000aa;font-weight:bold}",
     "<a class=l href=x.htm>link</a> <a href=y.htm>plain</a>", false},
    {"media rules stay", "@media screen{.a{color:#aa0000}} .a{color:#0000aa} .b{color:#00aa00}",
     "<p class=a>a</p><p class=b>b</p>"},
    {"block and list properties",
     ".w{white-space:pre} .l{list-style-type:square} .h{background-color:#eeeeee} "
     ".i{text-indent:20px;-qt-block-indent:2} .lh{line-height:1.5;-qt-line-height-type:fixed}",
     "<pre class=w>  a\n b</pre><ul class=l><li class=h>x</li></ul><hr class=h>"
     "<p class=i>i</p><p class=lh>lh</p>"},
    {"odd markup", ".a{color:#aa0000} .b{color:#0000aa}",
     "<p class=a/>self</p>< p class=b>blank</p><p class=\"\" class=b>empty</p><p class>one</p>"
     "<!-- <p class=a> -->c<p CLASS=b>upper</p>"},
};

TEST(InlineStylesTest, ResolvedRulesGiveQtsOwnFormats) {
  for (const TCase& c : kCases) {
    // Each case runs alone and again behind 300 other rules, which moves its own rules to late
    // places in the sheet.
    for (int filler : {0, 300}) {
      // The case is recognised by its name, so renaming it in the table without changing this
      // string drops the body colours it is about.
      const std::string body_open = std::string(c.name) == std::string("body colour attributes")
                                        ? "<body text=\"#123456\" link=\"#654321\">"
                                        : "<body>";
      const std::string html = "<html><head><style>" + Filler(filler) + c.css + "</style></head>" +
                               body_open + c.body + kFillElement + "</body></html>";
      const std::string label = std::string(c.name) + " with " + std::to_string(filler) + " rules";
      // With filler present, kFillElement takes the filler's margin as a style attribute, so the
      // page counts as inlined even for cases whose flag is false.
      EXPECT_EQ(ExpectSameFormats(html, label), c.inlined || filler > 0) << label;
    }
  }
}

// Past 255 rules a rule's place spills into its weight: a late element rule beats an early
// class rule, and rules of different weights can weigh the same.
TEST(InlineStylesTest, PlacesSpillIntoWeightsAsQtWeighsThem) {
  // These are the first two rules; after the filler, `p` is the 303rd and `.t` the 304th. The
  // paragraph of class x is matched by rules 1 and 303, the div by rule 1 alone, and the paragraph
  // of class t by rules 2, 303 and 304.
  std::string css = ".x{color:#aa0000} p.t{color:#aa00aa}\n";
  css += Filler(300);
  css += "p{color:#00aa00} .t{color:#0000aa}\n";
  const std::string html = "<style>" + css +
                           "</style><p class=x>x</p><div class=x>div</div><p class=t>tie</p>" +
                           kFillElement;
  EXPECT_TRUE(ExpectSameFormats(html, "spill"));
  // Qt alone, without the preparation, agrees too.
  EXPECT_EQ(Formats(Prepare(html, true).html), Formats(QString::fromStdString(html)));
}

TEST(InlineStylesTest, SmallSheetsAndDoubtfulDocumentsStayAsTheyAre) {
  const std::string small = "<style>.a{color:#aa0000}</style><p class=a>a</p>";
  EXPECT_FALSE(PrepareDocumentUtf8(small, "/").html.contains(" style=\""));
  // The sheet has 301 rules and the page has an element that the filler matches. A missing style
  // attribute below therefore means that the whole document was left alone, not that no rule
  // applied.
  const std::string large = "<style>" + Filler(300) + ".a{color:#aa0000}</style>" + kFillElement;
  EXPECT_TRUE(PrepareDocumentUtf8(large + "<p class=a>a</p>", "/").html.contains(" style=\""));
  // Each body holds one thing that makes the preparation leave the page as it is: an entity in a
  // class, a fragment mark, a linked sheet, or an entity beside a non-ASCII attribute name.
  for (const char* body :
       {"<p class=\"a&amp;\">entity</p>", "<p class=a>a</p><!--StartFragment-->",
        "<link type=\"text/css\" href=\"x.css\"><p class=a>a</p>", "<p title=\"&\" İD=x>x</p>"}) {
    EXPECT_FALSE(PrepareDocumentUtf8(large + body, "/").html.contains(" style=\"")) << body;
  }
}

// Random pages and sheets of every kind of rule, both ways.
TEST(InlineStylesTest, RandomPagesLookTheSame) {
  // The fixed seed makes a build produce the same pages on each run, so the page number in a
  // failure label can be found again.
  std::mt19937 random(20261221);
  // Gives 0 to n - 1; n must be above zero.
  auto pick = [&](int n) { return static_cast<int>(random() % static_cast<unsigned>(n)); };
  // The table has 26 entries, and both draws from it use pick(26). A new entry is not drawn until
  // those numbers are raised too.
  const char* decls[] = {"color:#aa0000",
                         "color:#0000aa",
                         "background-color:#eeeeee",
                         "font-size:18px",
                         "font-size:12pt",
                         "font-weight:bold",
                         "font-style:italic",
                         "margin-left:7px",
                         "margin-left:2em",
                         "padding:3px",
                         "text-decoration:underline",
                         "text-underline-style:wave",
                         "border:1px solid #aa0000",
                         "text-align:center",
                         "line-height:1.5",
                         "-qt-line-height-type:fixed",
                         "text-transform:uppercase",
                         "font-variant:small-caps",
                         "white-space:pre-wrap",
                         "list-style-type:square",
                         "vertical-align:super",
                         "font-family:\"DejaVu Serif\"",
                         "text-indent:9px",
                         "letter-spacing:2px",
                         "font:bold 14px serif",
                         "background:#ddffdd"};
  const char* names[] = {"p", "span", "div", "b", "td", "li", "a", "h2", "em"};
  // Sheets and bodies draw from the same eight classes and five ids, so rules often hit elements
  // and compete with each other.
  auto cls = [&] { return "c" + std::to_string(pick(8)); };
  auto selector = [&]() -> std::string {
    switch (pick(12)) {
      case 0:
        return names[pick(9)];
      case 1:
        return std::string(names[pick(9)]) + "." + cls();
      case 2:
        return "#i" + std::to_string(pick(5));
      case 3:
        return "div " + std::string(names[pick(9)]);
      case 4:
        return "div ." + cls();
      case 5:
        return "." + cls() + " span";
      case 6:
        return "." + cls() + "." + cls();
      case 7:
        return "*";
      case 8:
        return "p > ." + cls();
      case 9:
        return "[id=i" + std::to_string(pick(5)) + "]";
      // Values 10 and 11 land here, so a plain class is drawn twice as often as each other kind.
      default:
        return "." + cls();
    }
  };
  int inlined = 0;
  for (int page = 0; page < 24; ++page) {
    const int rule_count = page % 2 ? 300 : 30;
    std::string css;
    for (int r = 0; r < rule_count; ++r) {
      // On odd pages two rules in three are filler, leaving 100 random ones among 300. Even pages
      // have 30 rules, all random.
      if (page % 2 && r % 3) {
        css += ".fill{margin-top:" + std::to_string(r % 5) + "px}\n";
        continue;
      }
      std::string sel = selector();
      if (pick(6) == 0) sel += "," + selector();
      std::string block;
      // Draws one to three declarations. The same property can come up twice, which also tests
      // their order within a block.
      for (int d = pick(3) + 1; d > 0; --d) block += std::string(decls[pick(26)]) + ";";
      css += sel + "{" + block + "}\n";
      if (pick(40) == 0) css += "@media screen{." + cls() + "{" + block + "}}\n";
    }
    std::string body;
    for (int e = 0; e < 30; ++e) {
      std::string attrs;
      // Two elements in three get a class, and half of those a second one, which may repeat the
      // first.
      if (pick(3)) attrs += " class=\"" + cls() + (pick(2) ? " " + cls() : "") + "\"";
      if (pick(6) == 0) attrs += " id=i" + std::to_string(pick(5));
      if (pick(8) == 0) attrs += " style=\"" + std::string(decls[pick(26)]) + "\"";
      switch (pick(5)) {
        case 0:
          body += "<table><tr><td" + attrs + ">cell " + std::to_string(e) +
                  "</td><td>x</td></tr></table>";
          break;
        case 1:
          body += "<ul><li" + attrs + ">item <span class=" + cls() + ">" + std::to_string(e) +
                  "</span></li></ul>";
          break;
        case 2:
          // The div and the nested b share the same attributes, so an inherited value meets the
          // element's own, and an id can occur twice.
          body += "<div" + attrs + "><p class=" + cls() + ">in div <b" + attrs + ">" +
                  std::to_string(e) + "</b></p></div>";
          break;
        default:
          body += "<p" + attrs + ">para <a href=x" + std::to_string(e) + ".htm class=" + cls() +
                  ">link</a> <em>" + std::to_string(e) + "</em></p>";
      }
    }
    const std::string html = "<html><head><style>" + css + "</style></head><body>" + body +
                             kFillElement + "</body></html>";
    if (ExpectSameFormats(html, "page " + std::to_string(page))) ++inlined;
  }
  // At least 19 of the 24 pages must carry a style attribute after preparation.
  EXPECT_GT(inlined, 18);
}

}  // namespace
}  // namespace tevra
