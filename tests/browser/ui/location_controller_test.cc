/*
 * Checks how a location becomes a command word, an opened document or an error. Locations enter
 * through OpenLocation, through Enter in the edit or through the file dialog, and the outcome is
 * read from the fake host's words, page, caption and errors and from the viewer. A missing file
 * makes a direct OpenLocation throw TViewerError, while the same failure after Enter is found in
 * the host's error list. Several tests change the current directory of the whole process, so the
 * fixture saves it first and puts it back at the end.
 */
#include "browser/ui/location_controller.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QDialog>
#include <QDir>
#include <QFileInfo>
#include <QLineEdit>
#include <QTabWidget>
#include <QTest>
#include <QToolButton>
#include <QVBoxLayout>
#include <memory>

#include "browser/ui/browser_widgets.h"
#include "platform/host.h"
#include "platform/prompts.h"
#include "support/fake_host.h"
#include "support/scripted_prompts.h"
#include "support/view_driver.h"
#include "viewer/ui/frame_viewer.h"

namespace tevra {
namespace {

using test::FixturePath;

QString Canonical(const QString& name) {
  // canonicalFilePath() is empty for a file that does not exist, which would equal CurrentFile()
  // with nothing loaded. Pass names of existing fixtures only.
  return QFileInfo(FixturePath(name)).canonicalFilePath();
}

class LocationControllerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    old_dir_ = QDir::currentPath();
    // The closing slash is needed: "%exedir%page2.htm" has no separator of its own between the
    // directory and the name.
    host_.exe_dir = QFileInfo(FixturePath("")).canonicalFilePath() + "/";
    // Page 1 and the caption "before" are values that opening a document would replace, so a test
    // can tell "left alone" from "set". The browser page is 0.
    host_.page = 1;
    host_.caption = QStringLiteral("before");
    auto* layout = new QVBoxLayout(&host_.window);
    widgets_.ED_Location = new QLineEdit;
    widgets_.HTMLViewer1 = new TFrameViewer;
    widgets_.BT_Search = new QToolButton;
    widgets_.BT_ReLoad = new QToolButton;
    widgets_.MNU_ImgCache = new QAction(&host_.window);
    widgets_.MNU_ImgCache->setCheckable(true);
    // Image caching starts switched on; the refresh test relies on it.
    widgets_.MNU_ImgCache->setChecked(true);
    layout->addWidget(widgets_.ED_Location);
    layout->addWidget(widgets_.HTMLViewer1);
    layout->addWidget(widgets_.BT_Search);
    layout->addWidget(widgets_.BT_ReLoad);
    host_.window.resize(800, 600);
    host_.window.show();
    TAppDirs dirs;
    dirs.ExeDir = host_.exe_dir.toStdString();
    controller_ = std::make_unique<TLocationController>(host_, widgets_, dirs);
    // The callback holds a plain pointer to the controller. Members are destroyed in reverse
    // order, so the controller goes before the host and the widgets it was given.
    host_.on_open = [c = controller_.get()](const QString& l) { c->OpenLocation(l); };
  }
  void TearDown() override { QDir::setCurrent(old_dir_); }

  // Types `text` into the location line and presses Enter, as the user does.
  void TypeLocation(const QString& text) {
    widgets_.ED_Location->setText(text);
    // keyClick delivers the key before it returns, so callers can check the result on the next
    // line.
    QTest::keyClick(widgets_.ED_Location, Qt::Key_Return);
  }

  QString old_dir_;
  test::TFakeHost host_;
  TBrowserWidgets widgets_;
  std::unique_ptr<TLocationController> controller_;
};

TEST_F(LocationControllerTest, SpecialNamesInAnyCaseRunTheirCommands) {
  struct {
    QString location, command;
  } cases[] = {{"TEVRA", "TEVRA"},
               {"tevra", "TEVRA"},
               {"Tevra", "TEVRA"},
               {"TEVRA RESULTS", "TEVRA RESULTS"},
               {"tevra results", "TEVRA RESULTS"},
               {"TEVRA Results", "TEVRA RESULTS"}};
  for (const auto& c : cases) {
    // Cleared on each pass, so the comparison below sees the words of this location alone.
    host_.words.clear();
    controller_->OpenLocation(c.location);
    EXPECT_EQ(host_.words, QStringList{c.command}) << c.location.toStdString();
  }
  EXPECT_EQ(host_.page, 1) << "the browser page is not shown for them";
  EXPECT_EQ(widgets_.HTMLViewer1->CurrentFile(), "");
}

