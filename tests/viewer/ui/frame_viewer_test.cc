/*
 * Tests the document view through its public calls and through simulated clicks, hovers and keys.
 * The base fixture shows a view and records its callbacks; one derived fixture adds a set of
 * numbered documents for the history, another starts on a page of frames. Pages come from the
 * fixture folder, from strings or from temporary files, and the results are read from the view's
 * state and from the QTextBrowser children that display the frames. The active browser is fetched
 * again after most loads, because a load may put another one in its place.
 */
#include "viewer/ui/frame_viewer.h"

#include <gtest/gtest.h>

#include <QAbstractTextDocumentLayout>
#include <QApplication>
#include <QClipboard>
#include <QDir>
#include <QFile>
#include <QPrinter>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QTest>
#include <QTextBlock>
#include <QTextBrowser>
#include <QTextDocument>
#include <vector>

#include <sys/stat.h>

#include "support/view_driver.h"
#include "viewer/ui/page_loader.h"

namespace tevra {
namespace {

using test::BrowserWithText;
using test::ClickLink;
using test::FixturePath;

// The form in which the view reports its files, with links and ".." resolved. It is empty for a
// file that does not exist, so a misspelt fixture name would compare as "".
QString Canonical(const QString& name) {
  return QFileInfo(FixturePath(name)).canonicalFilePath();
}

// The ASSERT leaves only this helper when the file cannot be opened; the test is marked as failed
// but goes on. The bytes are flushed when `file` goes out of scope, before a test loads the path.
void WriteFile(const QString& path, const QByteArray& bytes) {
  QFile file(path);
  ASSERT_TRUE(file.open(QIODevice::WriteOnly));
  file.write(bytes);
}

// Each frame on show has one browser, so this counts the frames. Browsers that are kept but hidden
// are left out.
int VisibleBrowsers(QWidget* root) {
  int count = 0;
  for (QTextBrowser* b : root->findChildren<QTextBrowser*>())
    if (b->isVisible()) ++count;
  return count;
}

// The counters start afresh for each test, as the fixture is built anew. The callbacks are set
// before any document is loaded, so the first load is counted too.
class FrameViewerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Scroll positions, mouse points and frame widths below rest on this size.
    view_.resize(800, 600);
    // isVisible() is false for children of a window that was not shown, so the helpers would find
    // no browser without this.
    view_.show();
    view_.OnHistoryChange = [this] { ++history_changes_; };
    view_.OnProcessing = [this](bool on) { processing_.push_back(on); };
    view_.OnError = [this](const QString& text) { errors_ << text; };
  }

  TFrameViewer view_;
  int history_changes_ = 0;
  std::vector<bool> processing_;
  QStringList errors_;
};

TEST_F(FrameViewerTest, LoadsDocumentAtAnchorAndRecordsIt) {
  view_.LoadFromFile(FixturePath("page1.htm#end"));
  EXPECT_EQ(view_.CurrentFile(), Canonical("page1.htm"));
  EXPECT_EQ(view_.DocumentTitle(), "Page One");
  // The anchor is used for scrolling and is not part of the history entry.
  EXPECT_EQ(view_.History(), QStringList{Canonical("page1.htm")});
  EXPECT_EQ(view_.HistoryIndex(), 0);
  EXPECT_EQ(history_changes_, 1);
  // One load reports once that it begins and once that it has ended.
  EXPECT_EQ(processing_, (std::vector<bool>{true, false}));
  auto* browser = qobject_cast<QTextBrowser*>(view_.ActiveViewer());
  ASSERT_NE(browser, nullptr);
  EXPECT_GT(browser->verticalScrollBar()->value(), 0) << "scrolled to the anchor";
}

TEST_F(FrameViewerTest, TitleHasReferencesDecodedAndBlanksCollapsed) {
  view_.LoadFromFile(FixturePath("page2.htm"));
  EXPECT_EQ(view_.DocumentTitle(), "Page Two & more");
}

TEST_F(FrameViewerTest, MissingFilesAndDirectoriesAreNotLoaded) {
  view_.LoadFromFile(FixturePath("page2.htm"));
  const QString dir = FixturePath("sub");
  // The message names the location without its anchor but is otherwise as given: "nothere.htm#top"
  // is reported as "nothere.htm", while the slash after a folder stays. An empty location and a
  // web address fail in the same way as a missing file.
  struct {
    QString location, message;
  } cases[] = {
      {FixturePath("nothere.htm"), FixturePath("nothere.htm")},
      {FixturePath("nothere.htm#top"), FixturePath("nothere.htm")},
      {dir, dir},
      {dir + "/", dir + "/"},
      {"", ""},
      {"http://example.org/", "http://example.org/"},
  };
  for (const auto& c : cases) {
    try {
      view_.LoadFromFile(c.location);
      // Reached only when nothing was thrown. A load called from code throws its error, whereas a
      // clicked link reports it through OnError.
      ADD_FAILURE() << "loaded " << c.location.toStdString();
    } catch (const TViewerError& e) {
      EXPECT_EQ(QString::fromUtf8(e.what()), "Can't locate file: " + c.message);
    }
  }
  // None of the six failures may disturb the page shown before or add to the history.
  EXPECT_EQ(view_.CurrentFile(), Canonical("page2.htm"));
  EXPECT_EQ(view_.History().size(), 1);
  EXPECT_NE(BrowserWithText(&view_, "Second page text"), nullptr);
}

TEST_F(FrameViewerTest, RelativeLocationsResolveAgainstTheCurrentDirectory) {
  // The working folder belongs to the whole process, so it is put back right after the load and
  // before any check.
  QString old = QDir::currentPath();
  QDir::setCurrent(FixturePath(""));
  view_.LoadFromFile("SUB/PAGE.HTM");  // only sub/page.htm exists
  QDir::setCurrent(old);
  EXPECT_EQ(view_.CurrentFile(), Canonical("sub/page.htm"));
}

