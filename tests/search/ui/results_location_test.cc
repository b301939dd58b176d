// The location line while the results page of this run's search is shown ("TEVRA Results"),
// however the page was reached, and the two commands that read it: Add Bookmark and Save As.
#include <gtest/gtest.h>

#include <QAction>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>

#include "app/main_window_widgets.h"
#include "app/tfm_platform.h"
#include "core/app_dirs.h"
#include "platform/prompts.h"
#include "search/ui/search_controller.h"
#include "search/ui/search_page.h"
#include "support/scripted_prompts.h"
#include "support/search_wait.h"
#include "support/window_parts.h"
#include "support/window_test.h"
#include "viewer/ui/frame_viewer.h"

namespace tevra {
namespace {

using test::Ui;

// The settings files and bees.htm are written here, ahead of the tests' call to Shown(). That one
// document holds the word "queen", which the tests search for.
class ResultsLocationTest : public test::TWindowTest {
 protected:
  void SetUp() override {
    TWindowTest::SetUp();
    Write("TEVRA.INI", "[TEVRA]\nDirectory=%exedir%docs\nFSize=0\n");
    Write("QXACCESS.INI", "[Advance]\nALL_Enabled=1\n");
    Write("docs/bees.htm", "<title>Bees</title>The queen of the hive.");
  }