TEST_F(LocationControllerTest, NamesThatAreNotSpecialAreFiles) {
  // One extra space before or after the word is enough to make it a file name, and the message
  // repeats the location with that space. The web address is looked up as a file too.
  for (const QString& location : QStringList{" TEVRA", "TEVRA ", "http://example.org/page.htm"}) {
    try {
      controller_->OpenLocation(location);
      // Reached only when nothing was thrown; the loop then goes on with the next location.
      ADD_FAILURE() << location.toStdString();
    } catch (const TViewerError& e) {
      EXPECT_EQ(QString::fromUtf8(e.what()), "Can't locate file: " + location);
    }
  }
  EXPECT_TRUE(host_.words.isEmpty());
}

TEST_F(LocationControllerTest, OpensAFileAtItsAnchor) {
  const QString location = FixturePath("page1.htm#end");
  controller_->OpenLocation(location);
  EXPECT_EQ(host_.page, 0);
  // The view reports the canonical path without "#end", while the line keeps the text as it was
  // passed in.
  EXPECT_EQ(widgets_.HTMLViewer1->CurrentFile(), Canonical("page1.htm"));
  EXPECT_EQ(widgets_.ED_Location->text(), location) << "the location with its anchor";
  EXPECT_EQ(widgets_.BT_Search->text(), "Search Screen");
  // The application may have no focus widget at all, for example when the window is not active, so
  // that case is accepted too.
  EXPECT_TRUE(widgets_.HTMLViewer1->ActiveViewer()->hasFocus() ||
              QApplication::focusWidget() == nullptr);
}

TEST_F(LocationControllerTest, ExeDirMacroAndRelativeLocations) {
  controller_->OpenLocation("%exedir%page2.htm");
  EXPECT_EQ(widgets_.HTMLViewer1->CurrentFile(), Canonical("page2.htm"));
  // The line shows the location with the macro already replaced.
  EXPECT_EQ(widgets_.ED_Location->text(), host_.exe_dir + "page2.htm");

  // No drive is put in front: a bare name is found in the current directory.
  QDir::setCurrent(FixturePath("sub"));
  // The file is found although its name is in lower case, and the line keeps the spelling that was
  // given.
  controller_->OpenLocation("PAGE.HTM");
  EXPECT_EQ(widgets_.HTMLViewer1->CurrentFile(), Canonical("sub/page.htm"));
  EXPECT_EQ(widgets_.ED_Location->text(), "PAGE.HTM");
}

TEST_F(LocationControllerTest, MissingFileKeepsLineCaptionAndDocument) {
  controller_->OpenLocation(FixturePath("page2.htm"));
  widgets_.ED_Location->setText("typed");
  // Set back to 1 because the first open made it 0; the check below then proves that the failed
  // open switched the page itself.
  host_.page = 1;
  const QString missing = FixturePath("nothere.htm");
  try {
    controller_->OpenLocation(missing + "#a");
    ADD_FAILURE();
  } catch (const TViewerError& e) {
    // The message names the file without "#a".
    EXPECT_EQ(QString::fromUtf8(e.what()), "Can't locate file: " + missing);
  }
  EXPECT_EQ(host_.page, 0) << "the browser page is showing";
  EXPECT_EQ(widgets_.ED_Location->text(), "typed");
  EXPECT_EQ(host_.caption, "before");
  EXPECT_EQ(widgets_.HTMLViewer1->CurrentFile(), Canonical("page2.htm"));
}

TEST_F(LocationControllerTest, BlankLocationsAreIgnored) {
  // A tab or character 1 at the front makes the location blank whatever follows. A leading space
  // does not: " TEVRA" in an earlier test is looked up as a file, and only the space by itself is
  // blank.
  for (const QString& blank : QStringList{"", " ", "\t/etc/x", QString(QChar(1)) + "x"}) {
    controller_->OpenLocation(blank);
  }
  EXPECT_EQ(host_.page, 1);
  EXPECT_TRUE(host_.words.isEmpty());
}

