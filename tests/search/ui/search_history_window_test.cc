// The keyword field's history in the main window: searches are remembered as they start, kept in
// the settings file, offered again after a restart and cleared on request.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <QAbstractItemView>
#include <QAction>
#include <QComboBox>
#include <QCompleter>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QMenu>
#include <QTemporaryDir>
#include <QTest>

#include "app/tfm_platform.h"
#include "core/app_dirs.h"
#include "core/ini_document.h"
#include "search/search_history.h"
#include "search/ui/search_history_controller.h"
#include "search/ui/search_page.h"
#include "support/scripted_prompts.h"
#include "support/search_wait.h"
#include "support/window_parts.h"
#include "support/window_test.h"

namespace tevra {
namespace {

using test::Ui;
using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::Not;

// Each test starts from the same small settings file, and its helpers look at the history from two
// sides: MenuTexts reads what the window offers, IniText what has reached the disk. The [SrhPath]
// entry Other is what the tests pick as "- Other" in the directory field.
class SearchHistoryWindowTest : public test::TWindowTest {
 protected:
  void SetUp() override {
    TWindowTest::SetUp();
    QDir(exe_dir_).mkpath(QStringLiteral("other"));
    QDir(exe_dir_).mkpath(QStringLiteral("docs"));
    Settings("[TEVRA]\nDirectory=%exedir%docs\nFSize=0\n[SrhPath]\nOther=%exedir%other\n");
  }

  // A new window, as at the next start of the program.
  TFM_PlatForm& Started() {
    // The old window is destroyed before the next is made, so a reference from an earlier call
    // dangles from here on.
    window_.reset();
    return Shown();
  }

  // The type is an index into CB_SearchType. A failed ASSERT leaves only this helper, and the
  // calling test runs on.
  void Search(TFM_PlatForm& w, const QString& keywords, int type, const QString& directory) {
    TSearchPage& page = *Ui(w).SearchPage;
    w.ShowPage(1);
    page.ED_SearchString->setText(keywords);
    page.CB_SearchType->setCurrentIndex(type);
    page.DirTreeLimit->setEditText(directory);
    QTest::keyClick(page.ED_SearchString, Qt::Key_Return);
    ASSERT_TRUE(test::WaitForSearch(*w.SearchController));
  }

  QStringList MenuTexts(TFM_PlatForm& w) {
    w.SearchHistory->ShowHistoryMenu();
    QMenu* menu = w.SearchHistory->HistoryMenu();
    QStringList texts;
    // Separators are skipped and only the text before a tab is kept. Ampersands stay doubled, as
    // the action holds them.
    for (QAction* a : menu->actions())
      if (!a->isSeparator()) texts << a->text().section(QLatin1Char('\t'), 0, 0);
    menu->hide();
    return texts;
  }

  // The file is loaded anew on each call, so the result doesn't depend on what the window holds in
  // memory.
  std::string IniText() const {
    return TIniDocument::Load((exe_dir_ + "TEVRA.INI").toStdString()).Text();
  }
};

TEST_F(SearchHistoryWindowTest, SearchesAreKeptAcrossARestartAndComeBackWithTheirSettings) {
  {
    TFM_PlatForm& w = Started();
    Search(w, "moon", 0, exe_dir_ + "docs");
    Search(w, "sun & stars", 2, "- Other");
    // The repeat replaces the first "moon" and moves to the front: two entries remain, and the
    // first now has type 1 instead of 0.
    Search(w, "moon", 1, exe_dir_ + "docs");
    // Written as each search started, without Save Options.
    EXPECT_THAT(IniText(), HasSubstr("[SearchHistory]\nKeywords1=\"moon\"\nType1=1\n"));
  }
  TFM_PlatForm& w = Started();
  TSearchPage& page = *Ui(w).SearchPage;
  // A single ampersand in a menu text would mark a shortcut letter, so the menu doubles it; the
  // field gets the single one back.
  EXPECT_THAT(MenuTexts(w), ElementsAre("moon", "sun && stars", "Clear history"));

  w.ShowPage(1);
  page.ED_SearchString->setFocus();
  page.ED_SearchString->clear();
  // The Down key opens the list; its second item puts back keywords, type and directory.
  QTest::keyClick(page.ED_SearchString, Qt::Key_Down);
  QMenu* menu = w.SearchHistory->HistoryMenu();
  ASSERT_TRUE(menu->isVisible());
  // Triggering an action from code doesn't close the menu, hence the hide that follows.
  menu->actions().at(1)->trigger();
  menu->hide();
  EXPECT_EQ(page.ED_SearchString->text(), "sun & stars");
  EXPECT_EQ(page.CB_SearchType->currentIndex(), 2);
  EXPECT_EQ(page.DirTreeLimit->currentText(), "- Other");

  QAction* clear = menu->findChild<QAction*>(QStringLiteral("MNU_ClearHistory"));
  ASSERT_NE(clear, nullptr);
  clear->trigger();
  EXPECT_TRUE(w.SearchHistory->History().empty());
  // Clearing removes the whole section, while the other sections stay.
  EXPECT_THAT(IniText(), Not(HasSubstr("SearchHistory")));
  EXPECT_THAT(IniText(), HasSubstr("[SrhPath]\nOther=%exedir%other"));
  EXPECT_THAT(MenuTexts(w), ElementsAre("No earlier searches", "Clear history"));
}

TEST_F(SearchHistoryWindowTest, EnterStartsTheSearchWhileCompletionsAreOffered) {
  TFM_PlatForm& w = Started();
  Search(w, "moon", 0, exe_dir_ + "docs");
  TSearchPage& page = *Ui(w).SearchPage;
  w.ShowPage(1);
  page.ED_SearchString->clear();
  page.ED_SearchString->setFocus();
  // Typed key by key, because a completer doesn't open its popup for text set with setText.
  QTest::keyClicks(page.ED_SearchString, "mo");
  QAbstractItemView* offered = page.ED_SearchString->completer()->popup();
  ASSERT_TRUE(offered->isVisible());
  // The open popup receives the keys, so Return goes there. The search must use the typed "mo",
  // not the offered "moon".
  QTest::keyClick(offered, Qt::Key_Return);
  ASSERT_TRUE(test::WaitForSearch(*w.SearchController));
  EXPECT_FALSE(offered->isVisible());
  ASSERT_FALSE(w.SearchHistory->History().empty());
  EXPECT_EQ(w.SearchHistory->History().front().keywords, "mo");
}

TEST_F(SearchHistoryWindowTest, AFixedDirectoryIsNotChangedByAnEarlierSearch) {
  QFile f(exe_dir_ + "TEVRA.INI");
  ASSERT_TRUE(f.open(QIODevice::Append));
  f.write(
      "[TEVRA]\nDIR_RO=1\n[SearchHistory]\nKeywords1=\"moon\"\nType1=1\nDirectory1=\"/"
      "elsewhere\"\n");
  // Closing flushes the added lines before the window reads the file.
  f.close();
  TFM_PlatForm& w = Started();
  TSearchPage& page = *Ui(w).SearchPage;
  const QString fixed = page.DirTreeLimit->currentText();
  // Entries count from 0 here but from 1 in the file, so this is Keywords1. Its keywords and type
  // are taken over, its directory is not.
  w.SearchHistory->ApplyEntry(0);
  EXPECT_EQ(page.ED_SearchString->text(), "moon");
  EXPECT_EQ(page.CB_SearchType->currentIndex(), 1);
  EXPECT_EQ(page.DirTreeLimit->currentText(), fixed);
}

}  // namespace
}  // namespace tevra
