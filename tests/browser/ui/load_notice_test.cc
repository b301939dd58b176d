// A document that takes long to load says so in the status line with the busy cursor, until it
// is shown, fails or is stopped; a fast one shows nothing.
#include "browser/ui/load_notice.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QCursor>
#include <QDeadlineTimer>
#include <QFile>
#include <QLocale>
#include <QProgressBar>
#include <QTemporaryDir>
#include <QTest>
#include <QVBoxLayout>
#include <memory>

#include "browser/ui/browser_widgets.h"
#include "browser/ui/location_controller.h"
#include "support/fake_host.h"
#include "support/view_driver.h"
#include "viewer/ui/frame_viewer.h"
#include "viewer/ui/page_stream.h"

namespace tevra {
namespace {

// overrideCursor() is null while no override is active, so the pointer is tested before its shape
// is read.
bool Busy() {
  return QApplication::overrideCursor() &&
         QApplication::overrideCursor()->shape() == Qt::BusyCursor;
}

class LoadNoticeTest : public ::testing::Test {
 protected:
  void SetUp() override {
    QLocale::setDefault(QLocale::c());
    // The page built below ends at 100017 bytes, about six times the 16384 given here. TearDown
    // puts both sizes back to 0.
    SetPageStreamSizes(16 * 1024, 0);  // stands for documents of megabytes
    auto* layout = new QVBoxLayout(&host_.window);
    // The controller gets a viewer but no location line or buttons. Adding the viewer to the
    // window's layout makes the window its parent, and widgets_ keeps a plain pointer.
    widgets_.HTMLViewer1 = new TFrameViewer;
    layout->addWidget(widgets_.HTMLViewer1);
    host_.window.resize(800, 600);
    host_.window.show();
    controller_ = std::make_unique<TLocationController>(host_, widgets_, TAppDirs{});
    QByteArray page = "<html><head><title>Big</title></head><body>";
    while (page.size() < 100000) page += "<p>A line of the big document with some words.</p>\n";
    page += "</body></html>";
    big_ = dir_.filePath("big.htm");
    QFile file(big_);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(page);
    // 100017 / 1024 is 97.67, so with one decimal the text is "97.7 kB". The C locale set above
    // fixes the decimal point and the unit names.
    size_text_ = QLocale().formattedDataSize(page.size(), 1, QLocale::DataSizeTraditionalFormat);
  }
  void TearDown() override {
    // The delay, the sizes and the layout rate live outside the fixture, so they are put back here
    // or they would carry over into the next test.
    SetDocumentReadDelay(0);
    SetPageStreamSizes(0, 0);
    LayoutEstimate().SetNsPerChar(saved_rate_);
    // The controller goes before the cursor is checked, so a busy cursor that outlives it is
    // caught here.
    controller_.reset();
    EXPECT_EQ(QApplication::overrideCursor(), nullptr) << "the cursor stays busy";
    QLocale::setDefault(QLocale::system());
  }
  QProgressBar* Progress() { return widgets_.HTMLViewer1->findChild<QProgressBar*>("PB_Loading"); }
  void WaitLoaded() {
    // Reaching the 30 seconds is not reported, so the caller's own expectations must show whether
    // the load finished. With the bar hidden this returns at once.
    QDeadlineTimer deadline(30000);
    while (Progress()->isVisible() && !deadline.hasExpired())
      QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 20);
  }
  QString Notice() const { return QStringLiteral("Loading big.htm (%1)...").arg(size_text_); }

