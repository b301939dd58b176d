/*
 * Checks the document history of a browser page by loading small files into a real viewer and
 * moving through them. The fixture writes the documents into two temporary folders and binds the
 * controller before the first load, so that it takes part in every step the viewer makes. Moves
 * come either from the buttons and menu actions or from direct calls of POP_BackClick and
 * HistoryClick. What they did is then read back from the page's widgets, the fake host and a
 * counter of refresh calls.
 */
#include "browser/ui/history_controller.h"

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include "browser_test_window.h"
#include "support/view_driver.h"

namespace tevra {
namespace {

class HistoryControllerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(dir_.isValid());
    // Expected and actual paths are compared as text, so the root is made canonical: a temporary
    // folder reached through a symbolic link would otherwise not match. The final slash lets
    // folder names be appended directly.
    root_ = QFileInfo(dir_.path()).canonicalFilePath() + QLatin1Char('/');
    QDir(root_).mkdir("one");
    QDir(root_).mkdir("two");
    history_.Bind();
  }

  // one/<name>.htm (or the given sub-path) with the title "Doc <name>".
  QString Doc(const QString& name, const QString& folder = "one") {
    // A file that exists is left as it is, so a test can call Doc again with the same name just to
    // get the path. A new file is closed, and so flushed, when the function returns.
    const QString path = root_ + folder + "/" + name + ".htm";
    QFile file(path);
    if (!file.exists()) {
      EXPECT_TRUE(file.open(QIODevice::WriteOnly));
      file.write(
          ("<html><head><title>Doc " + name + "</title></head><body>" + name + "</body></html>")
              .toUtf8());
    }
    return path;
  }
  void Load(const QString& path) { page_.viewer->LoadFromFile(path); }

  // The captions of the visible HistoryItems, the checked one marked with "*".
  QStringList Entries() const {
    // The order is that of HistoryItems, newest first. The texts are taken raw, so a path with an
    // ampersand would appear with it doubled.
    QStringList out;
    for (QAction* item : page_.w.HistoryItems)
      if (item->isVisible()) out << (item->isChecked() ? "*" : "") + item->text();
    return out;
  }
  bool BackEnabled() const { return page_.w.BT_Prev->isEnabled(); }
  bool NextEnabled() const { return page_.w.BT_Next->isEnabled(); }
  QString Location() const { return page_.w.ED_Location->text(); }

  QTemporaryDir dir_;
  QString root_;
  int refreshes_ = 0;
  test::TFakeHost host_;
  test::TTestBrowserPage page_;
  // Declared last because its initializer uses host_ and page_, and its callback counts in
  // refreshes_. It is therefore also destroyed before them.
  THistoryController history_{host_, page_.w, [this] { ++refreshes_; }};
};

TEST_F(HistoryControllerTest, StartsEmptyWithBothButtonsDisabled) {
  page_.viewer->Clear();
  EXPECT_FALSE(BackEnabled());
  EXPECT_FALSE(NextEnabled());
  EXPECT_TRUE(Entries().isEmpty());
  EXPECT_FALSE(page_.w.HistoryMenuItem->isVisible());
  EXPECT_EQ(page_.viewer->HistoryMaxCount(), 10);
}

TEST_F(HistoryControllerTest, BackAndANewDocumentFromTheMiddle) {
  const QString a = Doc("a"), b = Doc("b"), c = Doc("c"), d = Doc("d");
  Load(a);
  Load(b);
  Load(c);
  // The parentheses keep the commas inside the braces from being read as separate macro arguments.
  EXPECT_EQ(Entries(), (QStringList{"*" + c, b, a}));
  EXPECT_TRUE(BackEnabled());
  EXPECT_FALSE(NextEnabled());
  EXPECT_EQ(host_.caption, "TEVRA - Doc c");
  EXPECT_EQ(Location(), c);
  EXPECT_TRUE(page_.w.HistoryMenuItem->isVisible());

  page_.w.BT_Prev->click();
  EXPECT_EQ(page_.viewer->CurrentFile(), b);
  // Going back moves the check mark and keeps c in the list as the place to go forward to.
  EXPECT_EQ(Entries(), (QStringList{c, "*" + b, a}));
  EXPECT_TRUE(BackEnabled());
  EXPECT_TRUE(NextEnabled());
  EXPECT_EQ(Location(), b);
  EXPECT_EQ(host_.caption, "TEVRA - Doc b");
  EXPECT_EQ(refreshes_, 0) << "same folder: no refresh";

  // Loading from the middle drops what lay ahead: c, *b, a becomes *d, b, a.
  Load(d);
  EXPECT_EQ(Entries(), (QStringList{"*" + d, b, a}));
  EXPECT_FALSE(NextEnabled());
}

