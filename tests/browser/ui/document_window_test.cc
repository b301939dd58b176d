// The document commands and the home page in the real main window: the keys of the menu, the
// access file's print switch, printing to a PDF file, a search whose keywords the find walks,
// its results page saved, the Home command and the return to the home page after idle time.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QLineEdit>
#include <QPrinter>
#include <QRegularExpression>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QTextBrowser>
#include <QTimer>
#include <QToolButton>
#include <cerrno>

#include "app/tfm_platform.h"
#include "browser/ui/document_commands.h"
#include "browser/ui/find_dialog.h"
#include "core/app_dirs.h"
#include "core/write_fault.h"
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

// The pages of a PDF file as the toolkit writes it: their number and the first one's size in
// points; no pages when the file is not a whole PDF.
struct TPdfPages {
  int count = 0;
  QString size;
  bool operator==(const TPdfPages&) const = default;
};
TPdfPages PdfPages(const QByteArray& pdf) {
  TPdfPages pages;
  if (!pdf.startsWith("%PDF-") || !pdf.trimmed().endsWith("%%EOF")) return pages;
  pages.count = static_cast<int>(pdf.count("/Type /Page\n"));
  const QRegularExpressionMatch box =
      QRegularExpression(R"(/MediaBox \[0 0 ([\d.]+) ([\d.]+)\])").match(QString::fromLatin1(pdf));
  if (box.hasMatch())
    pages.size = QString("%1 x %2").arg(box.captured(1).toDouble()).arg(box.captured(2).toDouble());
  return pages;
}
std::ostream& operator<<(std::ostream& out, const TPdfPages& pages) {
  return out << pages.count << " pages of " << pages.size.toStdString();
}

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

TEST_F(DocumentWindowTest, PrintingToAPdfFileGivesTheSamePagesAndNeverWritesThroughAPlantedLink) {
  QByteArray page = "<title>Long</title><h1>Printed</h1>";
  for (int i = 0; i < 300; ++i) page += "<p>line " + QByteArray::number(i) + "</p>";
  Write("long.htm", page);
  TFM_PlatForm& w = Shown("", {}, {exe_dir_ + "long.htm"});
  // As the print dialog and the page setup leave the printer for a PDF file.
  const auto set_up = [](QPrinter& printer) {
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setPageSize(QPageSize(QPageSize::Letter));
    printer.setPageOrientation(QPageLayout::Landscape);
  };
  QPrinter& printer = w.DocumentCommands().Printer();
  set_up(printer);
  const auto print = [&](const QString& file, int from, int to) {
    printer.setOutputFileName(file);
    prompts_.answers = {TPrintAnswer{from, to}};
    Ui(w).MNU_Print->trigger();
    EXPECT_EQ(printer.outputFileName(), file) << "the dialog shows the same file next time";
    EXPECT_EQ(printer.outputFormat(), QPrinter::PdfFormat);
  };

  // The same pages as the printer gives when it writes the file itself.
  QPrinter direct(QPrinter::HighResolution);
  set_up(direct);
  direct.setOutputFileName(exe_dir_ + "direct.pdf");
  ASSERT_TRUE(Ui(w).HTMLViewer1->Print(direct, 1, 999));
  const TPdfPages expected = PdfPages(Read("direct.pdf"));
  ASSERT_GE(expected.count, 3);
  EXPECT_EQ(expected.size, "792 x 612");
  print(exe_dir_ + "all.pdf", 1, 999);
  EXPECT_EQ(PdfPages(Read("all.pdf")), expected);
  print(exe_dir_ + "two.pdf", 2, 3);
  EXPECT_EQ(PdfPages(Read("two.pdf")), (TPdfPages{2, expected.size}));
  EXPECT_TRUE(Asked("message").isEmpty());

  // A link planted in a folder every user can write to, and a full disk: the error is shown
  // and the file at the end of the link, or the old file, stays as it was.
  const QString shared = exe_dir_ + "shared/";
  ASSERT_TRUE(QDir().mkpath(shared));
  ASSERT_EQ(::chmod(QFile::encodeName(shared).constData(), 01777), 0);
  Write("victim.txt", "victim");
  ASSERT_TRUE(QFile::link(exe_dir_ + "victim.txt", shared + "print.pdf"));
  Write("old.pdf", "old");
  struct TCase {
    QString file, kept, why;
    bool full_disk;
  } cases[] = {
      {shared + "print.pdf", "victim.txt",
       "it is a symbolic link in a folder every user can write to", false},
      {exe_dir_ + "old.pdf", "old.pdf", "No space left on device", true},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.file.toStdString());
    const QByteArray before = Read(c.kept);
    prompts_.asked.clear();
    if (c.full_disk) ArmWriteFault({"old.pdf", ENOSPC, 100});
    print(c.file, 1, 999);
    DisarmWriteFault();
    ASSERT_EQ(Asked("message"), QStringList{"Unable to write to " + c.file + ": " + c.why});
    EXPECT_EQ(prompts_.asked.back().type, TMsgType::Error);
    EXPECT_EQ(Read(c.kept), before);
  }
  EXPECT_TRUE(QFileInfo(shared + "print.pdf").isSymLink());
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
