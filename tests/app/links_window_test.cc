// The demonstration page of the sample collection in the main window: every kind of link does
// its job, and Back, Next and the History menu walk the visited pages. Programs are replaced
// by a script that leaves a marker file, the web browser by the same script, sounds by a
// recorder.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <QAction>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QLineEdit>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>
#include <QToolButton>

#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "app/tfm_platform.h"
#include "browser/ui/link_controller.h"
#include "core/app_dirs.h"
#include "core/ini_file.h"
#include "platform/prompts.h"
#include "platform/qt_text.h"
#include "platform/sound.h"
#include "search/results_page.h"
#include "support/scripted_prompts.h"
#include "support/view_driver.h"
#include "support/window_parts.h"
#include "support/window_test.h"
#include "viewer/ui/frame_viewer.h"

namespace tevra {
namespace {

using test::Ui;

// Keeps the names of the sounds in the order they were asked for, so a test can compare them
// without a sound device.
class TRecordingPlayer : public TSoundPlayer {
 public:
  QStringList played;
  void Play(const QString& file) override { played << file; }
};

// Copies a folder with its subfolders and hidden files. The target path is joined as plain text,
// so `to` must end in a slash: docs/sky/index.htm below `from` becomes `to` +
// "docs/sky/index.htm". An existing target fails, since QFile::copy does not overwrite.
void CopyTree(const QString& from, const QString& to) {
  QDirIterator it(from, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
  while (it.hasNext()) {
    const QString file = it.next();
    const QString target = to + QDir(from).relativeFilePath(file);
    QDir().mkpath(QFileInfo(target).path());
    ASSERT_TRUE(QFile::copy(file, target)) << target.toStdString();
  }
}

// Writes a shell script that appends one line to the marker file: its own name, then each argument
// in brackets. Started as hello.exe with the arguments from and the, it adds "hello.exe [from]
// [the]", so the line also shows how the arguments were split. The marker path stands in single
// quotes and must not contain one.
void WriteScript(const QString& path, const QString& marker) {
  // A file copied from the sample may already stand here; removing it makes the script a new file
  // with permissions of its own.
  QFile::remove(path);
  QFile file(path);
  ASSERT_TRUE(file.open(QIODevice::WriteOnly));
  file.write(("#!/bin/sh\n{ printf '%s' \"$(basename \"$0\")\"; for a in \"$@\"; do printf ' [%s]' "
              "\"$a\"; done; echo; } >> '" +
              marker + "'\n")
                 .toUtf8());
  // Closing writes out the buffered text before the file becomes a program that can be started.
  file.close();
  QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
}

// Opens the demonstration page from a private copy of the sample, with scripts and a recorder in
// place of the programs, the browser and the sound device.
class LinksWindowTest : public test::TWindowTest {
 protected:
  // The files, the scripts and the browser setting are in place before the window is made, and the
  // recorder is set before a link can be clicked.
  void SetUp() override {
    TWindowTest::SetUp();
    CopyTree(QStringLiteral(TEVRA_SOURCE_DIR "/sample/"), exe_dir_);
    marker_ = exe_dir_ + "marker.txt";
    WriteScript(exe_dir_ + "docs/tools/hello.exe", marker_);
    WriteScript(exe_dir_ + "browser.sh", marker_);
    TIniFile(exe_dir_.toStdString() + "TEVRA.INI")
        .WriteString("WebBrowser", "Program", exe_dir_.toStdString() + "browser.sh");

    Make({exe_dir_ + "docs/links.htm"}).Links().SetSoundPlayer(player_);
    window_->show();
    window_->FormActivate();
    ASSERT_EQ(Ui(*window_).HTMLViewer1->CurrentFile(), exe_dir_ + "docs/links.htm");
  }

  // The lines the started scripts wrote, once there are `count` of them (or what there is).
  QStringList MarkerLines(int count) {
    // Reads the whole file again on each round, so lines are not counted twice. It gives up after
    // 1000 rounds of 20 ms, about 20 seconds, and then returns what it has; the caller's checks
    // report the missing line.
    QStringList lines;
    for (int i = 0; i < 1000 && lines.size() < count; ++i) {
      QThread::msleep(20);
      QFile file(marker_);
      if (file.open(QIODevice::ReadOnly))
        lines = QString::fromUtf8(file.readAll()).split('\n', Qt::SkipEmptyParts);
    }
    return lines;
  }
  void Click(const QString& link_text) {
    ASSERT_TRUE(test::ClickLink(window_.get(), link_text)) << link_text.toStdString();
  }
  // The document the view shows.
  QString ShownFile() const { return Ui(*window_).HTMLViewer1->CurrentFile(); }

  // Both scripts append to this one file, so its absence means that neither of them ran.
  QString marker_;
  TRecordingPlayer player_;
};

// Prompts add up over the test, so the expected count rises from 1 to 2 with the two message links
// and must still be 2 after the programs and the browser have run.
TEST_F(LinksWindowTest, EveryKindOfLinkOnTheDemoPage) {
  const QString page = exe_dir_ + "docs/links.htm";

  Click("show a message");
  ASSERT_EQ(prompts_.asked.size(), 1u);
  EXPECT_EQ(prompts_.asked[0].text, "Hello from TEVRA. This box is a message link.");
  Click("say hello");
  ASSERT_EQ(prompts_.asked.size(), 2u);
  EXPECT_EQ(prompts_.asked[1].text, "Hello!");

  Click("play the chime");
  EXPECT_EQ(player_.played, QStringList{exe_dir_ + "docs/sounds/chime.wav"});

  Click("with a blank before its argument");
  Click("with a question mark before its argument");
  Click("example.org");
  // The three programs run on their own and may write in a different order, so the lines are
  // looked up by content and not by position.
  const QStringList ran = MarkerLines(3);
  EXPECT_TRUE(ran.contains("hello.exe [from] [the] [links] [page]"))
      << ran.join("\n").toStdString();
  EXPECT_TRUE(ran.contains("hello.exe [with-a-question-mark]")) << ran.join("\n").toStdString();
  EXPECT_TRUE(ran.contains("browser.sh [https://example.org/]")) << ran.join("\n").toStdString();

  EXPECT_EQ(ShownFile(), page);
  EXPECT_EQ(prompts_.asked.size(), 2u) << "no error along the way";

  Click("TEVRA");
  EXPECT_EQ(Ui(*window_).NB_MAIN->currentIndex(), 1);
  // The command link went to the search page; the next link is on the document page again.
  Ui(*window_).NB_MAIN->setCurrentIndex(0);

  Click("front page");
  EXPECT_EQ(ShownFile(), exe_dir_ + "docs/index.htm");
}

// The history lists the newest page first. After the demo page and the sky page it is sky, page;
// going back moves the tick to entry 1 and keeps both entries.
TEST_F(LinksWindowTest, BackNextAndTheHistoryMenuWalkTheVisitedPages) {
  const QString page = exe_dir_ + "docs/links.htm";
  const QString front = exe_dir_ + "docs/index.htm";
  Click("meteors section");
  const QString sky = exe_dir_ + "docs/sky/index.htm";
  ASSERT_EQ(ShownFile(), sky);
  EXPECT_TRUE(Ui(*window_).BT_Prev->isEnabled());

  // Moves the current folder away from docs, so that the check after Back shows that Back itself
  // set it.
  QDir::setCurrent(exe_dir_);
  Ui(*window_).BT_Prev->click();
  EXPECT_EQ(ShownFile(), page);
  EXPECT_EQ(Ui(*window_).ED_Location->text(), page);
  EXPECT_EQ(QDir::currentPath(), exe_dir_ + "docs") << "back into another folder refreshes";
  EXPECT_TRUE(Ui(*window_).BT_Next->isEnabled());
  EXPECT_TRUE(Ui(*window_).HistoryItems[0]->isVisible());
  EXPECT_EQ(Ui(*window_).HistoryItems[0]->text(), sky);
  EXPECT_TRUE(Ui(*window_).HistoryItems[1]->isChecked());

  Click("NEXT");  // the command word, as the Next button
  EXPECT_EQ(ShownFile(), sky);
  Ui(*window_).HistoryItems[1]->trigger();
  EXPECT_EQ(ShownFile(), page);

  // The keys of Back and Forward.
  window_->activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(window_.get()));
  QTest::keyClick(Ui(*window_).HTMLViewer1->ActiveViewer(), Qt::Key_Right, Qt::AltModifier);
  EXPECT_EQ(ShownFile(), sky);
  QTest::keyClick(Ui(*window_).HTMLViewer1->ActiveViewer(), Qt::Key_Left, Qt::AltModifier);
  EXPECT_EQ(ShownFile(), page);

  Click("BACK");  // nothing older than the demo page: it stays
  EXPECT_EQ(ShownFile(), page);
  Click("front page");
  EXPECT_EQ(ShownFile(), front);
  // Following a link from an older entry drops the newer ones: sky, page with page current becomes
  // front, page, and the third item stays hidden.
  EXPECT_EQ(Ui(*window_).HTMLViewer1->History(), (QStringList{front, page}));
  EXPECT_FALSE(Ui(*window_).HistoryItems[2]->isVisible());
}

// A found document's results page link opens that document whatever bytes its name holds: no
// program starts, no message shows, and a name that is not UTF-8 reaches the same file.
TEST_F(LinksWindowTest, ResultLinksOpenTheirDocumentsWhateverTheirNames) {
  const std::string folder = Std(exe_dir_) + "found/";
  ASSERT_EQ(::mkdir(folder.c_str(), 0700), 0);
  // Names with bytes that are not UTF-8, with characters that mean something in a URL ("#", "%",
  // "?"), and with a blank or question mark after a program name, where the demo page's links
  // split off an argument.
  const std::string names[] = {"caf\xE9.htm",
                               "bad\xC3(\xFF.htm",
                               "hello.exe readme.htm",
                               "hello.exe?x.htm",
                               "SHOWMESSAGE notice.htm",
                               "a#b.htm",
                               "100%.htm",
                               "a%20b.htm",
                               "a b.htm",
                               "back\\slash.htm"};
  TResultsPageRequest request;
  request.keywords = "x";
  for (size_t i = 0; i < std::size(names); ++i) {
    // The path is kept as raw bytes, because a trip through QString could change a name that is
    // not UTF-8.
    const std::string path = folder + names[i];
    std::ofstream(path) << "<TITLE>Document " << i << "</TITLE>body of " << i;
    request.entries.push_back(path);
  }
  // The program a name would start, were its blank or "?" a separator.
  WriteScript(exe_dir_ + "found/hello.exe", marker_);
  std::vector<std::string> lines;
  const std::string results = folder + "QXRESULT.HTM";
  WriteResultsPage(request, lines, results);

  for (size_t i = 0; i < std::size(names); ++i) {
    SCOPED_TRACE(names[i]);
    // Each click leaves the results page, so it is opened again for the next name.
    window_->OpenLocation(Qs(results));
    Click(QString("Document %1").arg(i));
    // The path is compared as bytes and the body text as well, so opening a neighbour with a
    // similar name would fail.
    EXPECT_EQ(Std(ShownFile()), folder + names[i]);
    EXPECT_TRUE(test::BrowserWithText(window_.get(), QString("body of %1").arg(i)) != nullptr);
  }
  EXPECT_TRUE(prompts_.asked.empty()) << prompts_.asked[0].text.toStdString();
  EXPECT_FALSE(QFileInfo::exists(marker_)) << "a program was started";
}

}  // namespace
}  // namespace tevra