TEST_F(FrameViewerTest, LinksResolveCaseBackslashesAndEscapes) {
  struct {
    const char* link_text;
    const char* expected;
  } cases[] = {
      {"Sub page", "sub/page.htm"},       // SUB\PAGE.HTM
      {"Spaced", "name with space.htm"},  // name%20with%20space.htm
      {"Page two", "page2.htm"},
  };
  for (const auto& c : cases) {
    // Each click leaves page1.htm, so the page is loaded again for the next link.
    view_.LoadFromFile(FixturePath("page1.htm"));
    ASSERT_TRUE(ClickLink(&view_, c.link_text)) << c.link_text;
    EXPECT_EQ(view_.CurrentFile(), Canonical(c.expected)) << c.link_text;
  }
  EXPECT_TRUE(errors_.isEmpty());
}

TEST_F(FrameViewerTest, ExpandLinkPathResolvesLikeTheView) {
  view_.LoadFromFile(FixturePath("page1.htm"));
  // What a path that matches no file is resolved against: the folder of the page shown, not the
  // working folder.
  const QString dir = QFileInfo(Canonical("page1.htm")).path() + "/";
  EXPECT_EQ(view_.ExpandLinkPath("SUB\\PAGE.HTM"), Canonical("sub/page.htm"));
  // The anchor is dropped from the answer.
  EXPECT_EQ(view_.ExpandLinkPath("page2.htm#x"), Canonical("page2.htm"));
  EXPECT_EQ(view_.ExpandLinkPath("file://" + Canonical("page2.htm")), Canonical("page2.htm"));
  // A name without a file is still unescaped and placed in the page's folder, so a link to
  // something not there yet has a path.
  EXPECT_EQ(view_.ExpandLinkPath("new%20file.zip"), dir + "new file.zip");
  // Dot segments are resolved as text: from /a/view/ the link gives /a/x/setup.exe, though neither
  // folder nor file need exist.
  EXPECT_EQ(view_.ExpandLinkPath("../x/setup.exe"), QDir::cleanPath(dir + "../x/setup.exe"));
}

TEST_F(FrameViewerTest, ClickReportsAddressAsWrittenAndHandledLinksStay) {
  view_.LoadFromFile(FixturePath("page1.htm"));
  QString target, url;
  view_.OnHotSpotTargetClick = [&](const QString& t, const QString& u, bool& handled) {
    target = t;
    url = u;
    // Tells the view that the handler has dealt with the link, so it loads nothing itself. The
    // address arrives with its backslashes and capitals, before any resolving.
    handled = true;
  };
  ASSERT_TRUE(ClickLink(&view_, "Sub page"));
  EXPECT_EQ(url, "SUB\\PAGE.HTM");
  EXPECT_EQ(target, "");
  EXPECT_EQ(view_.CurrentFile(), Canonical("page1.htm"));
  EXPECT_EQ(view_.History().size(), 1);
}

TEST_F(FrameViewerTest, LinkToMissingFileReportsAndKeepsDocument) {
  view_.LoadFromFile(FixturePath("page1.htm"));
  // Drops the pair left by the first load, so that the check below sees the click alone.
  processing_.clear();
  ASSERT_TRUE(ClickLink(&view_, "Missing"));
  ASSERT_EQ(errors_.size(), 1);
  EXPECT_EQ(errors_[0],
            "Can't locate file: " + QFileInfo(Canonical("page1.htm")).path() + "/missing.htm");
  EXPECT_EQ(view_.CurrentFile(), Canonical("page1.htm"));
  // The end is reported for a failed load as well; otherwise a busy display driven by this
  // callback would stay on.
  EXPECT_EQ(processing_, (std::vector<bool>{true, false}));
}

TEST_F(FrameViewerTest, AnchorInSameDocumentScrollsWithoutReload) {
  view_.LoadFromFile(FixturePath("page1.htm"));
  auto* browser = qobject_cast<QTextBrowser*>(view_.ActiveViewer());
  QTextDocument* doc = browser->document();
  int changes = history_changes_;
  ASSERT_TRUE(ClickLink(&view_, "To the end"));
  EXPECT_GT(browser->verticalScrollBar()->value(), 0);
  // The same document object shows that the page was scrolled and not read again, which is also
  // why neither the history nor its change count moves.
  EXPECT_EQ(browser->document(), doc);
  EXPECT_EQ(view_.History().size(), 1);
  EXPECT_EQ(history_changes_, changes);
}

TEST_F(FrameViewerTest, CoveredReportsLinkAndItsLeaving) {
  view_.LoadFromFile(FixturePath("nav.htm"));
  QStringList seen;
  view_.OnHotSpotTargetCovered = [&](const QString& target, const QString& url) {
    // Target and address are joined with a bar, so leaving a link, which reports both as empty,
    // reads as "|".
    seen << target + "|" + url;
  };
  ASSERT_TRUE(test::HoverLink(&view_, "Second in main"));
  auto* browser = qobject_cast<QTextBrowser*>(view_.ActiveViewer());
  // A point in the lower right of the 800 by 600 view, away from the links. The move has to
  // produce exactly one more report.
  QTest::mouseMove(browser->viewport(), QPoint(700, 500));
  EXPECT_EQ(seen, (QStringList{"main|page2.htm", "|"}));
}

TEST_F(FrameViewerTest, PicturesAndTextFiles) {
  view_.LoadFromFile(FixturePath("pic.png"));
  auto* browser = qobject_cast<QTextBrowser*>(view_.ActiveViewer());
  // A picture opened by itself is shown in a page that names it as a resource, so its size can be
  // read from the document.
  QVariant image = browser->document()->resource(QTextDocument::ImageResource, QUrl("pic.png"));
  EXPECT_EQ(image.value<QImage>().size(), QSize(40, 30));
  EXPECT_EQ(view_.DocumentTitle(), "");

  // Has to be set before the load for the text file to be laid out in it.
  view_.SetDefPreFontName("DejaVu Sans Mono");
  view_.LoadFromFile(FixturePath("plain.txt"));
  browser = qobject_cast<QTextBrowser*>(view_.ActiveViewer());
  // In a text file the tags are characters like others and are shown as written.
  EXPECT_TRUE(browser->toPlainText().startsWith("Plain text file\n<b>not bold</b>"));
  EXPECT_EQ(browser->document()->defaultFont().family(), "DejaVu Sans Mono");
  EXPECT_EQ(view_.History().size(), 2);
}

