// "Use my colours for every page": the view's text, link and background colours win over those a
// page sets through attributes and stylesheets.
#include <gtest/gtest.h>

#include <QTextBlock>
#include <QTextBrowser>
#include <QTextDocument>
#include <QTextFrame>
#include <QTextTable>
#include <memory>

#include "support/view_driver.h"
#include "viewer/ui/frame_viewer.h"
#include "viewer/ui/view_look.h"

namespace tevra {
namespace {

using test::FixturePath;

struct TColours {
  QStringList texts;        // the colour of each fragment's text, "none" where unset
  QStringList backgrounds;  // each background a block, frame, table cell or fragment sets
};

// A brush with no style still returns a colour, black by default, so the style is checked first;
// otherwise unset text would read as "#000000" instead of "none".
QString Name(const QBrush& brush) {
  return brush.style() == Qt::NoBrush ? QStringLiteral("none") : brush.color().name();
}

// Adds to `out` in document order and recurses, since childFrames() gives direct children only and
// a table may sit inside another table's cell. A cell spanning several grid positions is listed
// once for each, so the entries tell which backgrounds are set, not how many cells have one.
void FrameBackgrounds(QTextFrame* frame, QStringList& out) {
  if (frame->frameFormat().background().style() != Qt::NoBrush)
    out << "frame " + Name(frame->frameFormat().background());
  if (auto* table = qobject_cast<QTextTable*>(frame)) {
    for (int r = 0; r < table->rows(); ++r)
      for (int c = 0; c < table->columns(); ++c)
        if (table->cellAt(r, c).format().background().style() != Qt::NoBrush)
          out << "cell " + Name(table->cellAt(r, c).format().background());
  }
  for (QTextFrame* child : frame->childFrames()) FrameBackgrounds(child, out);
}

// Link colours are kept out of `texts` and appended to `link_colours`, one per fragment with a
// trailing space and repeats kept: two links give "#8ab4f8 #8ab4f8 ", which callers trim.
TColours ColoursOf(const TFrameViewer& view, QString* link_colours = nullptr) {
  auto* browser = qobject_cast<QTextBrowser*>(view.ActiveViewer());
  QTextDocument* doc = browser->document();
  TColours c;
  FrameBackgrounds(doc->rootFrame(), c.backgrounds);
  // Block iteration also enters table cells, so their text is covered here; only frame and cell
  // backgrounds need the separate walk.
  for (QTextBlock block = doc->begin(); block.isValid(); block = block.next()) {
    if (block.blockFormat().background().style() != Qt::NoBrush)
      c.backgrounds << "block " + Name(block.blockFormat().background());
    for (auto it = block.begin(); !it.atEnd(); ++it) {
      const QTextCharFormat f = it.fragment().charFormat();
      if (f.background().style() != Qt::NoBrush) c.backgrounds << "text " + Name(f.background());
      // An anchor that has only a name has no href and counts as ordinary text.
      if (f.isAnchor() && !f.anchorHref().isEmpty()) {
        if (link_colours) *link_colours += Name(f.foreground()) + " ";
      } else if (!it.fragment().text().trimmed().isEmpty()) {
        c.texts << Name(f.foreground());
      }
    }
  }
  // A page whose text has one colour throughout yields a single entry, however many fragments it
  // has.
  c.texts.removeDuplicates();
  return c;
}

class OwnColorsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    view_.resize(600, 400);
    view_.SetDefFontColor(QColor("#e0e0e0"));
    view_.SetDefHotSpotColor(QColor("#8ab4f8"));
    view_.SetDefBackground(QColor("#1e1e1e"));
  }
  TFrameViewer view_;
};

TEST_F(OwnColorsTest, ThePagesColoursGiveWayToTheViewersOnAStyledPage) {
  for (const char* fixture : {"colored.htm", "styled.htm"}) {
    SCOPED_TRACE(fixture);
    // The view is shared by both fixtures, so the setting left on by the previous round has to be
    // switched off before the next page loads.
    view_.SetOwnColors(false);
    view_.LoadFromFile(FixturePath(fixture));
    const TColours own = ColoursOf(view_);
    EXPECT_GT(own.texts.size(), 1) << "the page sets colours of its own";

    view_.SetOwnColors(true);
    view_.Reload();
    QString links;
    const TColours mine = ColoursOf(view_, &links);
    // One stray fragment would add a second entry, and text left without a colour would show up as
    // "none".
    EXPECT_EQ(mine.texts, QStringList{"#e0e0e0"});
    EXPECT_TRUE(mine.backgrounds.isEmpty()) << mine.backgrounds.join(", ").toStdString();
    if (QString(fixture) == "colored.htm") {
      EXPECT_FALSE(own.backgrounds.isEmpty());
      EXPECT_EQ(links.trimmed(), "#8ab4f8 #8ab4f8");
    }
    auto* browser = qobject_cast<QTextBrowser*>(view_.ActiveViewer());
    // The background is expected in the widget's palette, which is why the document itself can
    // have none.
    EXPECT_EQ(browser->palette().color(QPalette::Base), QColor("#1e1e1e"));
  }
}

TEST_F(OwnColorsTest, PaperGetsNoneOfTheScreensTextColours) {
  view_.SetOwnColors(true);
  view_.LoadFromFile(FixturePath("colored.htm"));
  auto* browser = qobject_cast<QTextBrowser*>(view_.ActiveViewer());
  // The clone has no parent, so the pointer owns it, and stripping it leaves the document on
  // screen as the reference for the text comparison below.
  std::unique_ptr<QTextDocument> paper(browser->document()->clone());
  DropLookColors(*paper);
  for (QTextBlock block = paper->begin(); block.isValid(); block = block.next())
    for (auto it = block.begin(); !it.atEnd(); ++it)
      EXPECT_EQ(it.fragment().charFormat().foreground().style(), Qt::NoBrush)
          << it.fragment().text().toStdString();
  EXPECT_EQ(paper->toPlainText(), browser->document()->toPlainText());
}

}  // namespace
}  // namespace tevra
