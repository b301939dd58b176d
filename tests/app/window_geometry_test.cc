// The main window's size and the places of its panels: long texts from the settings, a scan,
// resizing on either page and the start-up window state (offscreen).
#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QFile>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>
#include <memory>

#include <gtest/gtest.h>

#include "app/tfm_platform.h"
#include "core/app_dirs.h"
#include "platform/prompts.h"
#include "search/ui/search_page.h"
#include "support/scripted_prompts.h"
#include "support/window_parts.h"
#include "support/window_test.h"
#include "viewer/ui/frame_viewer.h"
#include "viewer/ui/html_viewer.h"

namespace tevra {
namespace {

using test::Ui;

// Tests read widget geometry straight after acting on the window, so they call Settle() before
// they measure. Tests that loop over settings drop window_ at the end of a pass, which makes
// references taken from Shown() or Ui() invalid from there on.
class WindowGeometryTest : public test::TWindowTest {
 protected:
  // Hides the base class's Shown() and adds the settling, so that sizes read from the returned
  // window already include the layout work that showing it has queued.
  TFM_PlatForm& Shown() {
    TFM_PlatForm& w = TWindowTest::Shown();
    Settle();
    return w;
  }

  // One round may not be enough, because handling an event can post new ones, as when a layout
  // request resizes children. It does not wait for timers; tests that need time to pass call
  // QTest::qWait as well.
  static void Settle() {
    for (int i = 0; i < 3; ++i) QCoreApplication::processEvents();
  }

