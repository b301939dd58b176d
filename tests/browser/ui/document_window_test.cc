// The document commands and the home page in the real main window: the keys of the menu, the
// access file's print switch, a search whose keywords the find walks, its results page saved,
// the Home command and the return to the home page after idle time.
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QLineEdit>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QTextBrowser>
#include <QTimer>
#include <QToolButton>

#include "app/tfm_platform.h"
#include "browser/ui/document_commands.h"
#include "browser/ui/find_dialog.h"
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

// Lets the event loop run empty for a while, as between two inputs of a user.
void IdleFor(int ms) {
  QEventLoop loop;
  QTimer::singleShot(ms, &loop, &QEventLoop::quit);
  loop.exec();
}

class DocumentWindowTest : public test::TWindowTest {
 protected:
  // A new window on the settings and access files given.
  TFM_PlatForm& Shown(const QByteArray& settings, const QByteArray& access = {},
                      const QStringList& args = {}) {
    window_.reset();
    Settings(settings);
    if (!access.isEmpty()) Access(access);
    return TWindowTest::Shown(args);
  }
  QTextBrowser* Frame() {
    return qobject_cast<QTextBrowser*>(Ui(*window_).HTMLViewer1->ActiveViewer());
  }
  QStringList Asked(const QString& kind) const {
    QStringList texts;
    for (const auto& a : prompts_.asked)
      if (a.kind == kind) texts << a.text;
    return texts;
  }
};

TEST_F(DocumentWindowTest, CtrlCAndCtrlAInTheDocumentGoThroughTheMenu) {
  Write("long.htm", "<p>" + QByteArray(32000, 'x') + "</p>");
  TFM_PlatForm& w = Shown("", {}, {exe_dir_ + "long.htm"});
  ASSERT_EQ(Ui(w).HTMLViewer1->CurrentFile(), exe_dir_ + "long.htm");
  int copies = 0;
  QObject::connect(Ui(w).Copy1, &QAction::triggered, [&] { ++copies; });
  Frame()->setFocus();
  QTest::keyClick(Frame(), Qt::Key_A, Qt::ControlModifier);
  EXPECT_EQ(Ui(w).HTMLViewer1->SelectedText().size(), 32000);

  QApplication::clipboard()->setText("before");
  QTest::keyClick(Frame(), Qt::Key_C, Qt::ControlModifier);
  EXPECT_EQ(copies, 1);
  EXPECT_EQ(Asked("message"), QStringList{"Selected text exceeds buffer size"});
  EXPECT_EQ(QApplication::clipboard()->text(), "before");

  QTextCursor cursor(Frame()->document());
  cursor.setPosition(31999, QTextCursor::KeepAnchor);
  Frame()->setTextCursor(cursor);
  QTest::keyClick(Frame(), Qt::Key_C, Qt::ControlModifier);
  EXPECT_EQ(QApplication::clipboard()->text().size(), 31999);
  // The platform's other copy key takes the same way.
  Frame()->selectAll();
  QTest::keyClick(Frame(), Qt::Key_Insert, Qt::ControlModifier);
  EXPECT_EQ(Asked("message").size(), 2);
}

TEST_F(DocumentWindowTest, PrintFollowsTheAccessFilesSwitch) {
  Write("page.htm", "<p>print me</p>");
  {
    TFM_PlatForm& w =
        Shown("", "[Advance]\nALL_Enabled=0\nHTML_PRINT=0\n", {exe_dir_ + "page.htm"});
    QTest::keyClick(&w, Qt::Key_P, Qt::ControlModifier);
    EXPECT_TRUE(Asked("print").isEmpty()) << "Ctrl+P does nothing";
    w.RunCommandWord("PRINT");
    EXPECT_EQ(Asked("print"), QStringList{"1-999"}) << "the command word still prints";
  }
  prompts_.asked.clear();
  TFM_PlatForm& w = Shown("", "[Advance]\nALL_Enabled=0\nHTML_PRINT=1\n", {exe_dir_ + "page.htm"});
  QTest::keyClick(&w, Qt::Key_P, Qt::ControlModifier);
  Ui(w).BT_Print->click();
  EXPECT_EQ(Asked("print"), (QStringList{"1-999", "1-999"}));
}