TEST_F(FrameViewerTest, BrokenAndMissingPicturesDoNotStopThePage) {
  view_.LoadFromFile(FixturePath("images.htm"));
  EXPECT_NE(BrowserWithText(&view_, "after."), nullptr);
  view_.LoadFromFile(FixturePath("broken.png"));  // shown as a picture that cannot be read
  EXPECT_EQ(view_.CurrentFile(), Canonical("broken.png"));
}

// A picture the view refuses (a FIFO, a device) is shown as missing: the toolkit never reads
// the name itself, which blocks on a FIFO and fills memory from /dev/zero.
TEST_F(FrameViewerTest, PicturesThatAreNoFilesAreNeverRead) {
  QTemporaryDir dir;
  const QString fifo = dir.filePath("pipe.png");
  ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
  WriteFile(dir.filePath("p.htm"),
            "<p>before <img src=\"pipe.png\"> <img src=\"/dev/null\"> after.</p>");
  // A read of the pipe would block here for good, as nothing ever opens its writing end; returning
  // at all is part of the test.
  view_.LoadFromFile(dir.filePath("p.htm"));
  auto* browser = qobject_cast<QTextBrowser*>(view_.ActiveViewer());
  ASSERT_NE(browser, nullptr);
  for (const QString& name : {QString("pipe.png"), QString("/dev/null")}) {
    SCOPED_TRACE(name.toStdString());
    QVariant image = browser->document()->resource(QTextDocument::ImageResource, QUrl(name));
    // An image of some kind has to come back. On an empty answer the toolkit would go on to open
    // the name itself.
    EXPECT_EQ(image.typeId(), QMetaType::QImage);
  }
}

TEST_F(FrameViewerTest, ImageSwitches) {
  // Set before the load, so that the first layout is already made without pictures.
  view_.SetViewImages(false);
  view_.LoadFromFile(FixturePath("images.htm"));
  auto* browser = qobject_cast<QTextBrowser*>(view_.ActiveViewer());
  QImage frame =
      browser->document()->resource(QTextDocument::ImageResource, QUrl("pic.png")).value<QImage>();
  EXPECT_EQ(frame.size(), QSize(40, 30)) << "a frame of the picture's size";
  // The point (20, 15) is the middle of the 40 by 30 picture, clear of a border. Red there means
  // the real picture, another colour the empty frame.
  EXPECT_NE(frame.pixelColor(20, 15), QColor(Qt::red));

  // The page shown changes at once, in its history entry.
  view_.SetViewImages(true);
  browser = qobject_cast<QTextBrowser*>(view_.ActiveViewer());
  QImage shown =
      browser->document()->resource(QTextDocument::ImageResource, QUrl("pic.png")).value<QImage>();
  EXPECT_EQ(shown.pixelColor(20, 15), QColor(Qt::red));
  view_.SetViewImages(false);
  browser = qobject_cast<QTextBrowser*>(view_.ActiveViewer());
  frame =
      browser->document()->resource(QTextDocument::ImageResource, QUrl("pic.png")).value<QImage>();
  EXPECT_NE(frame.pixelColor(20, 15), QColor(Qt::red));
  // Both switches redrew the page within its entry and added none.
  EXPECT_EQ(view_.History().size(), 1);
  view_.SetViewImages(true);

  // The count a new view starts with; zero is accepted as a setting too.
  EXPECT_EQ(view_.ImageCacheCount(), 5);
  view_.SetImageCacheCount(0);
  EXPECT_EQ(view_.ImageCacheCount(), 0);
}

TEST_F(FrameViewerTest, DefaultFontsAndColoursYieldToTheDocument) {
  // The defaults are set first, and the page then overrides some of them: "own" its colour, "mono"
  // its font. The other words show that the defaults reach the text.
  view_.SetDefFontName("DejaVu Serif");
  view_.SetDefFontSize(15);
  view_.SetDefFontColor(QColor("#102030"));
  view_.SetDefHotSpotColor(QColor("#00aa00"));
  view_.SetDefBackground(QColor("#fffff0"));
  view_.LoadFromString(
      "<p>plain <a href='x.htm'>link</a> <font color='#ff0000'>own</font></p>"
      "<p style='font-family: DejaVu Sans Mono'>mono</p><pre>fixed</pre>");
  auto* browser = qobject_cast<QTextBrowser*>(view_.ActiveViewer());
  EXPECT_EQ(browser->palette().color(QPalette::Base), QColor("#fffff0"));
  EXPECT_EQ(browser->document()->defaultFont().family(), "DejaVu Serif");
  EXPECT_EQ(browser->document()->defaultFont().pointSize(), 15);
  auto format_of = [&](const QString& text) {
    QTextCursor found = browser->document()->find(text);
    QTextCursor at(browser->document());
    // charFormat() describes the character before the cursor, so one past the start of the match
    // gives the format of its first letter.
    at.setPosition(found.selectionStart() + 1);
    return at.charFormat();
  };
  // Plain text carries no colour of its own. The default text colour comes from the palette, which
  // is checked next; a link has its colour in the format.
  EXPECT_EQ(format_of("plain").foreground().style(), Qt::NoBrush);
  EXPECT_EQ(browser->palette().color(QPalette::Text), QColor("#102030"));
  EXPECT_EQ(format_of("link").foreground().color(), QColor("#00aa00"));
  EXPECT_EQ(format_of("own").foreground().color(), QColor("#ff0000"));
  EXPECT_EQ(format_of("mono").fontFamilies().toStringList().value(0), "DejaVu Sans Mono");
  EXPECT_EQ(format_of("fixed").fontFamilies().toStringList().value(0), view_.DefPreFontName());
}