  // Whether `w` lies wholly inside the window's client area.
  bool InsideWindow(const QWidget* w) const {
    // mapTo() needs window_ to be an ancestor of `w`. The test is on geometry alone: a widget that
    // sticks out by one pixel fails, while a hidden one can pass.
    const QRect r(w->mapTo(window_.get(), QPoint(0, 0)), w->size());
    return window_->rect().contains(r);
  }
};

// The text ends in a blank, which is why the tool tip checks compare with kLong.trimmed(), 329
// characters.
const QByteArray kLong = QByteArray("A heading that goes on and on ").repeated(11);  // 330 bytes

TEST_F(WindowGeometryTest, TheDesignedSizeFitsWhatTheWindowHolds) {
  TFM_PlatForm& w = Shown();
  // The larger of layout hint and explicit minimum counts in each direction, since Qt does not let
  // a window shrink below its minimum size.
  const QSize least = w.minimumSizeHint().expandedTo(w.minimumSize());
  EXPECT_LE(least.width(), 622);
  EXPECT_LE(least.height(), 458);
  w.resize(622, 458);
  Settle();
  EXPECT_EQ(w.size(), QSize(622, 458));
}

TEST_F(WindowGeometryTest, LongTextsFromTheSettingsNeverWidenTheWindow) {
  struct TCase {
    const char* key;
    QByteArray value;
  };
  // Each value is far wider than 622 pixels can show: the directory has 441 characters and the
  // file types 360.
  const TCase cases[] = {
      {"Heading", kLong},
      {"SubHeading", kLong},
      {"StartCpt", kLong},
      {"Directory", "/" + QByteArray("very-long-folder-name/").repeated(20)},
      {"FileType", QByteArray("*.htm;").repeated(60)},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.key);
    Settings("[Windows]\nWidth=622\nHeight=458\n[TEVRA]\n" + QByteArray(c.key) + "=" + c.value +
             "\n");
    TFM_PlatForm& w = Shown();
    w.BT_SearchClick();
    Settle();
    EXPECT_EQ(w.width(), 622);
    // The present width alone would not prove enough: a layout that asks for more than 622 could
    // still widen the window later.
    EXPECT_LE(w.minimumSizeHint().width(), 622);
    EXPECT_TRUE(InsideWindow(Ui(w).SearchPage->BT_Start));
    EXPECT_TRUE(InsideWindow(Ui(w).SearchPage->ED_SearchString));
    EXPECT_GT(Ui(w).SearchPage->ED_SearchString->width(), 100);
    // The old window has to go before the next pass, which writes other settings and expects a
    // window that starts with them.
    window_.reset();
  }
}

TEST_F(WindowGeometryTest, AShortenedHeadingShowsItsWholeTextAsToolTip) {
  Settings("[TEVRA]\nHeading=" + kLong + "\nStartCpt=" + kLong + "\n");
  TFM_PlatForm& w = Shown();
  w.BT_SearchClick();
  Settle();
  // repaint() paints at once instead of queuing an event, so the tool tip is read after the
  // heading was drawn with its present text.
  Ui(w).SearchPage->LB_SrhHead->repaint();
  EXPECT_EQ(Ui(w).SearchPage->LB_SrhHead->toolTip(), QString::fromLatin1(kLong.trimmed()));
  // A long caption widens the button up to 200 pixels; beyond that the text is cut and ends in an
  // ellipsis, U+2026.
  EXPECT_EQ(Ui(w).SearchPage->BT_Start->width(), 200);
  EXPECT_TRUE(Ui(w).SearchPage->BT_Start->text().endsWith(QChar(0x2026)));
  EXPECT_EQ(Ui(w).SearchPage->BT_Start->toolTip(), QString::fromLatin1(kLong.trimmed()));

  // The same texts from the preferences dialog; then a short heading needs no tool tip.
  TSearchSettings s = w.SearchSettings;
  // `s` is a copy with two texts changed, given straight to the page, so the long texts are
  // replaced in a window that is already showing.
  s.Heading = "Short";
  s.StartCpt = "Go";  // 20 pixels would cut it
  Ui(w).SearchPage->ApplySearchSettings(s);
  Settle();
  Ui(w).SearchPage->LB_SrhHead->repaint();
  EXPECT_EQ(Ui(w).SearchPage->LB_SrhHead->toolTip(), QString());
  EXPECT_EQ(Ui(w).SearchPage->BT_Start->text(), "Go");
  EXPECT_GE(Ui(w).SearchPage->BT_Start->width(), 20);
  // A caption that fits brings back the button's standing tool tip, whereas the heading ends up
  // with none.
  EXPECT_EQ(Ui(w).SearchPage->BT_Start->toolTip(), "Start the Find process");
}

TEST_F(WindowGeometryTest, ALongDirectoryButtonCaptionIsCutWithItsWholeTextAsToolTip) {
  // The caption has 135 characters and no comma, because commas separate the fields of a Button
  // entry.
  const QByteArray caption = QByteArray("Documents of the whole department ").repeated(4).trimmed();
  Settings("[Directory]\nButton0=a.htm," + caption + ",0\nButton1=b.htm,Short,0\n");
  TFM_PlatForm& w = Shown();
  QToolButton* long_one = Ui(w).DirButtons[0];
  EXPECT_TRUE(long_one->text().endsWith(QChar(0x2026)));
  EXPECT_EQ(long_one->toolTip(), QString::fromLatin1(caption));
  EXPECT_EQ(Ui(w).DirButtons[1]->text(), "Short");
  EXPECT_EQ(Ui(w).DirButtons[1]->toolTip(), QString());
  EXPECT_LE(w.minimumSizeHint().width(), 622);
  EXPECT_TRUE(InsideWindow(Ui(w).BT_EXIT));
  w.resize(300, w.height());
  Settle();
  EXPECT_TRUE(InsideWindow(Ui(w).BT_EXIT)) << "the tool bar keeps its buttons in the window";
}

TEST_F(WindowGeometryTest, ABlankStartCaptionFallsBackToStart) {
  for (const QByteArray& caption : {QByteArray(""), QByteArray(" ")}) {
    Settings("[TEVRA]\nStartCpt=" + caption + "\n");
    TFM_PlatForm& w = Shown();
    EXPECT_EQ(Ui(w).SearchPage->BT_Start->text(), "Start");
    EXPECT_EQ(Ui(w).SearchPage->BT_Start->width(), 50);
    window_.reset();
  }
}

TEST_F(WindowGeometryTest, ThePanelsKeepTheirPlacesWhileAScanRuns) {
  TFM_PlatForm& w = Shown();
  w.BT_SearchClick();
  Settle();
  TSearchPage& page = *Ui(w).SearchPage;
  // Positions before the change. No scan is started: showing PA_Result and hiding HTML_MSG puts
  // the page into the layout under test.
  const int tevs = page.PA_TEVS->y(), user = page.PA_UserSet->y(), adv = page.BOX_Advance->y();
  page.PA_Result->show();
  page.HTML_MSG->hide();
  Settle();
  EXPECT_EQ(page.PA_TEVS->y(), tevs);
  EXPECT_EQ(page.PA_UserSet->y(), user);
  EXPECT_EQ(page.BOX_Advance->y(), adv);
  // The results begin directly below BOX_Advance, without a gap.
  EXPECT_EQ(page.PA_Result->y(), adv + page.BOX_Advance->height());
}

TEST_F(WindowGeometryTest, AResizeWhileTheSearchPageShowsArrangesTheBrowserPageForItsReturn) {
  TFM_PlatForm& w = Shown();
  const TMainWindowWidgets& ui = Ui(w);
  // The location field takes its panel's width less 140 pixels, and BT_FindNext ends 3 pixels
  // before the right edge of its own panel.
  auto check = [&] {
    EXPECT_EQ(ui.ED_Location->width(), ui.PA_Location->width() - 140);
    EXPECT_EQ(ui.PA_URL->width() - (ui.BT_FindNext->x() + ui.BT_FindNext->width()), 3);
    EXPECT_TRUE(InsideWindow(ui.BT_FindNext));
    EXPECT_TRUE(InsideWindow(ui.ED_Location));
  };
  // The second change starts from the width the first one left, so together they ask for 50 pixels
  // less than at the start.
  for (int change : {200, -250}) {
    SCOPED_TRACE(change);
    w.BT_SearchClick();
    Settle();
    w.resize(w.width() + change, w.height());
    Settle();
    // The second click returns to the browser page, which was hidden during the resize and must
    // still fit the new width.
    w.BT_SearchClick();
    Settle();
    check();
  }
}

TEST_F(WindowGeometryTest, TheStoredWindowStateHoldsThroughTheStart) {
  QFile home(dir_.filePath(QStringLiteral("home.htm")));
  ASSERT_TRUE(home.open(QIODevice::WriteOnly));
  home.write("<title>Home</title>home");
  home.close();
  const struct {
    const char* state;
    Qt::WindowStates expected;
  } cases[] = {{"0", Qt::WindowNoState},
               {"1", Qt::WindowMinimized},
               {"2", Qt::WindowMaximized},
               {"7", Qt::WindowNoState}};
  // 0, 1 and 2 select normal, minimised and maximised; a number outside these, such as 7, counts
  // as normal.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.state);
    // The start document is opened during the first activation, which must not restore it.
    Settings(QByteArray("[Windows]\nWinState=") + c.state +
             "\n[StartUp]\nLoadHome=1\nHomePage=%exedir%home.htm\n");
    // Make() is used instead of Shown() so that the test itself shows and activates the window,
    // then gives the start document time to open.
    Make();
    window_->show();
    window_->activateWindow();
    QTest::qWait(50);
    Settle();
    // The mask leaves out other state bits, such as Qt::WindowActive, which may be set as well.
    EXPECT_EQ(window_->windowState() & (Qt::WindowMinimized | Qt::WindowMaximized), c.expected);
    // Proves that the start document did load; otherwise an unchanged window state would say
    // nothing about opening it.
    EXPECT_EQ(Ui(*window_).HTMLViewer1->DocumentTitle(), "Home");
    window_.reset();
  }
}