TEST_F(DocumentWindowTest, FindWalksTheResultsOfASearchAndSaveAsKeepsThem) {
  Write("docs/a.htm", "<TITLE>Alpha</TITLE>A computer with a floppy disk.");
  Write("docs/b.htm", "<TITLE>Beta</TITLE>Only a floppy disk here.");
  TFM_PlatForm& w = Shown("[TEVRA]\nDirectory=" + exe_dir_.toUtf8() +
                          "docs/\nFileType=*.htm\nFSComp=4\nFSize=1000000\nGetSummary=1\n");
  Ui(w).NB_MAIN->setCurrentIndex(1);
  Ui(w).SearchPage->ED_SearchString->setText("computer+floppy disk");
  w.SearchController->BT_StartClick();
  ASSERT_TRUE(test::WaitForSearch(*w.SearchController));
  const QString results = QString::fromStdString(w.ResultFile);
  ASSERT_EQ(Ui(w).HTMLViewer1->CurrentFile(), results);
  ASSERT_EQ(Ui(w).NB_MAIN->currentIndex(), 0);

  TDocumentCommands& commands = w.DocumentCommands();
  Ui(w).MNU_FindF2->trigger();
  EXPECT_EQ(commands.FindDialog().FindText(), "computer+floppy disk");
  commands.FindDialog().close();
  QStringList found;
  for (int i = 0; i < 8 && Asked("message").isEmpty(); ++i) {
    Ui(w).FindAgain1->trigger();
    if (Asked("message").isEmpty()) found << Ui(w).HTMLViewer1->SelectedText().toLower();
  }
  ASSERT_FALSE(found.isEmpty());
  EXPECT_EQ(found.first(), "computer");
  EXPECT_EQ(found.last(), "floppy disk");
  EXPECT_EQ(Asked("message"), QStringList{"\"computer+floppy disk\" not found"});

  // Save As keeps the results page under a name of the user's ("UNTITLED.HTM" proposed).
  prompts_.answers = {exe_dir_ + "kept.htm"};
  Ui(w).MNU_SAVE->trigger();
  EXPECT_EQ(prompts_.asked.back().file.file_name, "UNTITLED.HTM");
  QFile kept(exe_dir_ + "kept.htm");
  ASSERT_TRUE(kept.open(QIODevice::ReadOnly));
  EXPECT_TRUE(kept.readAll().contains("Alpha"));
  EXPECT_EQ(Ui(w).HTMLViewer1->CurrentFile(), exe_dir_ + "kept.htm");
}

TEST_F(DocumentWindowTest, HomeAndTheReturnToItAfterIdleTime) {
  Write("home.htm", "<title>Home</title><p>home</p>");
  Write("other.htm", "<p>other</p>");
  {
    TFM_PlatForm& w = Shown("");
    Ui(w).BT_Home->click();
    EXPECT_EQ(Asked("message"), QStringList{"No home page defined yet."});
    w.RunCommandWord("HOME");
    Ui(w).GoHome1->trigger();
    EXPECT_EQ(Asked("message").size(), 3);
  }
  prompts_.asked.clear();
  TFM_PlatForm& w =
      Shown("[StartUp]\nHomePage=home.htm\nGoBack=1\nIdleSec=5\n", {}, {exe_dir_ + "other.htm"});
  w.RunCommandWord("HOME");
  EXPECT_EQ(Ui(w).HTMLViewer1->CurrentFile(), exe_dir_ + "home.htm") << "a bare name is in ExeDir";
  w.OpenLocation(exe_dir_ + "other.htm");
  Ui(w).NB_MAIN->setCurrentIndex(1);

  Ui(w).Timer1->setInterval(300);
  IdleFor(150);
  // Input restarts the count (two points: the pointer may already rest on one of them).
  QTest::mouseMove(Ui(w).BT_Search, QPoint(5, 5));
  QTest::mouseMove(Ui(w).BT_Search, QPoint(10, 10));
  IdleFor(200);
  EXPECT_EQ(Ui(w).HTMLViewer1->CurrentFile(), exe_dir_ + "other.htm");
  IdleFor(700);
  EXPECT_EQ(Ui(w).HTMLViewer1->CurrentFile(), exe_dir_ + "home.htm");
  EXPECT_EQ(Ui(w).NB_MAIN->currentIndex(), 0);
  EXPECT_TRUE(Ui(w).Timer1->isActive()) << "it goes on ticking";
  EXPECT_TRUE(Asked("message").isEmpty());
}

}  // namespace
}  // namespace tevra