TEST_F(HistoryControllerTest, ElevenDocumentsKeepTheTenNewest) {
  QStringList newest_first;
  for (int i = 1; i <= 11; ++i) {
    const QString doc = Doc(QString::number(i));
    Load(doc);
    newest_first.prepend(doc);
  }
  // Document 1 fell out at the eleventh load, which leaves 11 down to 2, with 11 checked.
  newest_first.removeLast();
  newest_first[0] = "*" + newest_first[0];
  EXPECT_EQ(Entries(), newest_first);
}

TEST_F(HistoryControllerTest, EverySenderGoesItsWay) {
  Load(Doc("a"));
  Load(Doc("b"));
  Load(Doc("c"));
  // The steps build on each other, so their order matters: from c they go to b, a, b, c, b, c, and
  // the last one stays at c. A null sender counts as forward.
  struct Step {
    std::function<void()> press;
    QString shown;
  } steps[] = {
      {[this] { page_.w.BT_Prev->click(); }, Doc("b")},
      {[this] { page_.w.MNU_Back->trigger(); }, Doc("a")},
      {[this] { page_.w.BT_Next->click(); }, Doc("b")},
      {[this] { page_.w.POP_Forward->trigger(); }, Doc("c")},
      {[this] { page_.w.POP_Back->trigger(); }, Doc("b")},
      {[this] { page_.w.MNU_Forward->trigger(); }, Doc("c")},
      {[this] { history_.POP_BackClick(nullptr); }, Doc("c")},  // forward at the newest
  };
  for (const Step& step : steps) {
    // Set away from 0 before each step, so that the step itself must bring the page back, even the
    // last one, which changes no document.
    host_.page = 1;
    step.press();
    EXPECT_EQ(page_.viewer->CurrentFile(), step.shown);
    EXPECT_EQ(host_.page, 0) << "the Browser page shows";
  }
}

TEST_F(HistoryControllerTest, BackAtTheOldestOnlySetsTheLocationAgain) {
  Load(Doc("a"));
  page_.w.ED_Location->setText("typed");
  // With a single document the button is disabled and click() would do nothing, so it is enabled
  // by hand to reach the handler.
  page_.w.BT_Prev->setEnabled(true);
  page_.w.BT_Prev->click();
  EXPECT_EQ(page_.viewer->CurrentFile(), Doc("a"));
  EXPECT_EQ(Location(), Doc("a"));
  EXPECT_EQ(refreshes_, 0);
}

TEST_F(HistoryControllerTest, MovingIntoAnotherFolderRefreshes) {
  const QString a = Doc("a", "one"), b = Doc("b", "two"), c = Doc("c", "two");
  Load(a);
  Load(b);
  Load(c);
  // The sender passed in picks the direction, so the button's own enabled state plays no part
  // here.
  history_.POP_BackClick(page_.w.BT_Prev);  // two -> two
  EXPECT_EQ(refreshes_, 0);
  history_.POP_BackClick(page_.w.BT_Prev);  // two -> one
  EXPECT_EQ(page_.viewer->CurrentFile(), a);
  EXPECT_EQ(refreshes_, 1);
  history_.POP_BackClick(page_.w.BT_Next);  // one -> two
  EXPECT_EQ(refreshes_, 2);

  // Nothing shown before the move: nothing to refresh.
  page_.viewer->Clear();
  history_.POP_BackClick(page_.w.BT_Prev);
  EXPECT_EQ(refreshes_, 2);
}

