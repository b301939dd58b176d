// Large documents come into the view slice by slice while the window goes on; what they show
// in the end is what the whole document shows.
#include <gtest/gtest.h>

#include <QApplication>
#include <QDeadlineTimer>
#include <QFile>
#include <QProgressBar>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QTest>
#include <QTextBrowser>
#include <QTextDocument>
#include <vector>

#include "support/view_driver.h"
#include "viewer/ui/frame_viewer.h"
#include "viewer/ui/page_stream.h"

namespace tevra {
namespace {

void WriteFile(const QString& path, const QByteArray& bytes) {
  QFile file(path);
  ASSERT_TRUE(file.open(QIODevice::WriteOnly));
  file.write(bytes);
}

// A results page of `entries` entries (about 240 bytes each), with a table, a list and a
// link with a target near its end, and the anchor "late" in its last entry.
QByteArray ResultsPage(int entries) {
  QByteArray out =
      "<TITLE>Search Results for kestrel</TITLE><META charset=\"utf-8\"><BODY>\r\n"
      "<STYLE>.note { color: #123456 }</STYLE>\r\n"
      "<H3><A HREF=\"TEVRA\">New Search</A></H3><H1>many documents found</H1>\r\n";
  for (int i = 0; i < entries; ++i) {
    const QByteArray n = QByteArray::number(i);
    out += "<B><A HREF=\"/docs/p" + n + ".htm\">Page " + n + " caf\xC3\xA9<BR></A></B>\r\n";
    out += "<BLOCKQUOTE>summary of page " + n +
           " with a kestrel over the meadow and some more words to fill the line\r\n";
    out += "<BR><I><A HREF=\"/docs/p" + n + ".htm\">/docs/p" + n + ".htm</A></I><BR>\r\n";
    out += "</BLOCKQUOTE><P>\r\n";
    if (i % 500 == 7)
      out += "<TABLE><TR><TD>cell<P>a</TD><TD>b</TD></TR></TABLE><UL><LI>x<LI>y</UL>\r\n";
  }
  out +=
      "<P class=note><A NAME=\"late\">Late</A> <A HREF=\"other.htm\" TARGET=\"_self\">follow "
      "me</A></P>\r\n<H3><A HREF=\"TEVRA\">New Search</A></H3></BODY>\r\n";
  return out;
}

class LargeDocumentTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Documents of a few hundred kilobytes stand for those of many megabytes.
    SetPageStreamSizes(64 * 1024, 0);
    view_.resize(800, 600);
    view_.show();
    view_.OnProcessing = [this](bool on) { processing_.push_back(on); };
    view_.OnHotSpotTargetClick = [this](const QString& target, const QString& url, bool& handled) {
      clicked_ << target + "|" + url;
      handled = true;
    };
  }
  void TearDown() override { SetPageStreamSizes(0, 0); }

  QTextBrowser* Browser() { return qobject_cast<QTextBrowser*>(view_.ActiveViewer()); }
  QProgressBar* Progress() { return view_.findChild<QProgressBar*>("PB_Loading"); }
  // Lets the window run until the document is in.
  bool WaitLoaded() {
    QDeadlineTimer deadline(60000);
    while (Progress()->isVisible() && !deadline.hasExpired()) {
      QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 20);
    }
    // The view grows into the room of the progress bar.
    QTest::qWait(20);
    return !Progress()->isVisible();
  }
  QString Path(const char* name) { return dir_.filePath(QString::fromLatin1(name)); }

  QTemporaryDir dir_;
  TFrameViewer view_;
  std::vector<bool> processing_;
  QStringList clicked_;
};