TEST_F(LocationControllerTest, EnterMakesTheTypedDirectoryCurrent) {
  QDir::setCurrent(FixturePath(""));
  // Enter makes "sub" current, and from there "sub/page.htm" would mean sub/sub/page.htm. The
  // document must open all the same.
  TypeLocation("sub/page.htm");
  EXPECT_TRUE(host_.errors.isEmpty()) << host_.errors.join("; ").toStdString();
  EXPECT_EQ(QDir::currentPath(), QFileInfo(FixturePath("sub")).canonicalFilePath());
  EXPECT_EQ(widgets_.HTMLViewer1->CurrentFile(), Canonical("sub/page.htm"));

  // An absolute path moves the current directory as well, here from "sub" back to the fixture
  // folder.
  TypeLocation(FixturePath("page2.htm"));
  EXPECT_EQ(QDir::currentPath(), QFileInfo(FixturePath("")).canonicalFilePath());
  EXPECT_EQ(widgets_.ED_Location->text(), FixturePath("page2.htm"));

  QChar other('a');
  // The key is passed by reference, so the handler could change it; an ordinary letter must come
  // back as it was.
  controller_->ED_LocationKeyPress(other);
  EXPECT_EQ(other, QChar('a')) << "other keys are left to the edit";
}

TEST_F(LocationControllerTest, EnterOnEmptyLineOrBadDirectory) {
  QDir::setCurrent(FixturePath(""));
  TypeLocation("");
  // Still 1, so Enter on an empty line does not even bring up the browser page.
  EXPECT_EQ(host_.page, 1);
  EXPECT_TRUE(host_.errors.isEmpty());

  TypeLocation("nosuchdir/page.htm");
  // One report, although both the directory and the file in it are missing. The current directory
  // stays where it was.
  ASSERT_EQ(host_.errors.size(), 1) << "the directory cannot be made current";
  EXPECT_EQ(host_.errors[0], "Can't locate file: nosuchdir/page.htm");
  EXPECT_EQ(widgets_.HTMLViewer1->CurrentFile(), "");
  EXPECT_EQ(QDir::currentPath(), QFileInfo(FixturePath("")).canonicalFilePath());
  // A web address typed into the line is a file name like any other.
  TypeLocation("http://example.org/page.htm");
  ASSERT_EQ(host_.errors.size(), 2);
  EXPECT_EQ(host_.errors[1], "Can't locate file: http://example.org/page.htm");
}

TEST_F(LocationControllerTest, CtrlCInTheLineCopiesItsSelection) {
  widgets_.ED_Location->setText("/some/where.htm");
  widgets_.ED_Location->setSelection(0, 5);
  QApplication::clipboard()->setText("old");
  // With Shift held as well nothing is copied: the modifiers must be Ctrl alone.
  controller_->ED_LocationKeyUp(Qt::Key_C, Qt::ControlModifier | Qt::ShiftModifier);
  EXPECT_EQ(QApplication::clipboard()->text(), "old");
  controller_->ED_LocationKeyUp(Qt::Key_C, Qt::ControlModifier);
  // Five characters from position 0 of "/some/where.htm" are "/some".
  EXPECT_EQ(QApplication::clipboard()->text(), "/some");
}