TEST_F(HistoryControllerTest, ChoosingAnEntryShowsItAndTheCurrentOneChangesNothing) {
  const QString a = Doc("a"), b = Doc("b"), c = Doc("c");
  Load(a);
  Load(b);
  Load(c);
  // Indexes count from the newest entry: in *c, b, a the index 2 is a.
  history_.HistoryClick(2);
  EXPECT_EQ(page_.viewer->CurrentFile(), a);
  EXPECT_EQ(Entries(), (QStringList{c, b, "*" + a}));
  EXPECT_EQ(Location(), a);

  // These marks show what choosing the current entry touches: the caption stays, while the typed
  // location is replaced by the file's path.
  host_.caption = "unchanged";
  page_.w.ED_Location->setText("typed");
  history_.HistoryClick(2);
  EXPECT_EQ(Entries(), (QStringList{c, b, "*" + a}));
  EXPECT_EQ(host_.caption, "unchanged");
  EXPECT_EQ(Location(), a);

  history_.HistoryClick(7);  // no such entry
  history_.HistoryClick(-1);
  EXPECT_EQ(page_.viewer->CurrentFile(), a);
}

TEST_F(HistoryControllerTest, MenuFollowsShowMenuOptionsAndCaptionFallsBackToTheFile) {
  // The history has an entry after the load, so it is the unchecked option alone that hides the
  // menu.
  page_.w.MNU_MenuBar->setChecked(false);
  const QString untitled = root_ + "one/untitled.htm";
  QFile file(untitled);
  ASSERT_TRUE(file.open(QIODevice::WriteOnly));
  file.write("<html><body>no title &amp; more</body></html>");
  file.close();
  Load(untitled);
  EXPECT_FALSE(page_.w.HistoryMenuItem->isVisible());
  EXPECT_EQ(host_.caption, "TEVRA - " + untitled);
}

TEST_F(HistoryControllerTest, MenuCaptionsShowAnAmpersandAsItIs) {
  QDir(root_).mkdir("R&D");
  const QString doc = Doc("x", "R&D");
  Load(doc);
  // A single ampersand in an action's text marks a shortcut letter, so it is doubled for display.
  // The location line must still get the plain path.
  EXPECT_EQ(page_.w.HistoryItems[0]->text(), QString(doc).replace("&", "&&"));
  history_.HistoryClick(0);
  EXPECT_EQ(Location(), doc);
}

TEST_F(HistoryControllerTest, PopupEnablesBackAndForwardFromTheView) {
  Load(Doc("a"));
  Load(Doc("b"));
  // Emitting the signal runs the handler without opening a menu.
  emit page_.w.PopupMenu1->aboutToShow();
  EXPECT_TRUE(page_.w.POP_Back->isEnabled());
  EXPECT_FALSE(page_.w.POP_Forward->isEnabled());
  history_.POP_BackClick(page_.w.POP_Back);
  emit page_.w.PopupMenu1->aboutToShow();
  EXPECT_FALSE(page_.w.POP_Back->isEnabled());
  EXPECT_TRUE(page_.w.POP_Forward->isEnabled());
}

TEST_F(HistoryControllerTest, BackAndNextFollowTheStepsInsideFrames) {
  // The frame page is one history entry, so Back starts disabled. The link then changes one frame,
  // and that alone counts as a step.
  Load(test::FixturePath("frames.htm"));
  EXPECT_FALSE(BackEnabled());
  ASSERT_TRUE(test::ClickLink(page_.viewer, "Second in main"));
  EXPECT_TRUE(BackEnabled());
  EXPECT_FALSE(NextEnabled());
  page_.w.BT_Prev->click();
  EXPECT_FALSE(BackEnabled());
  EXPECT_TRUE(NextEnabled());
  page_.w.BT_Next->click();
  EXPECT_TRUE(BackEnabled());
  EXPECT_FALSE(NextEnabled());
  EXPECT_NE(test::BrowserWithText(page_.viewer, "Page two"), nullptr);
}

}  // namespace
}  // namespace tevra
