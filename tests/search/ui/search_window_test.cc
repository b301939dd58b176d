// A search in the main window, from the keyword field to the results page in the document view
// and from its links into the documents.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QTextBrowser>
#include <QTextCursor>
#include <QTextDocument>
#include <QTimer>
#include <filesystem>

#include "app/tfm_platform.h"
#include "core/app_dirs.h"
#include "platform/prompts.h"
#include "search/file_scan.h"
#include "search/ui/search_controller.h"
#include "search/ui/search_page.h"
#include "search/ui/search_prefs_dialog.h"
#include "support/scripted_prompts.h"
#include "support/search_wait.h"
#include "support/window_parts.h"
#include "support/window_test.h"
#include "viewer/ui/frame_viewer.h"

namespace tevra {
namespace {

using test::Ui;

using ::testing::HasSubstr;

// The tests run whole searches in a shown main window: documents are written under the program's
// folder, keywords are entered on the search page, and the results page is then read in the
// document view. `SetUp` points the search at docs, so whatever a test writes there is the
// collection; the two sample tests overwrite those settings with the demo's own. `SearchFor`
// returns once the scan has ended, and `ClickLink` acts on whichever document is shown at that
// moment, so a results page must be open before it is called.
class SearchWindowTest : public test::TWindowTest {
 protected:
  void SetUp() override {
    // Runs first, because the lines below use the base class's folder and its `Write`.
    TWindowTest::SetUp();
    QDir(exe_dir_).mkpath(QStringLiteral("docs"));
    Write("TEVRA.INI", "[TEVRA]\nDirectory=%exedir%docs\nFSize=0\n");
  }

  // Types the keywords on the search page and presses Enter.
  void SearchFor(TFM_PlatForm& w, const QString& keywords) {
    // Page 1 is the search page; a finished search brings the window back to page 0, the document
    // view.
    w.ShowPage(1);
    Ui(w).SearchPage->ED_SearchString->setFocus();
    Ui(w).SearchPage->ED_SearchString->setText(keywords);
    QTest::keyClick(Ui(w).SearchPage->ED_SearchString, Qt::Key_Return);
    // An ASSERT in a helper leaves only the helper and the calling test runs on, so tests check
    // the shown file themselves before they use the results.
    ASSERT_TRUE(test::WaitForSearch(*w.SearchController));
  }

