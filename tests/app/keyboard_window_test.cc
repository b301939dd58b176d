// The main paths of the window without a mouse: search, open a result, back, find and add a
// bookmark, each by the keys a user presses, sent where the keyboard focus is.
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QDialog>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QKeySequence>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>

#include <map>
#include <memory>

#include "app/tfm_platform.h"
#include "core/app_dirs.h"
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

void CopyTree(const QString& from, const QString& to) {
  QDirIterator it(from, QDir::Files, QDirIterator::Subdirectories);
  while (it.hasNext()) {
    const QString file = it.next();
    const QString target = to + QDir(from).relativeFilePath(file);
    QDir().mkpath(QFileInfo(target).path());
    ASSERT_TRUE(QFile::copy(file, target)) << target.toStdString();
  }
}

class KeyboardWindowTest : public test::TWindowTest {
 protected:
  void SetUp() override {
    TWindowTest::SetUp();
    CopyTree(QStringLiteral(TEVRA_SOURCE_DIR "/sample/"), exe_dir_);
    TWindowTest::Shown();
    window_->FormActivate();
  }

  // A key pressed as the user presses it: it goes to the widget with the keyboard focus.
  void Press(Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
    QWidget* target = QApplication::activePopupWidget();
    if (!target) target = QApplication::focusWidget();
    ASSERT_NE(target, nullptr) << "no keyboard focus";
    QTest::keyClick(target, key, modifiers);
  }
  void Type(const QString& text) { QTest::keyClicks(QApplication::focusWidget(), text); }
  // The document the view shows.
  QString Shown() const { return Ui(*window_).HTMLViewer1->CurrentFile(); }
  QString Status() const { return Ui(*window_).PA_URL->text(); }
};

TEST_F(KeyboardWindowTest, SearchOpenAResultGoBackFindAndBookmark) {
  const TMainWindowWidgets& ui = Ui(*window_);
  ASSERT_EQ(Shown(), exe_dir_ + "docs/index.htm");

  // Search: F1 shows the search page with the focus in the keyword field; Enter starts.
  Press(Qt::Key_F1);
  ASSERT_EQ(QApplication::focusWidget(), ui.SearchPage->ED_SearchString);
  Type("binoculars");
  Press(Qt::Key_Return);
  ASSERT_TRUE(test::WaitForSearch(*window_->SearchController));
  const QString results = Shown();
  ASSERT_EQ(ui.NB_MAIN->currentIndex(), 0);
  ASSERT_EQ(QApplication::focusWidget(), ui.HTMLViewer1->ActiveViewer());

  // Open a result: Tab moves the focus from link to link, naming each in the status line as
  // the mouse would; Enter follows the one that has it.
  const QString found = exe_dir_ + "docs/sky/binoculars.htm";
  for (int i = 0; i < 10 && !Status().endsWith(found); ++i) Press(Qt::Key_Tab);
  ASSERT_TRUE(Status().endsWith(found)) << Status().toStdString();
  EXPECT_EQ(ui.EDIT_Clipboard->text(), found) << "the pop-up menu's link commands act on it";
  EXPECT_TRUE(ui.POP_CopyLink->isVisible());
  Press(Qt::Key_Return);
  EXPECT_EQ(Shown(), found);

  // Back.
  Press(Qt::Key_Left, Qt::AltModifier);
  EXPECT_EQ(Shown(), results);
  Press(Qt::Key_Right, Qt::AltModifier);
  EXPECT_EQ(Shown(), found);

  // Find: Ctrl+F, the text, Enter; Esc closes the dialog and F3 finds the next.
  Press(Qt::Key_F, Qt::ControlModifier);
  auto* find = window_->findChild<QDialog*>("FindDialog");
  ASSERT_NE(find, nullptr);
  ASSERT_TRUE(QTest::qWaitFor([&] { return QApplication::activeWindow() == find; }));
  ASSERT_EQ(QApplication::focusWidget(), find->findChild<QLineEdit*>("ED_FindText"))
      << QApplication::focusWidget()->metaObject()->className();
  Type("lens");
  Press(Qt::Key_Return);
  EXPECT_TRUE(ui.HTMLViewer1->SelectedText().compare("lens", Qt::CaseInsensitive) == 0)
      << ui.HTMLViewer1->SelectedText().toStdString();
  Press(Qt::Key_Escape);
  EXPECT_FALSE(find->isVisible());
  ASSERT_TRUE(QTest::qWaitFor([&] { return QApplication::activeWindow() == window_.get(); }));
  Press(Qt::Key_F3);
  EXPECT_TRUE(ui.HTMLViewer1->SelectedText().compare("lens", Qt::CaseInsensitive) == 0);

  // Bookmark: the menu's letters, Alt+B then A.
  Press(Qt::Key_B, Qt::AltModifier);
  ASSERT_NE(QApplication::activePopupWidget(), nullptr) << "the Bookmark menu opens";
  Press(Qt::Key_A);
  EXPECT_EQ(Status(), "Bookmark added: " + ui.HTMLViewer1->DocumentTitle());
  EXPECT_TRUE(prompts_.asked.empty());

  // A link the keyboard left is no longer the one the pop-up menu acts on.
  ASSERT_TRUE(QTest::qWaitFor([&] { return QApplication::activeWindow() == window_.get(); }));
  ui.HTMLViewer1->ActiveViewer()->setFocus();
  for (int i = 0; i < 10 && !ui.POP_CopyLink->isVisible(); ++i) Press(Qt::Key_Tab);
  ASSERT_TRUE(ui.POP_CopyLink->isVisible());
  Press(Qt::Key_L, Qt::AltModifier);
  EXPECT_EQ(QApplication::focusWidget(), ui.ED_Location);
  EXPECT_FALSE(ui.POP_CopyLink->isVisible());
  EXPECT_TRUE(Status().trimmed().isEmpty());
}

// Two commands on one key would leave the key doing nothing at all.
TEST_F(KeyboardWindowTest, EveryKeyOfTheWindowBelongsToOneCommand) {
  std::map<QString, QString> owner;
  for (QAction* key : window_->actions()) {
    for (const QKeySequence& sequence : key->shortcuts()) {
      const QString text = sequence.toString();
      const auto [it, fresh] = owner.emplace(text, key->objectName());
      EXPECT_TRUE(fresh) << text.toStdString() << ": " << it->second.toStdString() << " and "
                         << key->objectName().toStdString();
    }
  }
  EXPECT_EQ(owner.count(QStringLiteral("Ctrl+H")), 1u);

  // Ctrl+H goes home from another document.
  const QString home = Shown();
  Press(Qt::Key_L, Qt::AltModifier);
  Type(exe_dir_ + "docs/sky/binoculars.htm");
  Press(Qt::Key_Return);
  ASSERT_EQ(Shown(), exe_dir_ + "docs/sky/binoculars.htm");
  Press(Qt::Key_H, Qt::ControlModifier);
  EXPECT_EQ(Shown(), home);

  // Also right after a menu was opened with its letter and closed with Esc, which leaves the
  // keyboard on the menu bar.
  Press(Qt::Key_L, Qt::AltModifier);
  Type(exe_dir_ + "docs/sky/binoculars.htm");
  Press(Qt::Key_Return);
  Press(Qt::Key_F, Qt::AltModifier);
  ASSERT_NE(QApplication::activePopupWidget(), nullptr) << "the File menu opens";
  Press(Qt::Key_Escape);
  ASSERT_EQ(QApplication::activePopupWidget(), nullptr);
  Press(Qt::Key_H, Qt::ControlModifier);
  EXPECT_EQ(Shown(), home);
}

}  // namespace
}  // namespace tevra