TEST_F(FrameViewerTest, BodyColourAttributesAreKept) {
  view_.LoadFromString("<body text='#123456' link='#654321'><p>t <a href='x'>l</a></p></body>");
  auto* browser = qobject_cast<QTextBrowser*>(view_.ActiveViewer());
  QTextCursor at(browser->document());
  // Position 1 lies just after the "t", whose format is thereby read.
  at.setPosition(1);
  EXPECT_EQ(at.charFormat().foreground().color(), QColor("#123456"));
  // The end of the match lies just after the "l", for the same reason.
  at.setPosition(browser->document()->find("l").selectionEnd());
  EXPECT_EQ(at.charFormat().foreground().color(), QColor("#654321"));
}

// Gives the colour set on the first letter of `text`, or "none" where the format sets no colour
// and the palette's applies. The text has to occur in the page, and its first occurrence counts,
// with case ignored.
QString ColourOf(QTextBrowser* browser, const QString& text) {
  QTextCursor found = browser->document()->find(text);
  QTextCursor at(browser->document());
  at.setPosition(found.selectionStart() + 1);
  const QBrush brush = at.charFormat().foreground();
  return brush.style() == Qt::NoBrush ? QString("none") : brush.color().name();
}

TEST_F(FrameViewerTest, StylesheetsApplyAsTheDocumentUsesThem) {
  view_.LoadFromFile(FixturePath("styled.htm"));
  auto* browser = qobject_cast<QTextBrowser*>(view_.ActiveViewer());
  // Each text in the page is coloured by one way of bringing in a rule, so a wrong colour tells
  // which way failed.
  struct {
    const char* text;
    const char* colour;
  } cases[] = {
      {"Main rule", "#aa0000"},            // the rule after an unreadable @media is not read
      {"Imported rule", "#0000aa"},        // @import in <style>, relative to the document
      {"Imported twice over", "#aa00aa"},  // @import relative to the importing sheet
      {"Inline rule", "#00aa00"},
      {"Two classes", "#0000bb"},  // p.b outweighs .a
      {"fn", "#8959a8"},
      {"Screen media", "#00bbbb"},
      {"Never dark", "none"},  // disabled, alternate and print sheets are not applied
  };
  for (const auto& c : cases) EXPECT_EQ(ColourOf(browser, c.text), c.colour) << c.text;
}

TEST_F(FrameViewerTest, PrunedStylesheetsLookTheSame) {
  // This switch is a free function and not a setting of the view, so it outlasts the test unless
  // it is set back. The page is laid out once without pruning as the reference and once with it.
  SetStylesheetPruning(false);
  view_.LoadFromFile(FixturePath("styled.htm"));
  QString unpruned = qobject_cast<QTextBrowser*>(view_.ActiveViewer())->document()->toHtml();
  SetStylesheetPruning(true);
  // The switch acts while a page is being read, so the page has to be read again for it to show.
  view_.Reload();
  QString pruned = qobject_cast<QTextBrowser*>(view_.ActiveViewer())->document()->toHtml();
  // Compared as HTML, which covers the formats of all the text and not only chosen words.
  EXPECT_EQ(pruned, unpruned);
}

TEST_F(FrameViewerTest, DeclaredCharsetsDecide) {
  QTemporaryDir dir;
  // The bytes c3 a9 are "é" in UTF-8 but two characters in Windows-1252. In the first case the
  // declared charset wins although the bytes are valid UTF-8; in the second nothing is declared
  // and they are read as UTF-8. In the third, e9 followed by a blank is not valid UTF-8, so the
  // page is read as Windows-1252, where 80 is the euro sign.
  struct {
    QByteArray bytes;
    QString text;
  } cases[] = {
      {"<meta charset=\"windows-1252\"><p>caf\xc3\xa9</p>",
       QString::fromUtf8("caf\xc3\x83\xc2\xa9")},
      {"<p>caf\xc3\xa9</p>", QString::fromUtf8("caf\xc3\xa9")},
      {"<p>caf\xe9 \x80</p>", QString::fromUtf8("caf\xc3\xa9 \xe2\x82\xac")},
  };
  int i = 0;
  for (const auto& c : cases) {
    QString path = dir.filePath(QString("c%1.htm").arg(i++));
    WriteFile(path, c.bytes);
    view_.LoadFromFile(path);
    EXPECT_NE(BrowserWithText(&view_, c.text), nullptr) << c.bytes.toStdString();
  }
}

TEST_F(FrameViewerTest, ReloadKeepsScrollPosition) {
  view_.LoadFromFile(FixturePath("page1.htm#end"));
  auto* browser = qobject_cast<QTextBrowser*>(view_.ActiveViewer());
  // Moves away from the anchor, so that a reload which went to "#end" again would be noticed.
  browser->verticalScrollBar()->setValue(300);
  processing_.clear();
  view_.Reload();
  browser = qobject_cast<QTextBrowser*>(view_.ActiveViewer());
  EXPECT_EQ(browser->verticalScrollBar()->value(), 300);
  EXPECT_EQ(processing_, (std::vector<bool>{true, false}));
  EXPECT_EQ(view_.History().size(), 1);
}

TEST_F(FrameViewerTest, ClearEmptiesEverything) {
  view_.LoadFromFile(FixturePath("page1.htm"));
  view_.LoadFromFile(FixturePath("page2.htm"));
  int changes = history_changes_;
  view_.Clear();
  // Clearing two entries counts as one change.
  EXPECT_EQ(history_changes_, changes + 1);
  EXPECT_TRUE(view_.History().isEmpty());
  EXPECT_EQ(view_.CurrentFile(), "");
  EXPECT_EQ(view_.DocumentTitle(), "");
  EXPECT_FALSE(view_.BackButtonEnabled());
  EXPECT_FALSE(view_.FwdButtonEnabled());
}