TEST_F(LargeDocumentTest, ComesInWhileTheWindowGoesOnAndShowsTheWholeDocument) {
  const QByteArray page = ResultsPage(1200);
  ASSERT_GT(page.size(), 4 * StreamedDocumentBytes());
  WriteFile(Path("big.htm"), page);
  view_.LoadFromFile(Path("big.htm#late"));
  // The load returns before the document is read; the window is not held busy meanwhile.
  EXPECT_EQ(processing_, (std::vector<bool>{true, false}));
  EXPECT_TRUE(Progress()->isVisible());
  ASSERT_TRUE(WaitLoaded());
  EXPECT_EQ(view_.DocumentTitle(), "Search Results for kestrel");

  // The same document read whole.
  SetPageStreamSizes(1 << 30, 0);
  TFrameViewer whole_view;
  whole_view.LoadFromFile(Path("big.htm"));
  QTextDocument& whole = *qobject_cast<QTextBrowser*>(whole_view.ActiveViewer())->document();
  EXPECT_EQ(Browser()->toPlainText(), whole.toPlainText());
  // The head's style sheet applies to the last slice too, the anchor there was scrolled to,
  // and a link with a target there reports its address as written.
  const QTextCursor late = Browser()->document()->find("Late");
  ASSERT_FALSE(late.isNull());
  EXPECT_EQ(late.charFormat().foreground().color(), QColor(0x12, 0x34, 0x56));
  EXPECT_GT(Browser()->verticalScrollBar()->value(), 0);
  ASSERT_TRUE(test::ClickLink(&view_, "follow me"));
  EXPECT_EQ(clicked_, QStringList{"_self|other.htm"});
}

// The rules a large document's head gives its later slices end with it: a page shown next in
// the same view gets only its own.
TEST_F(LargeDocumentTest, ThePageAfterALargeOneHasOnlyItsOwnRules) {
  WriteFile(Path("big.htm"), ResultsPage(1200));
  view_.LoadFromFile(Path("big.htm"));
  ASSERT_TRUE(WaitLoaded());
  WriteFile(Path("small.htm"), "<p class=note>plain note</p>");
  view_.LoadFromFile(Path("small.htm"));
  const QTextCursor note = Browser()->document()->find("plain note");
  ASSERT_FALSE(note.isNull());
  EXPECT_EQ(note.charFormat().foreground().style(), Qt::NoBrush);
}

TEST_F(LargeDocumentTest, EscAndANewLocationAbandonTheLoad) {
  WriteFile(Path("big.htm"), ResultsPage(3000));
  WriteFile(Path("small.htm"), "<TITLE>Small</TITLE>small page");
  view_.LoadFromFile(Path("big.htm"));
  Browser()->setFocus();
  QTest::keyClick(Browser(), Qt::Key_Escape);
  EXPECT_FALSE(Progress()->isVisible());
  QTest::qWait(100);
  EXPECT_TRUE(Browser()->toPlainText().endsWith("The rest of this document was not loaded."));

  view_.LoadFromFile(Path("big.htm"));
  view_.LoadFromFile(Path("small.htm"));
  EXPECT_FALSE(Progress()->isVisible());
  QTest::qWait(200);
  EXPECT_EQ(Browser()->toPlainText(), "small page");
  EXPECT_EQ(view_.DocumentTitle(), "Small");
}

TEST_F(LargeDocumentTest, ADocumentLargerThanAPartIsShownInParts) {
  SetPageStreamSizes(64 * 1024, 100 * 1024);
  WriteFile(Path("big.htm"), ResultsPage(1200));  // about 290 KB: three parts
  view_.LoadFromFile(Path("big.htm"));
  ASSERT_TRUE(WaitLoaded());
  const QString first = Browser()->toPlainText();
  EXPECT_TRUE(first.startsWith("New Search"));
  EXPECT_FALSE(first.contains("Previous part"));
  ASSERT_TRUE(test::ClickLink(&view_, "Next part"));
  ASSERT_TRUE(WaitLoaded());
  const QString second = Browser()->toPlainText();
  EXPECT_TRUE(second.contains("this is part 2"));
  EXPECT_TRUE(second.contains("Previous part"));
  EXPECT_TRUE(second.contains("Next part"));
  EXPECT_FALSE(second.contains("Page 0 caf\u00e9"));
  EXPECT_TRUE(clicked_.isEmpty()) << "part links are the view's own";
  EXPECT_EQ(view_.DocumentTitle(), "Search Results for kestrel");
  // Read again, the document shows the same part.
  view_.Reload();
  ASSERT_TRUE(WaitLoaded());
  EXPECT_EQ(Browser()->toPlainText(), second);
  ASSERT_TRUE(test::ClickLink(&view_, "Previous part"));
  ASSERT_TRUE(WaitLoaded());
  EXPECT_EQ(Browser()->toPlainText(), first);
}

}  // namespace
}  // namespace tevra