  QTemporaryDir dir_;
  QString big_, size_text_;
  // Read when the fixture is constructed, so it holds the rate from before a test body changes it.
  const double saved_rate_ = LayoutEstimate().NsPerChar();
  test::TFakeHost host_;
  TBrowserWidgets widgets_;
  std::unique_ptr<TLocationController> controller_;
};

TEST_F(LoadNoticeTest, SizesReadAsTheLocaleWritesThem) {
  // 1258291 / 1048576 gives 1.2 and 61440 / 1024 gives 60.0. Below 1024 the count is written in
  // whole bytes, and the directory is left out of the name.
  EXPECT_EQ(TLoadNotice::Text("/docs/manual.htm", 1258291), "Loading manual.htm (1.2 MB)...");
  EXPECT_EQ(TLoadNotice::Text("/docs/a b.htm", 61440), "Loading a b.htm (60.0 kB)...");
  EXPECT_EQ(TLoadNotice::Text("/docs/tiny.htm", 500), "Loading tiny.htm (500 bytes)...");
}

TEST_F(LoadNoticeTest, AFastPageOrAMissingOneShowsNothing) {
  EXPECT_THROW(controller_->OpenLocation(dir_.filePath("missing.htm")), TViewerError);
  controller_->OpenLocation(test::FixturePath("page1.htm"));
  // 400 ms is longer than the 300 ms before a notice, so one left pending by either open would
  // have shown by now.
  QTest::qWait(400);
  EXPECT_TRUE(host_.statuses.isEmpty()) << host_.statuses.join('|').toStdString();
  EXPECT_EQ(QApplication::overrideCursor(), nullptr);
}

TEST_F(LoadNoticeTest, ASlowDocumentShowsItsNameSizeAndTheBusyCursorUntilItIsShown) {
  SetDocumentReadDelay(1200);  // as if read from a slow medium
  controller_->OpenLocation(big_);
  EXPECT_TRUE(host_.status_text.isEmpty()) << "not before 300 ms";
  EXPECT_FALSE(Busy());
  // 450 ms falls between the 300 ms start of the notice and the 1200 ms read, so the load is still
  // running when the text is compared.
  QTest::qWait(450);
  EXPECT_EQ(host_.status_text, Notice());
  EXPECT_TRUE(Busy());
  WaitLoaded();
  EXPECT_TRUE(host_.status_text.isEmpty());
  EXPECT_EQ(QApplication::overrideCursor(), nullptr);
  EXPECT_EQ(widgets_.HTMLViewer1->DocumentTitle(), "Big");
}

TEST_F(LoadNoticeTest, StoppingOrReplacingTheLoadEndsTheNotice) {
  // Esc in the view stops the document coming in.
  SetDocumentReadDelay(10000);
  // With a 10 second read the load cannot finish during the wait, so the cursor can be cleared
  // only by the key press.
  controller_->OpenLocation(big_);
  QTest::qWait(450);
  ASSERT_TRUE(Busy());
  QTest::keyClick(widgets_.HTMLViewer1->ActiveViewer(), Qt::Key_Escape);
  EXPECT_FALSE(Busy());
  EXPECT_TRUE(host_.status_text.isEmpty());
  EXPECT_EQ(QApplication::overrideCursor(), nullptr);

  // Another document opened meanwhile; a link's address in the status line is kept.
  controller_->OpenLocation(big_);
  QTest::qWait(450);
  ASSERT_TRUE(Busy());
  // The text now differs from the notice's own, and ending the notice must leave it alone.
  host_.SetStatusText(QStringLiteral("        page2.htm"));
  SetDocumentReadDelay(0);
  controller_->OpenLocation(test::FixturePath("page1.htm"));
  EXPECT_EQ(QApplication::overrideCursor(), nullptr);
  EXPECT_EQ(host_.status_text, "        page2.htm");
  // Waits past 300 ms again, so a notice still due from the replaced load would show up.
  QTest::qWait(400);
  EXPECT_EQ(QApplication::overrideCursor(), nullptr);
}

TEST_F(LoadNoticeTest, ASlowReadOfASmallDocumentIsAnnouncedWhileTheWindowWaits) {
  SetDocumentReadDelay(500);
  bool busy_when_shown = false;
  // The callback runs inside OpenLocation, which makes it the place to sample the cursor; by the
  // time the call returns the cursor is normal again.
  widgets_.HTMLViewer1->OnHistoryChange = [&] { busy_when_shown = Busy(); };
  controller_->OpenLocation(test::FixturePath("page1.htm"));
  EXPECT_TRUE(busy_when_shown);
  // Exactly two entries: the notice, then the empty text that clears it.
  ASSERT_EQ(host_.statuses.size(), 2) << host_.statuses.join('|').toStdString();
  EXPECT_TRUE(host_.statuses[0].startsWith("Loading page1.htm ("));
  EXPECT_TRUE(host_.statuses[1].isEmpty());
  EXPECT_EQ(QApplication::overrideCursor(), nullptr);
}

TEST_F(LoadNoticeTest, ALongLayoutIsAnnouncedBeforeItAndEndsWithIt) {
  // 1e6 ns is 1 ms a character, so 300 characters are already estimated at 300 ms. No read delay
  // is set, so the estimate alone brings up the notice.
  LayoutEstimate().SetNsPerChar(1e6);  // as on a very slow machine
  bool busy_during_layout = false;
  widgets_.HTMLViewer1->OnHistoryChange = [&] { busy_during_layout = Busy(); };
  controller_->OpenLocation(test::FixturePath("page1.htm"));
  EXPECT_TRUE(busy_during_layout);
  ASSERT_EQ(host_.statuses.size(), 2) << host_.statuses.join('|').toStdString();
  EXPECT_TRUE(host_.statuses[0].startsWith("Loading page1.htm ("));
  EXPECT_TRUE(host_.statuses[1].isEmpty());
  EXPECT_EQ(QApplication::overrideCursor(), nullptr);
}

}  // namespace
}  // namespace tevra