// Writes twelve small documents, two more than the history holds, so that a test can overfill it
// and still have an unused one to load.
class FrameViewerHistoryTest : public FrameViewerTest {
 protected:
  void SetUp() override {
    FrameViewerTest::SetUp();
    ASSERT_TRUE(dir_.isValid());
    for (int i = 0; i < 12; ++i) {
      QString path = dir_.filePath(QString("doc%1.htm").arg(i));
      // Both "%1" in the text are replaced by the one arg() call, so title and body carry the same
      // number.
      WriteFile(path, QString("<title>Doc %1</title><p>Document %1</p>").arg(i).toUtf8());
      docs_ << path;
    }
  }
  QTemporaryDir dir_;
  QStringList docs_;
};

TEST_F(FrameViewerHistoryTest, KeepsTheTenNewestAndDiscardsOnNewLoad) {
  // Eleven loads, docs 0 to 10, are one too many. The newest entry is first, so docs_[10] is at 0,
  // docs_[1] at 9, and docs_[0] has fallen out.
  for (int i = 0; i < 11; ++i) view_.LoadFromFile(docs_[i]);
  ASSERT_EQ(view_.History().size(), 10);
  EXPECT_EQ(view_.History().first(), docs_[10]);
  EXPECT_EQ(view_.History().last(), docs_[1]);

  view_.GoBack();
  view_.GoBack();
  // Going back raises the index: from docs_[10] at 0 over docs_[9] at 1 to docs_[8] at 2. The list
  // itself stays as it is.
  EXPECT_EQ(view_.HistoryIndex(), 2);
  EXPECT_EQ(view_.CurrentFile(), docs_[8]);
  EXPECT_EQ(view_.DocumentTitle(), "Doc 8");
  EXPECT_TRUE(view_.FwdButtonEnabled());

  // A load from the middle of the history drops the newer entries, here docs_[10] and docs_[9], so
  // the new page stands directly before docs_[8].
  view_.LoadFromFile(docs_[11]);
  EXPECT_EQ(view_.HistoryIndex(), 0);
  EXPECT_EQ(view_.History().mid(0, 2), (QStringList{docs_[11], docs_[8]}));
  EXPECT_FALSE(view_.FwdButtonEnabled());
}

TEST_F(FrameViewerHistoryTest, LoadingTheShownFileAgainReadsItAsOneEntry) {
  view_.LoadFromFile(docs_[0]);
  view_.LoadFromFile(docs_[1]);
  WriteFile(docs_[1], "<title>New</title><p>Written anew</p>");
  // Written differently, with a scheme and an anchor, but the same file as the one shown. It has
  // to be recognised after resolving, or the history would hold it twice; the new contents prove
  // that it was still read again.
  view_.LoadFromFile("file://" + docs_[1] + "#x");
  EXPECT_NE(BrowserWithText(&view_, "Written anew"), nullptr);
  EXPECT_EQ(view_.DocumentTitle(), "New");
  EXPECT_EQ(view_.History(), (QStringList{docs_[1], docs_[0]}));
}

TEST_F(FrameViewerHistoryTest, SetHistoryIndexMovesAndIgnoresBadPositions) {
  for (int i = 0; i < 3; ++i) view_.LoadFromFile(docs_[i]);
  int changes = history_changes_;
  // After three loads the oldest, docs_[0], is at 2. A jump over several entries counts as one
  // change.
  view_.SetHistoryIndex(2);
  EXPECT_EQ(view_.CurrentFile(), docs_[0]);
  EXPECT_EQ(history_changes_, changes + 1);
  // 2 is the position already held, 3 is one past the end and -1 lies before the start; all three
  // leave the view alone and report no change.
  for (int bad : {2, 3, -1}) view_.SetHistoryIndex(bad);
  EXPECT_EQ(history_changes_, changes + 1);
  EXPECT_FALSE(view_.BackButtonEnabled());
  view_.GoBack();  // at the oldest: nothing
  EXPECT_EQ(view_.HistoryIndex(), 2);
}

TEST_F(FrameViewerHistoryTest, BackToADeletedFileFailsAndStays) {
  view_.LoadFromFile(docs_[0]);
  view_.LoadFromFile(docs_[1]);
  // The entry stays in the history while its file is gone, so going back has to read the file and
  // fail.
  QFile::remove(docs_[0]);
  EXPECT_THROW(view_.GoBack(), TViewerError);
  // The index may move only once the document has been read, or the position would no longer match
  // the page shown.
  EXPECT_EQ(view_.HistoryIndex(), 0);
  EXPECT_EQ(view_.CurrentFile(), docs_[1]);
}

// Loads the page in SetUp after the base has set its callbacks, so the counters already hold this
// first load when a test begins.
class FramesetTest : public FrameViewerTest {
 protected:
  void SetUp() override {
    FrameViewerTest::SetUp();
    view_.LoadFromFile(FixturePath("frames.htm"));
  }
};

TEST_F(FramesetTest, ShowsEveryFrame) {
  EXPECT_EQ(view_.CurrentFile(), Canonical("frames.htm"));
  EXPECT_EQ(view_.DocumentTitle(), "Frame Test");
  // The banner, the navigation frame and the main frame; the frameset itself has no browser.
  EXPECT_EQ(VisibleBrowsers(&view_), 3);
  EXPECT_NE(BrowserWithText(&view_, "Banner"), nullptr);
  EXPECT_NE(BrowserWithText(&view_, "Page one"), nullptr);
  QTextBrowser* nav = BrowserWithText(&view_, "Whole view");
  ASSERT_NE(nav, nullptr);
  // The first column asks for 120 pixels, and the margin of 6 leaves room for borders and the
  // handle between the frames.
  EXPECT_NEAR(nav->width(), 120, 6) << "cols=\"120,*\"";
}