  // Drives the page as a user would: page 1, keywords, Start, then a wait, because the search goes
  // on after the click returns. A failed ASSERT in here ends only this helper, not the calling
  // test, so the tests go on to check the state themselves.
  void SearchFor(TFM_PlatForm& w, const QString& keywords) {
    w.ShowPage(1);
    Ui(w).SearchPage->ED_SearchString->setText(keywords);
    Ui(w).SearchPage->BT_Start->click();
    ASSERT_TRUE(test::WaitForSearch(*w.SearchController));
  }
  QString Location(TFM_PlatForm& w) { return Ui(w).ED_Location->text(); }
};

TEST_F(ResultsLocationTest, TheResultsPageIsTevraResultsHoweverItIsReached) {
  TFM_PlatForm& w = Shown();
  SearchFor(w, "queen");
  // canonicalFilePath() gives an empty string for a file that does not exist, so this must come
  // after the search has written the page.
  const QString results = QFileInfo(exe_dir_ + "QXRESULT.HTM").canonicalFilePath();
  ASSERT_EQ(Ui(w).HTMLViewer1->CurrentFile(), results);
  EXPECT_EQ(Location(w), "TEVRA Results");

  w.OpenLocation(exe_dir_ + "docs/bees.htm");
  // A location opened by path is shown as it was given, while going forward to it through the
  // history shows the canonical path. The two differ when the folder is reached through a symbolic
  // link.
  EXPECT_EQ(Location(w), exe_dir_ + "docs/bees.htm");
  Ui(w).BT_Prev->click();
  EXPECT_EQ(Location(w), "TEVRA Results");
  Ui(w).BT_Next->click();
  EXPECT_EQ(Location(w), QFileInfo(exe_dir_ + "docs/bees.htm").canonicalFilePath());
  Ui(w).HistoryItems[1]->trigger();  // the results page, one entry back
  EXPECT_EQ(Location(w), "TEVRA Results");
  w.OpenLocation(exe_dir_ + "docs/bees.htm");
  // The name typed in lower case still leads to the results page, and the line then shows its
  // usual spelling.
  w.OpenLocation(QStringLiteral("tevra results"));
  EXPECT_EQ(Location(w), "TEVRA Results");
  Ui(w).BT_ReLoad->click();
  EXPECT_EQ(Location(w), "TEVRA Results");
}

TEST_F(ResultsLocationTest, AddBookmarkAsksToSaveAndSaveAsWritesThePageFromMemory) {
  TFM_PlatForm& w = Shown();
  SearchFor(w, "queen");
  ASSERT_EQ(Location(w), "TEVRA Results");

  Ui(w).AddBookmark1->trigger();
  ASSERT_EQ(prompts_.asked.size(), 1u);
  EXPECT_EQ(prompts_.asked[0].text, "Please save your search results first before bookmarking");
  EXPECT_FALSE(QFile::exists(exe_dir_ + "BOOKMARK.TXT"));

  // The file on disk may have changed since; the page in memory is what is saved.
  const QByteArray page = Read(exe_dir_ + "QXRESULT.HTM");
  // The bytes are read before this overwrite. A Save As that copied the file from disk would write
  // "changed on disk" and fail the comparison with page.
  Write("QXRESULT.HTM", "changed on disk");
  const QString copy = exe_dir_ + "kept.htm";
  // The scripted answer to the coming save prompt. The list of prompts keeps growing: entry 0 is
  // the bookmark message, entry 1 the save prompt.
  prompts_.answers = {copy};
  Ui(w).MNU_SAVE->trigger();
  ASSERT_EQ(prompts_.asked.size(), 2u);
  EXPECT_EQ(prompts_.asked[1].kind, "save");
  EXPECT_EQ(prompts_.asked[1].file.file_name, "UNTITLED.HTM");
  EXPECT_EQ(Read(copy), page);
  EXPECT_EQ(Location(w), copy);

  // The saved copy is an ordinary document: it can be bookmarked.
  Ui(w).AddBookmark1->trigger();
  EXPECT_TRUE(Read(exe_dir_ + "BOOKMARK.TXT")
                  .startsWith(QFileInfo(copy).canonicalFilePath().toUtf8() + " "));
}

TEST_F(ResultsLocationTest, AResultsFileOfAnEarlierRunIsAnOrdinaryDocument) {
  // Same name and folder as the page a search writes, but no search has run in this window, so the
  // line shows the path and Save As offers the file's own name instead of UNTITLED.HTM.
  const QString old = Write("QXRESULT.HTM", "<title>Old results</title>old");
  TFM_PlatForm& w = Shown();
  Ui(w).BT_Index->click();
  ASSERT_EQ(Ui(w).HTMLViewer1->CurrentFile(), QFileInfo(old).canonicalFilePath());
  EXPECT_EQ(Location(w), old);
  Ui(w).MNU_SAVE->trigger();
  ASSERT_EQ(prompts_.asked.size(), 1u);
  EXPECT_EQ(prompts_.asked[0].file.file_name, "QXRESULT.HTM");
}

TEST_F(ResultsLocationTest, WhileASearchRunsOnlyStopExitAndHarmlessCommandsAreEnabled) {
  TFM_PlatForm& w = Shown();
  const TMainWindowWidgets& ui = Ui(w);
  // Remembered rather than assumed, because the end of the search must bring back the earlier
  // state, whichever it was.
  const bool print_before = EnabledAsSet(ui.MNU_Print);
  w.ShowPage(1);
  ui.SearchPage->ED_SearchString->setText("queen");
  ui.SearchPage->BT_Start->click();
  // The click returns with the search still going, so the checks up to WaitForSearch see the busy
  // window.
  ASSERT_TRUE(w.SearchController->Searching());
  for (QWidget* b : std::initializer_list<QWidget*>{ui.BT_Home, ui.BT_Search, ui.BT_ReLoad,
                                                    ui.BT_Open, ui.BT_Print, ui.BT_Prev})
    EXPECT_FALSE(b->isEnabled()) << b->objectName().toStdString();
  for (QAction* a : {ui.GoHome1, ui.MNU_SrhToggle, ui.MNU_Open, ui.MNU_Print, ui.MNU_SrhDef,
                     ui.Fonts, ui.MNU_Back})
    EXPECT_FALSE(EnabledAsSet(a)) << a->objectName().toStdString();
  EXPECT_TRUE(ui.BT_EXIT->isEnabled());
  EXPECT_TRUE(ui.MNU_Exit->isEnabled());
  EXPECT_TRUE(ui.SearchPage->BT_STOP->isEnabled());
  EXPECT_TRUE(EnabledAsSet(ui.MNU_ViewToolBar));
  // F1 would leave the search page unseen; it waits.
  QTest::keyClick(&w, Qt::Key_F1);
  EXPECT_EQ(w.CurrentPage(), 1);

  ASSERT_TRUE(test::WaitForSearch(*w.SearchController));
  EXPECT_EQ(Location(w), "TEVRA Results");
  for (QWidget* b : std::initializer_list<QWidget*>{ui.BT_Home, ui.BT_Search, ui.BT_ReLoad})
    EXPECT_TRUE(b->isEnabled()) << b->objectName().toStdString();
  EXPECT_TRUE(EnabledAsSet(ui.GoHome1));
  EXPECT_EQ(EnabledAsSet(ui.MNU_Print), print_before);
  EXPECT_FALSE(ui.BT_Prev->isEnabled());  // the results page is the first document
}

}  // namespace
}  // namespace tevra
