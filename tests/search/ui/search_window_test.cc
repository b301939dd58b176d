// A search in the main window, from the keyword field to the results page in the document view
// and from its links into the documents.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QTextBrowser>
#include <QTextCursor>
#include <QTextDocument>

#include "app/tfm_platform.h"
#include "browser/ui/frame_viewer.h"
#include "core/app_dirs.h"
#include "platform/prompts.h"
#include "search/ui/search_controller.h"
#include "search/ui/search_page.h"

namespace tevra {
namespace {

using ::testing::HasSubstr;

class SearchWindowTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(dir_.isValid());
    exe_dir_ = dir_.path() + "/";
    QDir(dir_.path()).mkpath(QStringLiteral("docs"));
    Write("TEVRA.INI", "[TEVRA]\nDirectory=%exedir%docs\nFSize=0\n");
  }
  void TearDown() override {
    window_.reset();
    QDir::setCurrent(QDir::tempPath());
  }

  QString Write(const QString& name, const QByteArray& bytes) {
    QFile f(exe_dir_ + name);
    EXPECT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
    return exe_dir_ + name;
  }

  TFM_PlatForm& Shown() {
    window_ = std::make_unique<TFM_PlatForm>(ResolveAppDirs(exe_dir_.toStdString()), prompts_,
                                             QStringList());
    window_->RunModal = [](QDialog&) { return 0; };
    window_->show();
    window_->activateWindow();
    EXPECT_TRUE(QTest::qWaitForWindowActive(window_.get()));
    QCoreApplication::processEvents();
    return *window_;
  }

  // Types the keywords on the search page and presses Enter.
  void SearchFor(TFM_PlatForm& w, const QString& keywords) {
    w.ShowPage(1);
    w.SearchPage->ED_SearchString->setFocus();
    w.SearchPage->ED_SearchString->setText(keywords);
    QTest::keyClick(w.SearchPage->ED_SearchString, Qt::Key_Return);
  }

  // Clicks the link whose text is `text` in the shown document.
  void ClickLink(TFM_PlatForm& w, const QString& text) {
    auto* browser = qobject_cast<QTextBrowser*>(w.HTMLViewer1->ActiveViewer());
    ASSERT_NE(browser, nullptr);
    const QTextCursor at = browser->document()->find(text);
    ASSERT_FALSE(at.isNull()) << text.toStdString();
    QTextCursor middle = at;
    middle.setPosition((at.selectionStart() + at.selectionEnd()) / 2);
    browser->setTextCursor(middle);
    browser->ensureCursorVisible();
    const QPoint point = browser->cursorRect(middle).center();
    QTest::mouseClick(browser->viewport(), Qt::LeftButton, {}, point);
    QCoreApplication::processEvents();
  }

  QTemporaryDir dir_;
  QString exe_dir_;
  TScriptedPrompts prompts_;
  std::unique_ptr<TFM_PlatForm> window_;
};

TEST_F(SearchWindowTest, EnterShowsTheResultsPageWithDecodedTitles) {
  Write("docs/latin.htm", "<TITLE>Caf\xE9 latin</TITLE>the computer room");
  Write("docs/utf8.htm", "<TITLE>Caf\xC3\xA9 utf8</TITLE>computer na\xC3\xAFve");
  Write("docs/other.htm", "<TITLE>Other</TITLE>nothing here");
  TFM_PlatForm& w = Shown();
  SearchFor(w, QStringLiteral("computer"));

  const QString result_file = QString::fromStdString(w.ResultFile);
  EXPECT_EQ(result_file, exe_dir_ + "QXRESULT.HTM");
  EXPECT_EQ(w.CurrentPage(), 0);
  EXPECT_EQ(w.HTMLViewer1->CurrentFile(), result_file);
  EXPECT_EQ(w.HTMLViewer1->DocumentTitle(), "Search Results for computer");
  EXPECT_EQ(w.SearchController->FindText, "computer");
  w.HTMLViewer1->SelectAll();
  const QString shown = w.HTMLViewer1->SelectedText();
  EXPECT_THAT(shown.toStdString(), HasSubstr("2 documents found"));
  EXPECT_THAT(shown.toStdString(), HasSubstr("Caf\xC3\xA9 latin"));
  EXPECT_THAT(shown.toStdString(), HasSubstr("Caf\xC3\xA9 utf8"));
  EXPECT_THAT(shown.toStdString(), HasSubstr("computer na\xC3\xAFve"));
  EXPECT_THAT(prompts_.asked, ::testing::IsEmpty());

  // "TEVRA RESULTS" and the Search Results button show the page again.
  w.HTMLViewer1->Clear();
  EXPECT_TRUE(w.RunCommandWord(QStringLiteral("TEVRA RESULTS")));
  EXPECT_EQ(w.HTMLViewer1->CurrentFile(), result_file);
  w.HTMLViewer1->Clear();
  w.BT_Index->click();
  EXPECT_EQ(w.HTMLViewer1->CurrentFile(), result_file);

  // So does a later run of the program.
  window_.reset();
  TFM_PlatForm& again = Shown();
  again.BT_Index->click();
  EXPECT_EQ(again.HTMLViewer1->CurrentFile(), result_file);
  EXPECT_THAT(prompts_.asked, ::testing::IsEmpty());
}

TEST_F(SearchWindowTest, LinksOfTheResultsPageOpenTheirDocuments) {
  const QString odd = Write("docs/Odd #1 50%.htm", "<TITLE>Odd one</TITLE>computer");
  TFM_PlatForm& w = Shown();
  w.resize(900, 700);
  SearchFor(w, QStringLiteral("computer"));
  ASSERT_EQ(w.HTMLViewer1->CurrentFile(), QString::fromStdString(w.ResultFile));

  ClickLink(w, QStringLiteral("Odd one"));
  EXPECT_EQ(w.HTMLViewer1->CurrentFile(), odd);

  w.RunCommandWord(QStringLiteral("TEVRA RESULTS"));
  ClickLink(w, odd.toLower());  // the italic link shows the path in lower case
  EXPECT_EQ(w.HTMLViewer1->CurrentFile(), odd);
}

}  // namespace
}  // namespace tevra