TEST_F(FramesetTest, TargetFrameLoadsAndBackForwardMoveTheFrameFirst) {
  QString target;
  // `handled` is left alone here, so the view follows the link itself after reporting it.
  view_.OnHotSpotTargetClick = [&](const QString& t, const QString&, bool&) { target = t; };
  ASSERT_TRUE(ClickLink(&view_, "Second in main"));
  EXPECT_EQ(target, "main");
  EXPECT_NE(BrowserWithText(&view_, "Second page text"), nullptr);
  EXPECT_NE(BrowserWithText(&view_, "Whole view"), nullptr) << "navigation frame stays";
  EXPECT_EQ(view_.CurrentFile(), Canonical("frames.htm"));
  // A load inside a frame is no new entry of the view: the list and the current file still name
  // the frameset. The frame keeps its own way back, which is why the back button is on with a
  // history of one.
  EXPECT_EQ(view_.History().size(), 1);
  EXPECT_TRUE(view_.BackButtonEnabled());
  EXPECT_FALSE(view_.FwdButtonEnabled());

  view_.GoBack();
  EXPECT_EQ(BrowserWithText(&view_, "Second page text"), nullptr);
  EXPECT_NE(BrowserWithText(&view_, "Page one"), nullptr);
  // With the frame back at its first page and no older entry in the view, there is nothing left to
  // go back to.
  EXPECT_FALSE(view_.BackButtonEnabled());
  EXPECT_TRUE(view_.FwdButtonEnabled());

  view_.GoFwd();
  EXPECT_NE(BrowserWithText(&view_, "Second page text"), nullptr);
}

TEST_F(FramesetTest, TopParentAndSelfTargets) {
  // The link replaces the page of the frame it stands in, so the link "Whole view" goes with it
  // while the number of frames remains 3.
  ASSERT_TRUE(ClickLink(&view_, "Self"));
  EXPECT_EQ(BrowserWithText(&view_, "Whole view"), nullptr);
  EXPECT_EQ(VisibleBrowsers(&view_), 3) << "page two shown in the navigation frame";

  view_.LoadFromFile(FixturePath("frames.htm"));
  // The parent of the navigation frame is the frameset page itself, so the new page takes the
  // whole view.
  ASSERT_TRUE(ClickLink(&view_, "Parent"));
  EXPECT_EQ(view_.CurrentFile(), Canonical("page2.htm"));

  view_.LoadFromFile(FixturePath("frames.htm"));
  ASSERT_TRUE(ClickLink(&view_, "Whole view"));
  EXPECT_EQ(view_.CurrentFile(), Canonical("top.htm"));
  EXPECT_EQ(VisibleBrowsers(&view_), 1);
  // This time the step is one of the view's own history, and all three frames have to be built
  // again.
  view_.GoBack();
  EXPECT_EQ(view_.CurrentFile(), Canonical("frames.htm"));
  EXPECT_EQ(VisibleBrowsers(&view_), 3);
}

TEST_F(FramesetTest, ActiveFrameIsTheOneLastClicked) {
  QTextBrowser* banner = BrowserWithText(&view_, "Banner");
  ASSERT_NE(banner, nullptr);
  // The click near the corner only has to land in the frame; no link is needed to make it the
  // active one.
  QTest::mouseClick(banner->viewport(), Qt::LeftButton, Qt::NoModifier, QPoint(5, 5));
  EXPECT_EQ(view_.ActiveViewer(), banner);
  // The search runs in the active frame, so finding the word shows that the click took effect
  // beyond ActiveViewer().
  EXPECT_TRUE(view_.FindText("Banner", true));
  EXPECT_EQ(view_.SelectedText(), "Banner");
}

TEST_F(FrameViewerTest, SelfIncludingFramesetsEnd) {
  // The page names itself as a frame, so without a stop it would open itself without end. The
  // other frame still has to show its page.
  view_.LoadFromFile(FixturePath("loop.htm"));
  EXPECT_EQ(view_.CurrentFile(), Canonical("loop.htm"));
  EXPECT_NE(BrowserWithText(&view_, "Second page text"), nullptr);
  EXPECT_LE(VisibleBrowsers(&view_), 4);
}

TEST_F(FrameViewerTest, DeepFramesetsStopAtEightLevels) {
  QTemporaryDir dir;
  // f0.htm to f11.htm each hold just a frame with the next file, and f12.htm is the text at the
  // bottom. Twelve framesets go beyond the limit of eight, so the text is not reached.
  for (int i = 0; i < 12; ++i) {
    WriteFile(dir.filePath(QString("f%1.htm").arg(i)),
              QString("<frameset rows='*'><frame src='f%1.htm'></frameset>").arg(i + 1).toUtf8());
  }
  WriteFile(dir.filePath("f12.htm"), "<p>bottom</p>");
  view_.LoadFromFile(dir.filePath("f0.htm"));
  EXPECT_EQ(BrowserWithText(&view_, "bottom"), nullptr);
  EXPECT_EQ(VisibleBrowsers(&view_), 1) << "one empty frame at the depth limit";
}

// Framesets nested deep inside one document, or across documents, show the innermost frames'
// documents at the depth limit instead of freezing the view.
TEST_F(FrameViewerTest, DeeplyNestedFramesetsShowTheirInnermostFrames) {
  QTemporaryDir dir;
  // Builds `levels` framesets in one document, each with a side frame and the next frameset, and
  // puts `inner` into the innermost. For 2 levels that gives side, side, inner.
  const auto nested = [](int levels, const QString& inner) {
    QString html;
    for (int i = 0; i < levels; ++i) html += "<frameset cols='*,*'><frame src='side.htm'>";
    html += "<frame src='" + inner + "'>";
    for (int i = 0; i < levels; ++i) html += "</frameset>";
    return html.toUtf8();
  };
  WriteFile(dir.filePath("side.htm"), "<p>side</p>");
  WriteFile(dir.filePath("inner.htm"), "<p>innermost</p>");
  // Far more levels than the limit, so a view that built them all would be noticed by its time as
  // well as by the count.
  WriteFile(dir.filePath("deep.htm"), nested(400, "inner.htm"));
  view_.LoadFromFile(dir.filePath("deep.htm"));
  EXPECT_NE(BrowserWithText(&view_, "innermost"), nullptr);
  // With a limit of 8, seven levels give one side frame each and the last gives two, which makes
  // 9.
  EXPECT_EQ(VisibleBrowsers(&view_), kMaxFrameDepth + 1)
      << "seven side frames, then the two frames of the innermost frameset";

  // Five levels in a document whose frame holds five more: the limit counts both.
  WriteFile(dir.filePath("five.htm"), nested(5, "inner.htm"));
  // Five and five make ten levels, though neither file is beyond the limit alone. A count that
  // began anew in each file would show more browsers than the 9 expected.
  WriteFile(dir.filePath("outer.htm"), nested(5, "five.htm"));
  view_.LoadFromFile(dir.filePath("outer.htm"));
  EXPECT_NE(BrowserWithText(&view_, "innermost"), nullptr);
  EXPECT_EQ(VisibleBrowsers(&view_), kMaxFrameDepth + 1);
}