TEST_F(LocationControllerTest, OpenFileStartsInTheCurrentDocumentsFolder) {
  // An empty name stands for a cancelled dialog. With no document open the dialog starts in the
  // program's directory.
  host_.prompts.answers.push_back(QString());  // cancelled
  controller_->MNU_OpenClick();
  ASSERT_EQ(host_.prompts.asked.size(), 1u);
  const TFileDialogRequest& first = host_.prompts.asked[0].file;
  EXPECT_EQ(first.start_dir, host_.exe_dir);
  EXPECT_EQ(first.default_suffix, "htm");
  // The text alternates a description and its patterns, separated by bars.
  EXPECT_EQ(first.filter,
            "HTML files|*.htm;*.html;*.htx|Image files|*.GIF;*.JPG;*.BMP;*.PNG|GIF Pictures|*.GIF|"
            "JPEG Pictures|*.JPG|BMP Pictures|*.BMP|PNG Pictures|*.PNG|ALL Files|*.*");
  EXPECT_EQ(widgets_.HTMLViewer1->CurrentFile(), "");

  controller_->OpenLocation(FixturePath("sub/page.htm"));
  // sub/page.htm is open now, so the dialog must start in "sub", although the file answered lies
  // one level above.
  host_.prompts.answers.push_back(FixturePath("pic.png"));
  controller_->MNU_OpenClick();
  EXPECT_EQ(host_.prompts.asked[1].file.start_dir,
            QFileInfo(FixturePath("sub")).canonicalFilePath());
  EXPECT_EQ(widgets_.HTMLViewer1->CurrentFile(), Canonical("pic.png"));
  EXPECT_EQ(widgets_.ED_Location->text(), FixturePath("pic.png"));
}

TEST_F(LocationControllerTest, RefreshReloadsFromTheDocumentsFolder) {
  // Refreshing without a document is no error; it disables the button, and the refresh further
  // down must enable it again.
  controller_->BT_ReLoadClick();
  EXPECT_FALSE(widgets_.BT_ReLoad->isEnabled()) << "nothing loaded";

  controller_->OpenLocation(FixturePath("sub/page.htm"));
  // Moves away from the document's folder, so that finding "sub" current afterwards can only come
  // from the refresh.
  QDir::setCurrent("/");
  controller_->BT_ReLoadClick();
  EXPECT_TRUE(widgets_.BT_ReLoad->isEnabled());
  EXPECT_EQ(QDir::currentPath(), QFileInfo(FixturePath("sub")).canonicalFilePath());
  // The cache count after a refresh follows the check mark: 5 when checked, 0 when not.
  EXPECT_EQ(widgets_.HTMLViewer1->ImageCacheCount(), 5);

  widgets_.MNU_ImgCache->setChecked(false);
  controller_->BT_ReLoadClick();
  EXPECT_EQ(widgets_.HTMLViewer1->ImageCacheCount(), 0);
}

TEST_F(LocationControllerTest, CloseFileLeavesTheBareTitle) {
  controller_->OpenLocation(FixturePath("page1.htm"));
  // A second document gives the history an entry to go back to; closing must drop that as well as
  // the document.
  controller_->OpenLocation(FixturePath("page2.htm"));
  controller_->MNU_CloseFileClick();
  EXPECT_EQ(host_.caption, "TEVRA");
  EXPECT_EQ(widgets_.ED_Location->text(), "");
  EXPECT_EQ(widgets_.HTMLViewer1->CurrentFile(), "");
  EXPECT_FALSE(widgets_.HTMLViewer1->BackButtonEnabled());
  EXPECT_FALSE(widgets_.HTMLViewer1->FwdButtonEnabled());
}

TEST_F(LocationControllerTest, WindowIsDisabledWhileTheViewLoads) {
  // Starts as true, so the test also fails if the callback is never called.
  bool enabled_during_load = true;
  widgets_.HTMLViewer1->OnHistoryChange = [&] { enabled_during_load = host_.window.isEnabled(); };
  controller_->OpenLocation(FixturePath("page2.htm"));
  EXPECT_FALSE(enabled_during_load);
  EXPECT_TRUE(host_.window.isEnabled());
}

TEST_F(LocationControllerTest, CaptionFollowsTitleOrFile) {
  controller_->OpenLocation(FixturePath("page2.htm"));
  controller_->ShowCurrentDocument();
  // The title is used when the page has one; top.htm below has none, so its full canonical path
  // takes that place.
  EXPECT_EQ(host_.caption, "TEVRA - Page Two & more");
  controller_->OpenLocation(FixturePath("top.htm"));  // no title
  controller_->ShowCurrentDocument();
  EXPECT_EQ(host_.caption, "TEVRA - " + Canonical("top.htm"));
  EXPECT_EQ(widgets_.ED_Location->text(), Canonical("top.htm"));
}

}  // namespace
}  // namespace tevra