  // Clicks the link whose text is `text` in the shown document.
  void ClickLink(TFM_PlatForm& w, const QString& text) {
    auto* browser = qobject_cast<QTextBrowser*>(Ui(w).HTMLViewer1->ActiveViewer());
    ASSERT_NE(browser, nullptr);
    // find() returns the first match, so the text must not appear earlier in the page outside the
    // link.
    const QTextCursor at = browser->document()->find(text);
    ASSERT_FALSE(at.isNull()) << text.toStdString();
    QTextCursor middle = at;
    // Aims inside the link and not at its edge. For "Odd one", seven characters from position s,
    // the middle is (s + s + 7) / 2 = s + 3.
    middle.setPosition((at.selectionStart() + at.selectionEnd()) / 2);
    browser->setTextCursor(middle);
    // Scrolling comes before cursorRect(), which gives viewport coordinates and would be out of
    // date after a scroll.
    browser->ensureCursorVisible();
    const QPoint point = browser->cursorRect(middle).center();
    QTest::mouseClick(browser->viewport(), Qt::LeftButton, {}, point);
    QCoreApplication::processEvents();
  }
};

TEST_F(SearchWindowTest, EnterShowsTheResultsPageWithDecodedTitles) {
  // The same letter in two encodings: the single byte E9 here, the UTF-8 pair C3 A9 in the next
  // file. Both titles must show it alike.
  Write("docs/latin.htm", "<TITLE>Caf\xE9 latin</TITLE>the computer room");
  Write("docs/utf8.htm", "<TITLE>Caf\xC3\xA9 utf8</TITLE>computer na\xC3\xAFve");
  // Lacks the keyword, so the count on the page must be 2 and not 3.
  Write("docs/other.htm", "<TITLE>Other</TITLE>nothing here");
  TFM_PlatForm& w = Shown();
  SearchFor(w, QStringLiteral("computer"));

  const QString result_file = QString::fromStdString(w.ResultFile);
  EXPECT_EQ(result_file, exe_dir_ + "QXRESULT.HTM");
  EXPECT_EQ(w.CurrentPage(), 0);
  EXPECT_EQ(Ui(w).HTMLViewer1->CurrentFile(), result_file);
  EXPECT_EQ(Ui(w).HTMLViewer1->DocumentTitle(), "Search Results for computer");
  EXPECT_EQ(w.SearchController->FindText, "computer");
  Ui(w).HTMLViewer1->SelectAll();
  const QString shown = Ui(w).HTMLViewer1->SelectedText();
  EXPECT_THAT(shown.toStdString(), HasSubstr("2 documents found"));
  EXPECT_THAT(shown.toStdString(), HasSubstr("Caf\xC3\xA9 latin"));
  EXPECT_THAT(shown.toStdString(), HasSubstr("Caf\xC3\xA9 utf8"));
  EXPECT_THAT(shown.toStdString(), HasSubstr("computer na\xC3\xAFve"));
  EXPECT_THAT(prompts_.asked, ::testing::IsEmpty());

  // "TEVRA RESULTS" and the Search Results button show the page again.
  Ui(w).HTMLViewer1->Clear();
  EXPECT_TRUE(w.RunCommandWord(QStringLiteral("TEVRA RESULTS")));
  EXPECT_EQ(Ui(w).HTMLViewer1->CurrentFile(), result_file);
  Ui(w).HTMLViewer1->Clear();
  Ui(w).BT_Index->click();
  EXPECT_EQ(Ui(w).HTMLViewer1->CurrentFile(), result_file);

  // So does a later run of the program.
  window_.reset();
  // `w` refers to a destroyed window from here on. The new one can find the results only through
  // the file on disk.
  TFM_PlatForm& again = Shown();
  Ui(again).BT_Index->click();
  EXPECT_EQ(Ui(again).HTMLViewer1->CurrentFile(), result_file);
  EXPECT_THAT(prompts_.asked, ::testing::IsEmpty());
}

TEST_F(SearchWindowTest, LinksOfTheResultsPageOpenTheirDocuments) {
  // In a URL, '#' starts a fragment and '%' an escape, so the link opens this file only if the
  // name is encoded on the page and decoded again on the click.
  const QString odd = Write("docs/Odd #1 50%.htm", "<TITLE>Odd one</TITLE>computer");
  TFM_PlatForm& w = Shown();
  w.resize(900, 700);
  SearchFor(w, QStringLiteral("computer"));
  ASSERT_EQ(Ui(w).HTMLViewer1->CurrentFile(), QString::fromStdString(w.ResultFile));

  ClickLink(w, QStringLiteral("Odd one"));
  EXPECT_EQ(Ui(w).HTMLViewer1->CurrentFile(), odd);

  // The first click replaced the results page in the view, so it has to be brought back before the
  // second link can be found.
  w.RunCommandWord(QStringLiteral("TEVRA RESULTS"));
  ClickLink(w, odd.toLower());  // the italic link shows the path in lower case
  EXPECT_EQ(Ui(w).HTMLViewer1->CurrentFile(), odd);
}

TEST_F(SearchWindowTest, ClosingTheWindowEndsARunningScan) {
  for (int i = 0; i < 20; ++i) Write(QStringLiteral("docs/d%1.htm").arg(i), "computer");
  TFM_PlatForm& w = Shown();
  // Queued before the search starts and run when events are next processed, so the close arrives
  // while the scan is under way.
  QTimer::singleShot(0, &w, [&w] { w.close(); });
  SearchFor(w, QStringLiteral("computer"));
  EXPECT_TRUE(w.FileScan1->Aborted);
  // Fewer than the 20 matching files shows that the scan stopped early and did not merely finish
  // before the close.
  EXPECT_LT(w.FileScan1->FoundFiles.size(), 20u);
  EXPECT_FALSE(w.SearchController->Searching());
}

TEST_F(SearchWindowTest, TheSampleCollectionShowsTitlesAndSummaries) {
  // The bundle as it is shipped: the program beside the demo collection and its settings.
  namespace fs = std::filesystem;
  // `SetUp` has already written a TEVRA.INI. Without overwrite_existing the copy would throw on
  // it, and the demo settings would not be in force.
  fs::copy(fs::path(TEVRA_SOURCE_DIR) / "sample", exe_dir_.toStdString(),
           fs::copy_options::recursive | fs::copy_options::overwrite_existing);
  TFM_PlatForm& w = Shown();
  SearchFor(w, QStringLiteral("honey"));
  ASSERT_EQ(Ui(w).HTMLViewer1->CurrentFile(), QString::fromStdString(w.ResultFile));
  const auto& lines = w.ResultLines;
  int documents = 0;
  // Written as i + 1 < size so that the summary line after each title exists, and so that an empty
  // list does not wrap around.
  for (size_t i = 0; i + 1 < lines.size(); ++i) {
    // rfind with position 0 tests for a prefix: only lines that begin a result entry are counted.
    if (lines[i].rfind("<B><A HREF=", 0) != 0) continue;
    ++documents;
    EXPECT_THAT(lines[i], ::testing::Not(HasSubstr("NO TITLE")));
    // The tag alone has 12 characters, so the line must be longer than 32; an empty summary fails.
    EXPECT_GT(lines[i + 1].size(), std::string("<BLOCKQUOTE>").size() + 20) << lines[i + 1];
  }
  EXPECT_GE(documents, 2);
  EXPECT_THAT(lines[2], HasSubstr(std::to_string(documents) + " documents found"));
}

// The demo collection's Windows-1252 recipe page is found by the accented keyword as typed, with
// the demo settings' "every encoding" on; turned off in the preferences, only the UTF-8 page is.
TEST_F(SearchWindowTest, AnAccentedKeywordFindsTheSamplesPagesInEveryEncoding) {
  const QString sample = QStringLiteral(TEVRA_SOURCE_DIR "/sample/");
  QDirIterator it(sample, QDir::Files, QDirIterator::Subdirectories);
  while (it.hasNext()) {
    const QString file = it.next();
    const QString target = exe_dir_ + QDir(sample).relativeFilePath(file);
    QDir().mkpath(QFileInfo(target).path());
    // QFile::copy() does not overwrite, and the settings file from `SetUp` is in the way.
    QFile::remove(target);
    ASSERT_TRUE(QFile::copy(file, target)) << target.toStdString();
  }
  TFM_PlatForm& w = Shown();
  // The settings from `SetUp` do not contain this key, so this also confirms that the demo's file
  // was read.
  ASSERT_TRUE(w.SearchSettings.AnyEncoding);
  EXPECT_FALSE(Ui(w).SearchPage->CHK_Convert->isEnabled());  // entities are found anyway
  SearchFor(w, QStringLiteral("cr\u00e8me"));
  const QString docs = exe_dir_ + "docs/";
  // A superset check, since other demo pages may contain the word too; the check after the second
  // search is exact.
  EXPECT_THAT(Ui(w).SearchPage->FoundFilesListBox1->Lines(),
              ::testing::IsSupersetOf({docs + "kitchen/recettes.htm", docs + "kitchen/kuchen.htm",
                                       docs + "kitchen/index.htm"}));
  Ui(w).HTMLViewer1->SelectAll();
  EXPECT_THAT(Ui(w).HTMLViewer1->SelectedText().toStdString(), HasSubstr("Recettes"));

  w.SetModalRunner([](QDialog& dialog) {
    // A cast to a reference throws if some other dialog opens, so the test cannot go on with the
    // wrong one.
    auto& prefs = dynamic_cast<TFM_SrhDefault&>(dialog);
    EXPECT_TRUE(prefs.CHK_AnyEncoding->isChecked());
    prefs.CHK_AnyEncoding->setChecked(false);
    return int(QDialog::Accepted);
  });
  Ui(w).MNU_SrhDef->trigger();
  EXPECT_TRUE(Ui(w).SearchPage->CHK_Convert->isEnabled());
  // Entity conversion is a choice again once "every encoding" is off. It is switched off as well,
  // so that pages spelling the letter as an entity do not match.
  Ui(w).SearchPage->CHK_Convert->setChecked(false);
  SearchFor(w, QStringLiteral("cr\u00e8me"));
  EXPECT_THAT(Ui(w).SearchPage->FoundFilesListBox1->Lines(),
              ::testing::ElementsAre(docs + "kitchen/kuchen.htm"));
  EXPECT_THAT(prompts_.asked, ::testing::IsEmpty());
}

}  // namespace
}  // namespace tevra