TEST_F(FrameViewerTest, BadBytesAndUnclosedTagsShowWhatTheyCan) {
  QTemporaryDir dir;
  QByteArray bytes = "<html><body><p>start <b><i><table><tr><td>cell";
  // All byte values from 0 to 255, including the zero byte, which must not end the page early.
  for (int i = 0; i < 256; ++i) bytes += static_cast<char>(i);
  // The page ends within an attribute whose quote is not closed; the text before it still has to
  // appear.
  bytes += "<p>caf\xe9 end <a href='x";
  WriteFile(dir.filePath("bad.htm"), bytes);
  view_.LoadFromFile(dir.filePath("bad.htm"));
  EXPECT_NE(BrowserWithText(&view_, "start"), nullptr);
  EXPECT_NE(BrowserWithText(&view_, QString::fromUtf8("caf\xc3\xa9")), nullptr)
      << "not UTF-8: read as Windows-1252";
}

TEST_F(FrameViewerTest, FindWalksForwardFromTheCaret) {
  view_.LoadFromFile(FixturePath("page2.htm"));
  // An empty text is not found anywhere, rather than matching at the caret.
  EXPECT_FALSE(view_.FindText("", false));
  EXPECT_TRUE(view_.FindText("needle", false));
  auto* browser = qobject_cast<QTextBrowser*>(view_.ActiveViewer());
  int first = browser->textCursor().selectionStart();
  // The second argument asks for matching case. It is false here, so the capital N is accepted.
  EXPECT_EQ(view_.SelectedText(), "Needle");
  // The search goes on from the selection left by the first match, so it comes to the second
  // occurrence and not to the same one again.
  EXPECT_TRUE(view_.FindText("needle", false));
  EXPECT_GT(browser->textCursor().selectionStart(), first);
  EXPECT_EQ(view_.SelectedText(), "needle");
  EXPECT_FALSE(view_.FindText("needle", false)) << "no wrap to the top";
  EXPECT_EQ(view_.SelectedText(), "needle") << "selection stays";

  // Back at the top with matching case: "Needle" is now passed over, and the lower-case one is the
  // first match.
  browser->moveCursor(QTextCursor::Start);
  EXPECT_TRUE(view_.FindText("needle", true));
  EXPECT_EQ(view_.SelectedText(), "needle");
}

TEST_F(FrameViewerTest, CopyRefusesMoreThan31999Characters) {
  view_.LoadFromString("<p>" + QString(32000, 'x') + "</p>");
  auto* browser = qobject_cast<QTextBrowser*>(view_.ActiveViewer());
  // The last length that is copied and the first that is refused.
  for (int length : {31999, 32000}) {
    QTextCursor cursor(browser->document());
    // A new cursor is at 0, so moving it with the anchor kept selects exactly `length` characters.
    cursor.setPosition(length, QTextCursor::KeepAnchor);
    browser->setTextCursor(cursor);
    // A known text, so that a refused copy can be shown to have left the clipboard alone.
    QApplication::clipboard()->setText("before");
    if (length <= 31999) {
      view_.CopyToClipboard();
      EXPECT_EQ(QApplication::clipboard()->text().size(), length);
    } else {
      try {
        view_.CopyToClipboard();
        ADD_FAILURE() << "copied 32000 characters";
      } catch (const TViewerError& e) {
        EXPECT_STREQ(e.what(), "Selected text exceeds buffer size");
      }
      EXPECT_EQ(QApplication::clipboard()->text(), "before");
    }
  }
  // Only copying is limited; selecting and reading the selection work beyond it.
  view_.SelectAll();
  EXPECT_EQ(view_.SelectedText().size(), 32000);
}

// Counts the page objects in the file's bytes, or gives -1 when it cannot be opened. The character
// after "/Page" is part of each pattern so that "/Type /Pages", the node that lists the pages, is
// not counted as a page.
int PdfPages(const QString& path) {
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly)) return -1;
  QByteArray pdf = file.readAll();
  return pdf.count("/Type /Page\n") + pdf.count("/Type /Page\r") + pdf.count("/Type /Page ") +
         pdf.count("/Type /Page>") + pdf.count("/Type /Page/");
}

TEST_F(FrameViewerTest, PrintsAPageRangeToPdf) {
  view_.LoadFromFile(FixturePath("page1.htm"));
  QTemporaryDir dir;
  auto print = [&](int from, int to) {
    QPrinter printer(QPrinter::HighResolution);
    printer.setOutputFormat(QPrinter::PdfFormat);
    QString out = dir.filePath(QString("p%1_%2.pdf").arg(from).arg(to));
    printer.setOutputFileName(out);
    view_.Print(printer, from, to);
    // Counted while the printer still exists, so Print has to have finished the file by the time
    // it returns.
    return PdfPages(out);
  };
  // A last page beyond the end is cut to the real one, so this gives the number of pages in the
  // document.
  int all = print(1, 999);
  EXPECT_GE(all, 3);
  // Both ends of the range are printed: pages 2 and 3 make two.
  EXPECT_EQ(print(2, 3), 2);
  // Starting at the last page leaves just that one, which shows that the end is cut here too.
  EXPECT_EQ(print(all, 999), 1);
}

}  // namespace
}  // namespace tevra