TEST_F(WindowGeometryTest, ALockedWindowComesBackWhenMinimised) {
  for (const char* lock : {"NORESIZE", "NOEXIT"}) {
    SCOPED_TRACE(lock);
    // Opening with WriteOnly empties the file, so the second pass tests NOEXIT without the
    // NORESIZE of the first.
    QFile access(dir_.filePath(QStringLiteral("QXACCESS.INI")));
    ASSERT_TRUE(access.open(QIODevice::WriteOnly));
    access.write(QByteArray("[Advance]\n") + lock + "=1\n");
    access.close();
    TFM_PlatForm& w = Shown();
    EXPECT_FALSE(w.windowFlags() & Qt::WindowMinimizeButtonHint);
    w.setWindowState(Qt::WindowMinimized);
    QTest::qWait(20);
    Settle();
    EXPECT_FALSE(w.windowState() & Qt::WindowMinimized);
    EXPECT_TRUE(w.isVisible());
    window_.reset();
  }
  // The counter-check: without the access file the same request leaves the window minimised, so it
  // was the lock that brought it back.
  QFile::remove(dir_.filePath(QStringLiteral("QXACCESS.INI")));
  TFM_PlatForm& w = Shown();
  w.setWindowState(Qt::WindowMinimized);
  QTest::qWait(20);
  Settle();
  EXPECT_TRUE(w.windowState() & Qt::WindowMinimized);
}

}  // namespace
}  // namespace tevra