namespace tevra {
namespace {

// A results page as the search writes it: six entries with summaries of two lines fit the view
// of the window's default size (the page's text unchanged), where its empty lines and margins
// let three.
TEST_F(FrameViewerTest, ResultsPageEntriesLieClose) {
  // The page is written out here in the form that the view has to recognise, with its line ends
  // and breaks in the same places.
  QTemporaryDir dir;
  QByteArray page =
      "<TITLE>Search Results for disk</TITLE><META charset=\"utf-8\"><BODY>\r\n"
      "<H3><A HREF=\"TEVRA\">New Search</A></H3><H1>6 documents found</H1>\r\n";
  for (int i = 0; i < 6; ++i) {
    const QByteArray n = QByteArray::number(i);
    page += "<B><A HREF=\"/d/" + n + ".htm\">Title " + n + "<BR></A></B>\r\n<BLOCKQUOTE>" +
            QByteArray("A summary of the document that runs over most of a line ").repeated(4) +
            "\r\n<BR><I><A HREF=\"/d/" + n + ".htm\">/d/" + n +
            ".htm</A></I><BR>\r\n"
            "</BLOCKQUOTE><P>\r\n";
  }
  page += "<H3><A HREF=\"TEVRA\">New Search</A></H3></BODY>\r\n";
  const QString path = dir.filePath("QXRESULT.HTM");
  WriteFile(path, page);
  // The height is what the six entries have to fit into, and the width decides how the summaries
  // break into lines.
  view_.resize(880, 526);
  view_.LoadFromFile(path);
  auto* browser = qobject_cast<QTextBrowser*>(view_.ActiveViewer());
  ASSERT_NE(browser, nullptr);
  QTextDocument* doc = browser->document();
  // The lower edge of the block that holds `text`, in document coordinates. A text that is not
  // found is reported by name.
  const auto bottom_of = [&](const QString& text) {
    const QTextCursor found = doc->find(text);
    EXPECT_FALSE(found.isNull()) << text.toStdString();
    return doc->documentLayout()->blockBoundingRect(found.block()).bottom();
  };
  // Measured from the top of the first title, so the heading lines above it do not count.
  const qreal first = doc->documentLayout()->blockBoundingRect(doc->find("Title 0").block()).top();
  // The address line closes the sixth entry, so the distance covers all six. It is held against
  // the viewport, which is smaller than the view by its borders.
  EXPECT_LE(bottom_of("/d/5.htm") - first, browser->viewport()->height());
  EXPECT_TRUE(browser->toPlainText().contains("Title 0"));

  // Another page keeps its breaks and margins.
  WriteFile(path, "<B>Title<BR></B><BLOCKQUOTE>text<BR></BLOCKQUOTE>");
  view_.LoadFromFile(path);
  browser = qobject_cast<QTextBrowser*>(view_.ActiveViewer());
  // The <BR> after "Title" is a line separator at the end of the first block; it would be missing
  // if this page were closed up too.
  EXPECT_TRUE(browser->document()->begin().text().endsWith(QChar(QChar::LineSeparator)));
}

TEST_F(FrameViewerTest, CtrlHomeAndCtrlEndGoToTheTopAndTheEnd) {
  view_.LoadFromFile(FixturePath("page1.htm"));
  auto* browser = qobject_cast<QTextBrowser*>(view_.ActiveViewer());
  ASSERT_NE(browser, nullptr);
  QScrollBar* bar = browser->verticalScrollBar();
  ASSERT_GT(bar->maximum(), 0);  // the page is longer than the view
  // The keys go to the browser that has the text, as they would when it has the focus.
  QTest::keyClick(browser, Qt::Key_End, Qt::ControlModifier);
  EXPECT_EQ(bar->value(), bar->maximum());
  QTest::keyClick(browser, Qt::Key_Home, Qt::ControlModifier);
  EXPECT_EQ(bar->value(), bar->minimum());
}

TEST_F(FrameViewerTest, HorizontalBarOnlyForPagesWiderThanTheView) {
  // Tables that span the width of a page long enough for the vertical bar fit at every size.
  for (const int width : {700, 800, 900, 1000}) {
    view_.resize(width, 600);
    view_.LoadFromFile(FixturePath("fitting_tables.htm"));
    // Lets pending layout and resize events run, so that the bars have their final ranges.
    QApplication::processEvents();
    auto* browser = qobject_cast<QTextBrowser*>(view_.ActiveViewer());
    ASSERT_NE(browser, nullptr);
    // Makes sure that the case is the intended one: without a vertical bar there would be nothing
    // to make room for.
    EXPECT_GT(browser->verticalScrollBar()->maximum(), 0) << width;
    EXPECT_EQ(browser->horizontalScrollBar()->maximum(), 0) << width;
  }
  // Contents that cannot be made narrower: unbroken text, fixed widths and a long word. The limits
  // are well below the real excess, since text widths depend on the font. The table of 810 pixels
  // in a view of 800 must give at least 5, so even a small excess can be reached.
  const struct {
    const char* page;
    int least;  // how far the bar moves at the least
  } wide[] = {
      {"<pre>"
       "0123456789012345678901234567890123456789012345678901234567890123456789"
       "0123456789012345678901234567890123456789012345678901234567890123456789</pre>",
       100},
      {"<table border=1 width=2000><tr><td>x</td></tr></table>", 1000},
      {"<img src='pic.png' width=2000 height=20>", 1000},
      {"<table border=1 width=810><tr><td>x</td></tr></table>", 5},
      // A word longer than the line runs on, as in a web browser.
      {"<p>a few words, then "
       "Averylongwordwithoutanyblankoranyotherplacetobreakitsothatitiswiderthantheview"
       "Averylongwordwithoutanyblankoranyotherplacetobreakitsothatitiswiderthantheview",
       100},
  };
  view_.resize(800, 600);
  for (const auto& c : wide) {
    view_.LoadFromString(QString::fromLatin1(c.page));
    QApplication::processEvents();
    auto* browser = qobject_cast<QTextBrowser*>(view_.ActiveViewer());
    ASSERT_NE(browser, nullptr);
    // The range of the bar is the width that lies outside the view, so it measures how much can be
    // scrolled to.
    EXPECT_GE(browser->horizontalScrollBar()->maximum(), c.least) << c.page;
  }
}

}  // namespace
}  // namespace tevra
