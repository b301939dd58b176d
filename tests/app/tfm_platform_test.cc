// The main window read, shown, toggled, saved and closed through its real widgets (offscreen).
#include "app/tfm_platform.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QContextMenuEvent>
#include <QDialog>
#include <QDir>
#include <QFile>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QProcess>
#include <QPushButton>
#include <QScreen>
#include <QSignalSpy>
#include <QSpinBox>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QTextBrowser>
#include <QTextDocument>
#include <QTimer>
#include <QToolButton>
#include <QWheelEvent>
#include <cerrno>
#include <climits>
#include <memory>

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include "app/tfm_splash.h"
#include "core/app_dirs.h"
#include "core/ini_file.h"
#include "core/read_fault.h"
#include "core/write_fault.h"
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

using ::testing::ElementsAre;

// Adds nothing to test::TWindowTest. A test writes its files first and then builds the window with
// Make or Shown, because the window takes its settings from them; window_.reset() makes room for a
// second window that reads changed files.
class PlatFormTest : public test::TWindowTest {};

// Lets the event loop run empty (and wait), as between two inputs of a user.
void IdleFor(int ms) {
  // A nested loop that really waits, ended by the timer. QCoreApplication::processEvents() would
  // return as soon as the queue is empty and give the loop no idle time.
  QEventLoop loop;
  QTimer::singleShot(ms, &loop, &QEventLoop::quit);
  loop.exec();
}

// Tells whether the menu is offered in its bar. QMenu::isVisible() would tell whether it is popped
// up at the moment.
bool Shows(const QMenu* menu) {
  return menu->menuAction()->isVisible();
}

// ---- Reading ----

TEST_F(PlatFormTest, ReadsAndAppliesEveryKeyOfTheSettingsFile) {
  // One file sets keys in all four sections, and the checks follow each value to its widget or
  // field. Numbers may be hexadecimal: IdleSec=0x1E is 30 seconds, seen below as a timer interval
  // of 30000 ms. HomePage is stored with its %exedir% unexpanded.
  Settings(
      "[Windows]\nRTitle=My Docs\nWinState=0\nTop=50\nLeft=60\nHeight=400\nWidth=700\n"
      "Toolbar=0\nLocation=0\nDirButton=0\nStatusBar=0\nAutoSave=0\nMENUBAR=1\n"
      "[HTMLViewer1]\nImgCache=0\nDisplayImg=0\nAutoRefresh=1\nFontName=DejaVu Serif\n"
      "PreFontName=DejaVu Sans Mono\nFontColor=clRed\nFontSize=15\nLinkColor=$00008000\n"
      "Background=16777215\n"
      "[StartUp]\nLoadHome=1\nShowTEVS=1\nHomePage=%exedir%home.htm\nGoBack=1\nIdleSec=0x1E\n"
      "Bookmark=/x/BM.TXT\n"
      "[TEVRA]\nHeading=Docs Heading\nSubHeading=Sub\nStartCpt=Go!\nFileType=*.txt\n"
      "Directory=/docs\nResult_File=/old/RES.HTM\nLocalRF=2\nSrhBanner=<b>B</b>\nIncludeSub=0\n"
      "HideDir=0\nHideFT=1\nHideAdv=1\nDIR_RO=0\nConvertSymbol=0\nGetSummary=0\nFSComp=1\n"
      "FSize=500\nFGComp=3\nFGDays=7\n");
  TFM_PlatForm& w = Make();

  EXPECT_EQ(w.windowTitle(), "My Docs");
  EXPECT_EQ(w.ApplicationTitle(), "My Docs");
  // Left is x and Top is y, so Left=60 and Top=50 give the point (60, 50).
  EXPECT_EQ(w.pos(), QPoint(60, 50));
  EXPECT_EQ(w.size(), QSize(700, 400));
  EXPECT_EQ(w.windowState() & (Qt::WindowMaximized | Qt::WindowMinimized), 0);

  for (QAction* tick :
       {Ui(w).MNU_ViewToolBar, Ui(w).MNU_ShowLocation, Ui(w).MNU_DirBtn, Ui(w).MNU_ShowURL,
        Ui(w).MNU_AutoSave, Ui(w).MNU_ImgCache, Ui(w).MNU_DisplayImg})
    EXPECT_FALSE(tick->isChecked()) << tick->objectName().toStdString();
  EXPECT_TRUE(Ui(w).MNU_AutoRefresh->isChecked());
  EXPECT_TRUE(Ui(w).MNU_MenuBar->isChecked());
  // The window has not been shown, so isVisible() would be false for every bar. isHidden() tells
  // what the settings did.
  for (QWidget* bar :
       {static_cast<QWidget*>(Ui(w).PA_ToolBar), static_cast<QWidget*>(Ui(w).PA_Location),
        static_cast<QWidget*>(Ui(w).PA_DIRBTN), static_cast<QWidget*>(Ui(w).PA_URL)})
    EXPECT_TRUE(bar->isHidden()) << bar->objectName().toStdString();

  EXPECT_FALSE(Ui(w).HTMLViewer1->ViewImages());
  EXPECT_EQ(Ui(w).HTMLViewer1->ImageCacheCount(), 0);
  EXPECT_EQ(Ui(w).HTMLViewer1->DefFontName(), "DejaVu Serif");
  EXPECT_EQ(Ui(w).HTMLViewer1->DefPreFontName(), "DejaVu Sans Mono");
  EXPECT_EQ(Ui(w).HTMLViewer1->DefFontSize(), 15);
  EXPECT_EQ(Ui(w).HTMLViewer1->DefFontColor(), QColor(255, 0, 0));
  // Colour numbers hold blue, green and red from the high byte down: $00008000 has 80 in the
  // middle byte, which is green 128. The background 16777215 is FFFFFF in decimal, white.
  EXPECT_EQ(Ui(w).HTMLViewer1->DefHotSpotColor(), QColor(0, 128, 0));
  EXPECT_EQ(Ui(w).HTMLViewer1->DefBackground(), QColor(255, 255, 255));

  EXPECT_TRUE(w.StartUp.LoadHome);
  EXPECT_TRUE(w.StartUp.ShowTEVS);
  EXPECT_TRUE(w.StartUp.GoBack);
  EXPECT_EQ(w.StartUp.HomePage, "%exedir%home.htm");
  EXPECT_EQ(w.StartUp.BookmarkFile, "/x/BM.TXT");
  EXPECT_EQ(Ui(w).Timer1->interval(), 30000);

  const TSearchSettings& s = w.SearchSettings;
  EXPECT_EQ(s.Heading, "Docs Heading");
  EXPECT_EQ(s.SubHeading, "Sub");
  EXPECT_EQ(s.StartCpt, "Go!");
  EXPECT_EQ(s.FileType, "*.txt");
  EXPECT_EQ(s.Directory, "/docs");
  // The settings keep the path as written, while ResultFile below is the path in use. With
  // LocalRF=2 just the file name is taken, so /old/RES.HTM becomes RES.HTM beside the program.
  EXPECT_EQ(s.Result_File, "/old/RES.HTM");
  EXPECT_EQ(s.LocalRF, 2);
  EXPECT_EQ(s.SrhBanner, "<b>B</b>");
  EXPECT_FALSE(s.IncludeSub);
  EXPECT_FALSE(s.HideDir);
  EXPECT_TRUE(s.HideFT);
  EXPECT_TRUE(s.HideAdv);
  EXPECT_FALSE(s.DIR_RO);
  EXPECT_EQ(w.ResultFile, ExeDir() + "RES.HTM");

  const TSearchPage& p = *Ui(w).SearchPage;
  EXPECT_EQ(p.LB_SrhHead->text(), "Docs Heading");
  EXPECT_EQ(p.LB_SrhSubHead->text(), "Sub");
  EXPECT_EQ(p.BT_Start->text(), "Go!");
  EXPECT_EQ(p.BT_Start->width(), 30);
  EXPECT_EQ(p.FileToFind->text(), "*.txt");
  // HideFT=1 and HideDir=0 act apart: the file type field is hidden but still holds its value, and
  // the directory field stays.
  EXPECT_TRUE(p.FileToFind->isHidden());
  EXPECT_FALSE(p.DirTreeLimit->isHidden());
  EXPECT_EQ(p.DirTreeLimit->currentText(), "/docs");
  EXPECT_FALSE(p.IncSubDirCB->isChecked());
  EXPECT_TRUE(p.BOX_Advance->isHidden());
  EXPECT_FALSE(p.CHK_Convert->isChecked());
  EXPECT_FALSE(p.CHK_Summary->isChecked());
  // The comparison keys are positions in their lists, not operators, so reordering a list would
  // change the meaning of stored files.
  EXPECT_EQ(p.FileSizeComp1->currentIndex(), 1);
  EXPECT_EQ(p.FileSizeLimit->value(), 500);
  EXPECT_EQ(p.FileAgeComp1->currentIndex(), 3);
  EXPECT_EQ(p.FileAgeLimit->value(), 7);
}

// A missing settings file is not the same as an empty one. Here nothing is read, so the result and
// bookmark paths stay empty and the start button keeps its designed "&Start"; the next test shows
// what a file without keys gives.
TEST_F(PlatFormTest, WithoutSettingsFileEverythingKeepsItsDesignedState) {
  TFM_PlatForm& w = Make();
  EXPECT_EQ(w.windowTitle(), "Velmora");
  EXPECT_EQ(w.size(), QSize(622, 458));
  const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
  // The window is centred: half of 622 by 458 is 311 by 229, taken from the middle of the
  // available screen.
  EXPECT_EQ(w.pos(), screen.center() - QPoint(311, 229));
  EXPECT_EQ(Ui(w).Timer1->interval(), 5000);
  EXPECT_FALSE(w.StartUp.LoadHome || w.StartUp.ShowTEVS || w.StartUp.GoBack);
  EXPECT_TRUE(w.StartUp.BookmarkFile.empty());
  EXPECT_TRUE(w.ResultFile.empty());
  EXPECT_EQ(Ui(w).SearchPage->LB_SrhHead->text(), "TEVRA HyperText Information Retrieval System");
  EXPECT_EQ(Ui(w).SearchPage->BT_Start->text(), "&Start");
  EXPECT_TRUE(Ui(w).SearchPage->CHK_WholeWord->isHidden());
  EXPECT_TRUE(Ui(w).MNU_MenuBar->isChecked() && Ui(w).MNU_ViewToolBar->isChecked() &&
              Ui(w).MNU_AutoSave->isChecked() && !Ui(w).MNU_AutoRefresh->isChecked());

  // The menu bar offers File (Refresh, Go Home, a separator and Exit), Search, History, About.
  std::vector<QString> menus, file_items;
  // Collects just the visible entries, so the comparison covers both what is offered and its
  // order.
  for (QAction* a : w.menuBar()->actions())
    if (a->isVisible()) menus.push_back(a->text());
  // A separator is noted as "-", which puts its place between Go Home and Exit under test too.
  for (QAction* a : Ui(w).MNU_File->actions())
    if (a->isVisible()) file_items.push_back(a->isSeparator() ? "-" : a->text());
  EXPECT_THAT(menus, ElementsAre("&File", "&Search", "&History", "&About"));
  EXPECT_THAT(file_items, ElementsAre("&Refresh File", "&Go Home", "-", "E&xit"));
  EXPECT_TRUE(Ui(w).MNU_SrhToggle->isVisible());
  EXPECT_EQ(Ui(w).MNU_SrhToggle->shortcut(), QKeySequence(Qt::Key_F1));
  EXPECT_TRUE(Ui(w).BT_Open->isHidden() && Ui(w).BT_Print->isHidden() && Ui(w).BT_Edit->isHidden());
  EXPECT_FALSE(Ui(w).BT_CfgDirBtn->isHidden() || Ui(w).BT_EXIT->isHidden() ||
               Ui(w).BT_Search->isHidden());
  EXPECT_FALSE(w.FixedFrame());
  EXPECT_TRUE(w.Ready());
}

// One section header is enough for the file to count as present, and each absent key then takes
// its default. The start caption becomes "Start" without the ampersand, the whole-word box
// appears, and the window goes to (137, 110) instead of the middle of the screen.
TEST_F(PlatFormTest, AnExistingFileWithoutKeysGivesTheTableDefaults) {
  Settings("[Windows]\n");
  TFM_PlatForm& w = Make();
  EXPECT_EQ(w.ResultFile, ExeDir() + "QXRESULT.HTM");
  EXPECT_EQ(w.StartUp.BookmarkFile, ExeDir() + "BOOKMARK.TXT");
  EXPECT_EQ(w.SearchSettings.StartCpt, "Start");
  EXPECT_EQ(Ui(w).SearchPage->DirTreeLimit->currentText(), QString::fromStdString(HomeDir()));
  EXPECT_FALSE(Ui(w).SearchPage->CHK_WholeWord->isHidden());
  EXPECT_TRUE(Ui(w).SearchPage->IncSubDirCB->isChecked());
  EXPECT_EQ(Ui(w).SearchPage->FileSizeComp1->currentText(), "<=");
  EXPECT_EQ(Ui(w).SearchPage->FileSizeLimit->value(), 32000);
  EXPECT_EQ(w.size(), QSize(622, 458));
  EXPECT_EQ(w.pos(), QPoint(137, 110));
}

// INIPATH in the access file moves the settings folder. Both folders hold a TEVRA.INI with a
// different title, so the title tells which of them was read.
TEST_F(PlatFormTest, SettingsDirectoryFromTheAccessFile) {
  ASSERT_TRUE(QDir(dir_.path()).mkdir("shared"));
  Access(QByteArray("[APPINFO]\nINIPATH=") + dir_.filePath("shared").toUtf8() + "/\n");
  Write(QStringLiteral("shared/TEVRA.INI"), "[Windows]\nRTitle=Shared\n");
  Settings("[Windows]\nRTitle=Beside the program\n");
  TFM_PlatForm& w = Make();
  EXPECT_EQ(w.windowTitle(), "Shared");
  EXPECT_EQ(w.SettingsFile(), dir_.filePath("shared/TEVRA.INI"));
  // The bookmark file follows the settings folder, while the results file stays beside the
  // program.
  EXPECT_EQ(w.StartUp.BookmarkFile, ExeDir() + "shared/BOOKMARK.TXT");
  EXPECT_EQ(w.ResultFile, ExeDir() + "QXRESULT.HTM");
  Ui(w).MNU_SaveOpt->trigger();
  // Neither file had a Top key before, so finding it in just one of them shows where the save
  // went.
  EXPECT_TRUE(TIniFile(ExeDir() + "shared/TEVRA.INI").ValueExists("Windows", "Top"));
  EXPECT_FALSE(TIniFile(ExeDir() + "TEVRA.INI").ValueExists("Windows", "Top"));
}

// Each case writes a few keys, builds a window from them and runs its own check.
TEST_F(PlatFormTest, SingleKeysThatChangeTheStart) {
  struct TCase {
    const char* ini;
    std::function<void(TFM_PlatForm&)> check;
  };
  // Covers values at or past their limits. An idle time too long for the timer is cut to whole
  // seconds in milliseconds: INT_MAX / 1000 * 1000 is 2147483000. A result path with backslashes
  // still yields just RES.HTM, placed in the TEMP folder for LocalRF=3.
  const TCase cases[] = {
      {"[Windows]\nRTitle= \n", [](TFM_PlatForm& w) { EXPECT_EQ(w.windowTitle(), "Velmora"); }},
      {"[Windows]\nWinState=2\nTop=5\nLeft=5\nWidth=300\nHeight=200\n",
       [](TFM_PlatForm& w) {
         // A maximized window ignores the stored position and keeps the default one.
         EXPECT_TRUE(w.windowState() & Qt::WindowMaximized);
         EXPECT_EQ(w.pos(), QPoint(137, 110));  // not read
       }},
      {"[Windows]\nWinState=1\n",
       [](TFM_PlatForm& w) { EXPECT_TRUE(w.windowState() & Qt::WindowMinimized); }},
      {"[Windows]\nWinState=7\nWidth=300\n",
       [](TFM_PlatForm& w) {
         // An unknown state such as 7 gives a normal window, but the stored width of 300 is not
         // used: it stays at 622.
         EXPECT_EQ(w.windowState() & (Qt::WindowMaximized | Qt::WindowMinimized), 0);
         EXPECT_EQ(w.width(), 622);
       }},
      {"[windows]\nwidth=99999999999\ntop=-99999999999\n",
       [](TFM_PlatForm& w) {
         // The section and keys are in lower case here. Huge numbers must end within 30000 either
         // way.
         EXPECT_LE(w.width(), 30000);
         EXPECT_GE(w.y(), -30000);
       }},
      {"[StartUp]\nIdleSec=0\n", [](TFM_PlatForm& w) { EXPECT_EQ(Ui(w).Timer1->interval(), 0); }},
      // Beyond what a timer holds, or below zero: the longest interval, or no idle return.
      {"[StartUp]\nIdleSec=99999999999999999\n",
       [](TFM_PlatForm& w) { EXPECT_EQ(Ui(w).Timer1->interval(), INT_MAX / 1000 * 1000); }},
      {"[StartUp]\nIdleSec=-5\n", [](TFM_PlatForm& w) { EXPECT_EQ(Ui(w).Timer1->interval(), 0); }},
      {"[TEVRA]\nLocalRF=3\nResult_File=D:\\OLD\\RES.HTM\n",
       [](TFM_PlatForm& w) { EXPECT_EQ(w.ResultFile, "/tmp/tevra-temp/RES.HTM"); }},
      {"[TEVRA]\nDIR_RO=1\nDirectory=/typed\n",
       [](TFM_PlatForm& w) {
         // A read-only directory field takes no typed text, so the stored "/typed" does not appear
         // and the button for the directory tree is hidden.
         EXPECT_FALSE(Ui(w).SearchPage->DirTreeLimit->isEditable());
         EXPECT_EQ(Ui(w).SearchPage->DirTreeLimit->currentText(), "");
         EXPECT_TRUE(Ui(w).SearchPage->BT_DirTree->isHidden());
       }},
  };
  // Set before the first window is built, because the LocalRF=3 case expects its results file in
  // this folder.
  qputenv("TEMP", "/tmp/tevra-temp");
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.ini);
    Settings(c.ini);
    c.check(Make());
    // The window goes before the next case rewrites the settings file it uses.
    window_.reset();
  }
}

TEST_F(PlatFormTest, ColourValuesAreAppliedOnlyWhenTheyAreColours) {
  // Takes the designed colour from a window whose section has no FontColor. The window is gone
  // before the cases begin; the colour is returned by value.
  const QColor designed = [&] {
    Settings("[HTMLViewer1]\n");
    const QColor c = Ui(Make()).HTMLViewer1->DefFontColor();
    window_.reset();
    return c;
  }();
  struct TCase {
    const char* value;
    QColor expected;
  };
  // Names match in either case, and 255 and $000000FF are the same number, red. $00804020 reads as
  // blue 80, green 40, red 20. A system colour such as clBtnFace comes from the palette. Text that
  // is no colour, a blank and clNone leave the designed colour.
  const TCase cases[] = {
      {"clRed", QColor(255, 0, 0)},
      {"CLRED", QColor(255, 0, 0)},
      {"$000000FF", QColor(255, 0, 0)},
      {"255", QColor(255, 0, 0)},
      {"$00804020", QColor(0x20, 0x40, 0x80)},
      {"clBtnFace", QApplication::palette().color(QPalette::Active, QPalette::Button)},
      {"reddish", designed},
      {" ", designed},
      {"clNone", designed},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.value);
    Settings(QByteArray("[HTMLViewer1]\nFontColor=") + c.value + "\nBackground=" + c.value + "\n");
    TFM_PlatForm& w = Make();
    EXPECT_EQ(Ui(w).HTMLViewer1->DefFontColor(), c.expected);
    window_.reset();
  }
}

TEST_F(PlatFormTest, BadSettingsAndAccessFilesStartWithDefaults) {
  const QByteArray long_line(100000, 'x');
  // The length is given because the text starts with a zero byte; without it QByteArray would stop
  // there and be empty. The bytes up to the line end count to 10.
  const QByteArray binary("\x00\xff\xfe[\x01]\x80=\x00\n", 10);
  // Damage of different kinds: lines of bare brackets and equal signs, section names that are not
  // closed, keys without "=", binary bytes, and lines of 100000 characters. The same text serves
  // as settings and as access file.
  const QByteArray cases[] = {
      "garbage\n@@@@\n[[[]]]\n=\n==\n",
      "[Windows\nWidth=300\n[Advance\nNOEXIT=1\n",
      "[Windows]\nWidth 300\n[Advance]\nNOEXIT\n",
      binary + binary + "[Windows]\nRTitle=" + binary + "\n",
      "[Windows]\nRTitle=" + long_line + "\n" + long_line + "\n[" + long_line + "]\n",
  };
  for (const QByteArray& text : cases) {
    // Only the first 40 bytes go into the trace, as the last case is several hundred thousand
    // bytes long.
    SCOPED_TRACE(text.left(40).toStdString());
    Settings(text);
    Access(text);
    TFM_PlatForm& w = Make();
    EXPECT_TRUE(w.Ready());
    // The 100000 characters after RTitle must not reach the title in full.
    EXPECT_LE(w.windowTitle().size(), 1100);
    window_.reset();
  }
}

TEST_F(PlatFormTest, UnreadableSettingsFileStartsWithDefaults) {
  Settings("[Windows]\nRTitle=Secret\nWidth=300\n");
  ArmReadFault({"TEVRA.INI", EACCES});  // a file the user may not read, whoever runs the test
  // Takes the fault away when the test ends, also when a failed assertion leaves early, so that
  // later tests can read their settings.
  struct Disarm {
    ~Disarm() { DisarmReadFault(); }
  } disarm_at_end;
  TFM_PlatForm& w = Make();
  // Neither of the two stored values gets through: the title and the width are the designed ones.
  EXPECT_EQ(w.windowTitle(), "Velmora");
  EXPECT_EQ(w.width(), 622);
}

// ---- Saving ----

TEST_F(PlatFormTest, SaveOptionsWritesExactlyItsKeysInOrderAndReadsThemBack) {
  // HomePage and FontName are not among the keys that Save Options writes. They are here to show
  // that a save keeps what it does not own.
  Settings("[StartUp]\nHomePage=/home.htm\n[HTMLViewer1]\nFontName=Keep Me\n");
  {
    TFM_PlatForm& w = Shown();
    // Three toggles away from the designed state: directory buttons off, menu bar off, auto
    // refresh on. Values equal to the defaults would pass on reading back even if they had not
    // been saved.
    Ui(w).MNU_DirBtn->trigger();
    Ui(w).MNU_MenuBar->trigger();
    Ui(w).MNU_AutoRefresh->trigger();
    Ui(w).SearchPage->CHK_Convert->setChecked(false);
    Ui(w).SearchPage->FileSizeComp1->setCurrentIndex(2);
    Ui(w).SearchPage->FileSizeLimit->setValue(5000001234LL);  // beyond 2 GB
    Ui(w).SearchPage->FileAgeComp1->setCurrentIndex(1);
    Ui(w).SearchPage->FileAgeLimit->setValue(9);
    Ui(w).MNU_SaveOpt->trigger();
    EXPECT_TRUE(prompts_.asked.empty());
  }
  const TIniFile ini(ExeDir() + "TEVRA.INI");
  // The lists are compared as a whole and in order, so an extra, missing or moved key fails.
  EXPECT_THAT(ini.ReadSection("Windows"),
              ElementsAre("Top", "Left", "Height", "Width", "WinState", "ToolBar", "Location",
                          "DirButton", "MenuBar", "StatusBar", "AutoSave"));
  // FontName was in the file before and stays first; the three saved keys follow it.
  EXPECT_THAT(ini.ReadSection("HTMLViewer1"),
              ElementsAre("FontName", "ImgCache", "DisplayImg", "AutoRefresh"));
  EXPECT_THAT(ini.ReadSection("TEVRA"),
              ElementsAre("ConvertSymbol", "GetSummary", "FSComp", "FSize", "FGComp", "FGDays"));
  EXPECT_THAT(ini.ReadSection("StartUp"), ElementsAre("HomePage"));
  EXPECT_EQ(ini.ReadString("HTMLViewer1", "FontName", ""), "Keep Me");
  EXPECT_EQ(ini.ReadString("Windows", "DirButton", ""), "0");
  EXPECT_EQ(ini.ReadString("Windows", "ToolBar", ""), "1");
  EXPECT_EQ(ini.ReadString("Windows", "WinState", ""), "0");
  EXPECT_EQ(ini.ReadString("Windows", "Width", ""),
            QString::number(window_->width()).toStdString());

  // The first window is taken down without close(), which would save a second time.
  window_->hide();
  window_.reset();
  TFM_PlatForm& again = Make();
  EXPECT_FALSE(Ui(again).MNU_DirBtn->isChecked());
  EXPECT_TRUE(Ui(again).PA_DIRBTN->isHidden());
  EXPECT_FALSE(Ui(again).MNU_MenuBar->isChecked());  // written "MenuBar", read as "MENUBAR"
  EXPECT_TRUE(Ui(again).MNU_AutoRefresh->isChecked());
  EXPECT_FALSE(Ui(again).SearchPage->CHK_Convert->isChecked());
  // Position 2 was chosen before the save; the second window shows it as ">=".
  EXPECT_EQ(Ui(again).SearchPage->FileSizeComp1->currentText(), ">=");
  EXPECT_EQ(Ui(again).SearchPage->FileSizeLimit->value(), 5000001234LL);
  EXPECT_EQ(Ui(again).SearchPage->FileAgeComp1->currentText(), ">");
  EXPECT_EQ(Ui(again).SearchPage->FileAgeLimit->value(), 9);
}

// Walks the zoom steps by keys and wheel: 100 to 110 to 125, back to 100, down to 90, up to 100
// and again to 110, the value that is saved and read back.
TEST_F(PlatFormTest, ZoomStepsEveryFrameKeepsTheFontsAndIsSavedWithTheOptions) {
  Write(QStringLiteral("doc.htm"), "<p>text</p>");
  {
    TFM_PlatForm& w = Shown();
    w.OpenLocation(Path("doc.htm"));
    auto* frame = qobject_cast<QTextBrowser*>(Ui(w).HTMLViewer1->ActiveViewer());
    ASSERT_NE(frame, nullptr);
    // Kept to show that zooming changes the size but not the family, and that Ctrl+0 restores
    // exactly this font.
    const QFont first = frame->document()->defaultFont();
    QTest::keyClick(&w, Qt::Key_Plus, Qt::ControlModifier);
    // The "=" key zooms in like "+", so both presses count: 100, 110, 125.
    QTest::keyClick(&w, Qt::Key_Equal, Qt::ControlModifier);
    EXPECT_EQ(Ui(w).HTMLViewer1->Zoom(), 125);
    EXPECT_EQ(Ui(w).PA_URL->text(), "Zoom: 125%");
    EXPECT_EQ(frame->document()->defaultFont().family(), first.family());
    EXPECT_GT(frame->document()->defaultFont().pointSizeF(), first.pointSizeF());
    QTest::keyClick(&w, Qt::Key_0, Qt::ControlModifier);
    EXPECT_EQ(frame->document()->defaultFont(), first);
    QTest::keyClick(&w, Qt::Key_Minus, Qt::ControlModifier);
    EXPECT_EQ(Ui(w).HTMLViewer1->Zoom(), 90);
    // Ctrl with the wheel zooms the same way instead of the widget's own font change.
    QWheelEvent wheel(QPointF(5, 5), frame->mapToGlobal(QPointF(5, 5)), QPoint(), QPoint(0, 120),
                      Qt::NoButton, Qt::ControlModifier, Qt::NoScrollPhase, false);
    // Sent to the viewport, where a scroll area receives its wheel events. An angle of 120 is one
    // notch, so the zoom goes up one step, from 90 to 100.
    QApplication::sendEvent(frame->viewport(), &wheel);
    EXPECT_EQ(Ui(w).HTMLViewer1->Zoom(), 100);
    QTest::keyClick(&w, Qt::Key_Plus, Qt::ControlModifier);
    Ui(w).MNU_SaveOpt->trigger();
  }
  EXPECT_EQ(TIniFile(ExeDir() + "TEVRA.INI").ReadString("HTMLViewer1", "Zoom", ""), "110");
  window_->hide();
  window_.reset();
  TFM_PlatForm& again = Make();
  EXPECT_EQ(Ui(again).HTMLViewer1->Zoom(), 110);
}

// The settings folder is given as a path below a plain file. The system refuses that for root as
// well, so the test does not depend on who runs it.
TEST_F(PlatFormTest, SaveOptionsIntoAnUnwritablePlaceReportsTheFile) {
  Write(QStringLiteral("plain"), "not a directory");
  TAppDirs dirs = ResolveAppDirs(ExeDir());
  // Set directly in the folders handed to Make, so no access file is needed.
  dirs.SettingsDir = ExeDir() + "plain/";
  TFM_PlatForm& w = Make(dirs);
  Ui(w).MNU_SaveOpt->trigger();
  ASSERT_EQ(prompts_.asked.size(), 1u);
  EXPECT_EQ(prompts_.asked[0].type, TMsgType::Error);
  EXPECT_EQ(prompts_.asked[0].text,
            QStringLiteral("Unable to write to %1plain/TEVRA.INI: Not a directory").arg(exe_dir_));
}

// Compares the bytes of the file and the list of files after a refused save, so a half-written
// file or a leftover temporary one would be noticed.
TEST_F(PlatFormTest, SaveOptionsIntoAReadOnlyDirectoryKeepsTheOldFile) {
  Settings("[Windows]\nWidth=700\n");
  TFM_PlatForm& w = Make();
  // Root writes through permission bits, not into an immutable directory.
  const bool root = ::geteuid() == 0;
  if (root) {
    // Not every file system or container allows the immutable flag; the test is skipped where
    // chattr fails.
    if (QProcess::execute("chattr", {"+i", dir_.path()}) != 0)
      GTEST_SKIP() << "cannot make a directory unwritable";
  } else {
    QFile::setPermissions(dir_.path(), QFileDevice::ReadOwner | QFileDevice::ExeOwner);
  }
  Ui(w).MNU_SaveOpt->trigger();
  // The folder is made writable again before the first assertion. A failed ASSERT returns at once
  // and would leave a folder that cannot be removed.
  if (root)
    QProcess::execute("chattr", {"-i", dir_.path()});
  else
    QFile::setPermissions(dir_.path(),
                          QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
  ASSERT_EQ(prompts_.asked.size(), 1u);
  // The reason follows the path: "Permission denied", or for root "Operation not permitted".
  EXPECT_TRUE(prompts_.asked[0].text.startsWith("Unable to write to " + Path("TEVRA.INI") + ": "))
      << prompts_.asked[0].text.toStdString();
  QFile f(Path("TEVRA.INI"));
  ASSERT_TRUE(f.open(QIODevice::ReadOnly));
  EXPECT_EQ(f.readAll(), "[Windows]\nWidth=700\n");
  EXPECT_EQ(QDir(dir_.path()).entryList(QDir::Files), QStringList({"TEVRA.INI"}));
}

// The settings file carries a comment line, a key of the user's own, a further section and CRLF
// line ends, so a rewrite that loses one of them shows up in the byte comparison.
TEST_F(PlatFormTest, AWriteFailureDuringSaveOptionsLeavesTheFileByteIdentical) {
  const QByteArray before =
      "; shipped with the collection\r\n[Windows]\r\nWidth=700\r\nMine=kept\r\n\r\n"
      "[SrhPath]\r\nDocs=/docs/\r\n";
  Settings(before);
  TFM_PlatForm& w = Shown();
  // Changes two stored values, so that the save has something new to write.
  Ui(w).MNU_DirBtn->trigger();
  Ui(w).SearchPage->FileSizeLimit->setValue(1234);
  // Returns an empty array if the file cannot be opened, which then differs from the expected
  // text.
  auto file = [this] {
    QFile f(Path("TEVRA.INI"));
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
  };
  struct Disarm {
    // Also runs when an assertion ends the test early, so the fault does not reach the next test.
    ~Disarm() { DisarmWriteFault(); }
  } disarm_at_end;
  // The disk fills up before the first byte, half way, and at the last key.
  for (const size_t after : {size_t{0}, size_t{40}, size_t{300}}) {
    prompts_.asked.clear();
    // The last number is how many bytes get through before the error. It is armed again for each
    // round with a new limit.
    ArmWriteFault({"TEVRA.INI", ENOSPC, after});
    Ui(w).MNU_SaveOpt->trigger();
    ASSERT_EQ(prompts_.asked.size(), 1u) << after;
    EXPECT_EQ(prompts_.asked[0].text,
              "Unable to write to " + Path("TEVRA.INI") + ": No space left on device");
    EXPECT_EQ(file(), before) << after;
    EXPECT_EQ(QDir(dir_.path()).entryList(QDir::Files), QStringList({"TEVRA.INI"}));
  }
  // The save at exit fails the same way and keeps the window open.
  prompts_.asked.clear();
  // The fault of the last round is still armed, so the save made on closing meets the full disk
  // too. One message appears and close() is refused.
  EXPECT_FALSE(w.close());
  EXPECT_EQ(prompts_.asked.size(), 1u);
  EXPECT_EQ(file(), before);
  DisarmWriteFault();
  // With the fault gone the same command works, so the refused saves have not damaged the state of
  // the window.
  Ui(w).MNU_SaveOpt->trigger();
  const TIniDocument saved = TIniDocument::Load(ExeDir() + "TEVRA.INI");
  EXPECT_FALSE(saved.ReadBool("Windows", "DirButton", true));
  EXPECT_EQ(saved.ReadInteger("TEVRA", "FSize", 0), 1234);
  // The new width replaces the old one in its place. The comment above it, the foreign key below
  // it and the CRLF line ends stay as they were.
  EXPECT_TRUE(saved.Text().starts_with("; shipped with the collection\r\n[Windows]\r\nWidth=" +
                                       std::to_string(w.width()) + "\r\nMine=kept\r\n"));
  EXPECT_EQ(saved.ReadString("SrhPath", "Docs", ""), "/docs/");
}

// Every command that stores several keys does so in one replace of the settings file: the
// first write always goes through whole, and when even that fails the file stays as it was.
TEST_F(PlatFormTest, EachDialogsOkAndSaveOptionsReplaceTheSettingsFileOnce) {
  // Turns on the commands that open the dialogs below.
  Access("[Advance]\nALL_Enabled=1\n");
  const QByteArray before = "; mine\n[Windows]\nMine=kept\n[SrhPath]\nDocs=/docs/\n";
  Settings(before);
  TFM_PlatForm& w = Shown();
  struct Disarm {
    ~Disarm() { DisarmWriteFault(); }
  } disarm_at_end;
  // Fills a field found by its object name. The assertion inside leaves just this lambda, so a
  // missing field is reported and the case goes on.
  auto edit = [](QDialog& d, const char* name, const char* text) {
    auto* field = d.findChild<QLineEdit*>(QString::fromLatin1(name));
    ASSERT_NE(field, nullptr) << name;
    field->setText(QString::fromLatin1(text));
  };
  auto click = [](QDialog& d, const char* name) {
    auto* button = d.findChild<QPushButton*>(QString::fromLatin1(name));
    ASSERT_NE(button, nullptr) << name;
    button->click();
  };
  // One row per command: how to start it, what the user does in its dialog, and how to tell from
  // the file that its keys were stored. `fill` is empty for Save Options, which opens no dialog.
  struct Case {
    const char* name;
    std::function<void()> run;                        // the command
    std::function<void(QDialog&)> fill;               // what the user does in its dialog
    std::function<bool(const TIniDocument&)> stored;  // the command's keys are in the file
  } cases[] = {
      {"Save Options", [&] { Ui(w).MNU_SaveOpt->trigger(); }, nullptr,
       [](const TIniDocument& f) {
         // AutoSave and FGDays come last in the two sections that the command writes last in full,
         // as the save test above lists them, so finding both means the save got to its end.
         return f.ValueExists("Windows", "AutoSave") && f.ValueExists("TEVRA", "FGDays");
       }},
      {"Search Engine Preferences", [&] { Ui(w).MNU_SrhDef->trigger(); },
       [&](QDialog& d) { edit(d, "ED_Header", "Mine"); },
       [](const TIniDocument& f) {
         return f.ReadString("TEVRA", "Heading", "") == "Mine" && f.ValueExists("TEVRA", "HideFT");
       }},
      {"Home Page", [&] { Ui(w).MNU_Home->trigger(); },
       [&](QDialog& d) { edit(d, "ED_HomeURl", "home.htm"); },
       [](const TIniDocument& f) {
         return f.ReadString("StartUp", "HomePage", "") == "home.htm" &&
                f.ValueExists("StartUp", "IdleSec");
       }},
      {"Viewer Preferences", [&] { Ui(w).Fonts->trigger(); }, [](QDialog&) {},
       [](const TIniDocument& f) {
         return f.ValueExists("HTMLViewer1", "FontName") &&
                f.ValueExists("HTMLViewer1", "Background");
       }},
      {"Helper Applications", [&] { Ui(w).MNU_Helper->trigger(); },
       [&](QDialog& d) {
         // Two things are stored together: the editor, and the pair of extension and program that
         // Apply adds to the list before OK.
         edit(d, "ED_Editor", "/bin/ed");
         edit(d, "ED_EXT", "txt");
         edit(d, "ED_App", "/bin/view");
         click(d, "BT_Apply");
       },
       [](const TIniDocument& f) {
         return f.ReadString("Editor", "Program", "") == "/bin/ed" &&
                f.ReadString("Helpers", "txt", "") == "/bin/view";
       }},
      {"Path List", [&] { Ui(w).MNU_PATHLIST->trigger(); },
       [&](QDialog& d) {
         edit(d, "ED_EXT", "Web");
         edit(d, "ED_App", "/web/");
         click(d, "BT_Apply");
       },
       [](const TIniDocument& f) {
         // The new entry must join the existing one, with Docs still first.
         return f.ReadSection("SrhPath") == std::vector<std::string>{"Docs", "Web"};
       }},
      {"Directory Buttons", [&] { Ui(w).BT_CfgDirBtn->click(); },
       [&](QDialog& d) {
         edit(d, "ED_Capt", "Mine");
         edit(d, "ED_HTML", "mine.htm");
         click(d, "BT_APPLY");
       },
       [](const TIniDocument& f) {
         // The entry joins target, caption and a last field with commas. Button9 shows that the
         // row is stored up to its last button, though just the first was edited.
         return f.ReadString("Directory", "Button0", "") == "mine.htm,Mine,0" &&
                f.ValueExists("Directory", "Button9");
       }},
  };
  for (const Case& c : cases) {
    // With 0 the first write fails after 20 bytes and the file must stay as it was. With 1 the
    // first write passes and a second would fail and raise a message, so an empty list of prompts
    // proves that one write did it all.
    for (const size_t writes_before : {size_t{0}, size_t{1}}) {
      // One window serves all cases, so the file is put back and the prompts are cleared before
      // each run.
      Settings(before);
      prompts_.asked.clear();
      // Stands in for running the dialog: it does what the user would do and answers OK, so the
      // command goes on to store its keys.
      w.SetModalRunner([&](QDialog& d) {
        if (c.fill) c.fill(d);
        return int(QDialog::Accepted);
      });
      ArmWriteFault({"TEVRA.INI", ENOSPC, 20, writes_before});
      c.run();
      DisarmWriteFault();
      const TIniDocument file = TIniDocument::Load(ExeDir() + "TEVRA.INI");
      if (writes_before == 0) {
        ASSERT_EQ(prompts_.asked.size(), 1u) << c.name;
        EXPECT_EQ(prompts_.asked[0].text,
                  "Unable to write to " + Path("TEVRA.INI") + ": No space left on device")
            << c.name;
        EXPECT_EQ(QByteArray::fromStdString(file.Text()), before) << c.name;
      } else {
        // A message here would come from a second write to the file during the same command.
        EXPECT_TRUE(prompts_.asked.empty()) << c.name << ": more than one write";
        EXPECT_TRUE(c.stored(file)) << c.name << "\n" << file.Text();
        EXPECT_TRUE(file.Text().starts_with("; mine\n[Windows]\nMine=kept\n")) << c.name;
      }
      // QDir lists by name, so the access file comes first. A temporary file left by the replace
      // would make a third entry.
      EXPECT_EQ(QDir(dir_.path()).entryList(QDir::Files),
                QStringList({"QXACCESS.INI", "TEVRA.INI"}))
          << c.name;
    }
  }
}

// ---- Closing ----

TEST_F(PlatFormTest, ClosingSavesOnlyWithAutoSave) {
  {
    // There is no settings file yet and AutoSave is on by design, so closing creates the file.
    TFM_PlatForm& w = Shown();
    EXPECT_TRUE(w.close());
    EXPECT_TRUE(QFile::exists(Path("TEVRA.INI")));
  }
  window_.reset();
  QFile::remove(Path("TEVRA.INI"));
  Settings("[Windows]\nAutoSave=0\n");
  TFM_PlatForm& w = Shown();
  EXPECT_TRUE(w.close());
  const TIniFile ini(ExeDir() + "TEVRA.INI");
  // The section still has just the key written above, which shows that closing added nothing.
  EXPECT_THAT(ini.ReadSection("Windows"), ElementsAre("AutoSave"));
}

// The save cannot succeed, as the settings folder lies below a plain file. The window has to stay
// open so that unsaved options are not lost unnoticed; turning AutoSave off is the way out.
TEST_F(PlatFormTest, AFailedSaveAtExitKeepsTheWindowOpenUntilAutoSaveIsOff) {
  Write(QStringLiteral("plain"), "not a directory");
  TAppDirs dirs = ResolveAppDirs(ExeDir());
  dirs.SettingsDir = ExeDir() + "plain/";
  TFM_PlatForm& w = Make(dirs);
  w.show();
  // Counts the Closed signal, which must not come for a refused close and must come once for the
  // real one.
  QSignalSpy closed(&w, &TFM_PlatForm::Closed);
  EXPECT_FALSE(w.close());
  EXPECT_TRUE(w.isVisible());
  ASSERT_EQ(prompts_.asked.size(), 1u);
  EXPECT_TRUE(prompts_.asked[0].text.startsWith("Unable to write to "));
  EXPECT_EQ(closed.count(), 0);
  // AutoSave was on, so one trigger turns it off, and the next close needs no save.
  Ui(w).MNU_AutoSave->trigger();
  EXPECT_TRUE(w.close());
  EXPECT_EQ(closed.count(), 1);
}

// Tries each way out in turn: the menu item, the command word, the button, close(), and a close
// event as the window system sends it.
TEST_F(PlatFormTest, NoExitRefusesEveryClose) {
  Access("[Advance]\nNOEXIT=1\n");
  TFM_PlatForm& w = Shown();
  EXPECT_TRUE(w.NoExit());
  EXPECT_TRUE(Ui(w).BT_EXIT->isHidden());
  Ui(w).MNU_Exit->trigger();
  // The word is recognised and so returns true, although the exit itself is refused.
  EXPECT_TRUE(w.RunCommandWord("EXIT"));
  // click() works on a hidden button too, so hiding it is not enough; the close has to be refused
  // as well.
  Ui(w).BT_EXIT->click();
  EXPECT_FALSE(w.close());
  // A new event counts as accepted, so it ends up refused only if the window ignores it.
  QCloseEvent system_close;
  QApplication::sendEvent(&w, &system_close);
  EXPECT_FALSE(system_close.isAccepted());
  EXPECT_TRUE(w.isVisible());
  EXPECT_FALSE(QFile::exists(Path("TEVRA.INI")));  // nothing saved either
}

// ---- Feature switches ----

TEST_F(PlatFormTest, FeatureSwitchesReachTheMenusAndButtons) {
  // The nine flags follow the order of the checks in the loop, so a new flag needs the same place
  // in the rows and below.
  struct TCase {
    const char* settings;
    const char* access;
    bool options, bookmark, print, open_item, open_button, helper_item, tool_button, home, cfg;
  };
  // MENUBAR=0 and the switches work together. With ALL_Enabled=1 it hides the menus and the Open
  // and Helper items, but the buttons and Home stay. In the last case it hides Options despite
  // SHOW_OPTION=1, while Bookmark remains.
  const TCase cases[] = {
      {"", "[Advance]\nALL_Enabled=1\n", true, true, true, true, true, true, true, true, true},
      {"[Windows]\nMENUBAR=0\n", "[Advance]\nALL_Enabled=1\n", false, false, false, false, true,
       false, true, true, true},
      {"", "[Advance]\nALL_Enabled=0\n", false, false, false, false, false, false, false, false,
       false},
      {"",
       "[Advance]\nSHOW_OPTION=1\nHTML_PRINT=1\nHTML_OPEN=1\nSEE_BOOKMARK=1\nAP_HELPER=1\n"
       "Set_Home=1\nLet_ChangeDir=1\n",
       true, true, true, true, true, true, true, true, true},
      {"[Windows]\nMENUBAR=0\n", "[Advance]\nSHOW_OPTION=1\nSEE_BOOKMARK=1\n", false, true, false,
       false, false, false, false, false, false},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(std::string(c.settings) + c.access);
    // Some rows bring their own "[Windows]" line, so the header can appear twice in a row; the key
    // below the second must still be read.
    Settings(QByteArray("[Windows]\n") + c.settings);
    Access(c.access);
    TFM_PlatForm& w = Make();
    EXPECT_EQ(Shows(Ui(w).MNU_Option), c.options);
    EXPECT_EQ(Shows(Ui(w).MNU_BookMark), c.bookmark);
    EXPECT_EQ(Ui(w).MNU_Print->isVisible(), c.print);
    EXPECT_EQ(Ui(w).MNU_PrintSetup->isVisible(), c.print);
    EXPECT_EQ(Ui(w).MNU_Open->isVisible(), c.open_item);
    EXPECT_EQ(!Ui(w).BT_Open->isHidden(), c.open_button);
    EXPECT_EQ(Ui(w).MNU_Helper->isVisible(), c.helper_item);
    EXPECT_EQ(!Ui(w).BT_Edit->isHidden(), c.tool_button);
    EXPECT_EQ(Ui(w).MNU_Home->isVisible(), c.home);
    EXPECT_EQ(!Ui(w).BT_CfgDirBtn->isHidden(), c.cfg);
    EXPECT_FALSE(w.FixedFrame());
    window_.reset();
  }
}

TEST_F(PlatFormTest, NoResizeGivesAFixedFrameAndKeepsExit) {
  Access("[Advance]\nNORESIZE=1\n");
  TFM_PlatForm& w = Make();
  EXPECT_TRUE(w.FixedFrame());
  // Equal smallest and largest sizes are what stops the user from resizing.
  EXPECT_EQ(w.minimumSize(), w.maximumSize());
  EXPECT_FALSE(w.windowFlags() & Qt::WindowMinimizeButtonHint);
  EXPECT_FALSE(w.windowFlags() & Qt::WindowMaximizeButtonHint);
  EXPECT_FALSE(Ui(w).BT_EXIT->isHidden());
  EXPECT_FALSE(w.NoExit());
}

// Qt does not run the shortcut of a hidden action. A hidden command that should keep its key
// therefore needs a second action to carry it; a disabled one must stay silent.
TEST_F(PlatFormTest, HiddenItemsKeepTheirShortcutsUnlessDisabled) {
  Access("[Advance]\nALL_Enabled=0\n");
  TFM_PlatForm& w = Shown();
  int back = 0, print = 0;
  QObject::connect(Ui(w).MNU_Back, &QAction::triggered, [&] { ++back; });
  QObject::connect(Ui(w).MNU_Print, &QAction::triggered, [&] { ++print; });
  ASSERT_FALSE(Ui(w).MNU_Back->isVisible());
  // This second action holds the key of the hidden Back item. The count of 1 below shows that its
  // key reaches MNU_Back, and does so once.
  auto* twin = w.findChild<QAction*>("MNU_Back_Key");
  ASSERT_NE(twin, nullptr);
  QTest::keyClick(&w, Qt::Key_Left, Qt::AltModifier);
  EXPECT_EQ(back, 1);
  // Print is disabled by ALL_Enabled=0, not just hidden, so Ctrl+P must leave the count at 0.
  ASSERT_FALSE(Ui(w).MNU_Print->isEnabled());
  QTest::keyClick(&w, Qt::Key_P, Qt::ControlModifier);
  EXPECT_EQ(print, 0);
}

// ---- Menu bar, bars, pages, resizing ----

TEST_F(PlatFormTest, MenuBarToggleLeavesTheOptionsMenuAlone) {
  // Starts with the bar off, so the first Ctrl+M turns it on.
  Settings("[Windows]\nMENUBAR=0\n");
  {
    TFM_PlatForm& w = Shown();
    EXPECT_FALSE(w.menuBar()->isVisible());
    QTest::keyClick(&w, Qt::Key_M, Qt::ControlModifier);
    EXPECT_TRUE(Ui(w).MNU_MenuBar->isChecked());
    EXPECT_TRUE(w.menuBar()->isVisible());
    for (QMenu* m :
         {Ui(w).MNU_File, Ui(w).MNU_Find, Ui(w).MNU_BookMark, Ui(w).HistoryMenuItem, Ui(w).About1})
      EXPECT_TRUE(Shows(m)) << m->objectName().toStdString();
    // Without an access file the Options menu is not offered, and switching the menu bar on must
    // not bring it up.
    EXPECT_FALSE(Shows(Ui(w).MNU_Option));
  }
  window_.reset();
  Settings("[Windows]\nMENUBAR=1\n");
  Access("[Advance]\nALL_Enabled=1\n");
  TFM_PlatForm& w = Shown();
  // Now the bar goes off while Options is allowed: the five other menus disappear and Options
  // stays. The second press brings the five back.
  QTest::keyClick(&w, Qt::Key_M, Qt::ControlModifier);
  for (QMenu* m :
       {Ui(w).MNU_File, Ui(w).MNU_Find, Ui(w).MNU_BookMark, Ui(w).HistoryMenuItem, Ui(w).About1})
    EXPECT_FALSE(Shows(m)) << m->objectName().toStdString();
  EXPECT_TRUE(Shows(Ui(w).MNU_Option));
  QTest::keyClick(&w, Qt::Key_M, Qt::ControlModifier);
  for (QMenu* m : {Ui(w).MNU_File, Ui(w).MNU_Find, Ui(w).MNU_BookMark, Ui(w).MNU_Option,
                   Ui(w).HistoryMenuItem, Ui(w).About1})
    EXPECT_TRUE(Shows(m)) << m->objectName().toStdString();
}

// Measures the view before and after each toggle. The height of the hidden bar must go to the
// document view exactly and come back the same way.
TEST_F(PlatFormTest, BarTogglesGiveTheirSpaceToTheDocumentView) {
  TFM_PlatForm& w = Shown();
  EXPECT_EQ(QApplication::focusWidget(), Ui(w).ED_Location);
  const int view = Ui(w).HTMLViewer1->height();
  const int bar = Ui(w).PA_DIRBTN->height();
  QTest::keyClick(&w, Qt::Key_D, Qt::ControlModifier);
  // The layout is recalculated by queued events; without this the old height would be read.
  QCoreApplication::processEvents();
  EXPECT_FALSE(Ui(w).MNU_DirBtn->isChecked());
  EXPECT_TRUE(Ui(w).PA_DIRBTN->isHidden());
  EXPECT_EQ(Ui(w).HTMLViewer1->height(), view + bar);
  QTest::keyClick(&w, Qt::Key_D, Qt::ControlModifier);
  QCoreApplication::processEvents();
  EXPECT_TRUE(Ui(w).MNU_DirBtn->isChecked());
  EXPECT_EQ(Ui(w).HTMLViewer1->height(), view);

  for (auto [item, bar_widget] :
       {std::pair<QAction*, QWidget*>{Ui(w).MNU_ViewToolBar, Ui(w).PA_ToolBar},
        {Ui(w).MNU_ShowLocation, Ui(w).PA_Location},
        {Ui(w).MNU_ShowURL, Ui(w).PA_URL}}) {
    // Triggered twice, so the same step also checks that the bar comes back and leaves the window
    // as it was.
    item->trigger();
    EXPECT_TRUE(bar_widget->isHidden()) << item->objectName().toStdString();
    item->trigger();
    EXPECT_FALSE(bar_widget->isHidden());
  }
  Ui(w).MNU_AutoSave->trigger();
  EXPECT_FALSE(Ui(w).MNU_AutoSave->isChecked());
}

TEST_F(PlatFormTest, PageToggleSwitchesMenusAndCaption) {
  Access("[Advance]\nALL_Enabled=0\n");  // the Bookmark menu starts hidden
  TFM_PlatForm& w = Shown();
  ASSERT_FALSE(Shows(Ui(w).MNU_BookMark));
  // The button switches pages and its caption names the page it leads to: "Browser Screen" while
  // the search page is up, "Search Screen" while the document is.
  Ui(w).BT_Search->click();
  EXPECT_EQ(w.CurrentPage(), 1);
  EXPECT_EQ(Ui(w).BT_Search->text(), "Browser Screen");
  EXPECT_FALSE(Shows(Ui(w).MNU_Find) || Shows(Ui(w).MNU_BookMark) || Shows(Ui(w).HistoryMenuItem));
  EXPECT_EQ(QApplication::focusWidget(), Ui(w).SearchPage->ED_SearchString);
  QTest::keyClick(&w, Qt::Key_F1);
  EXPECT_EQ(w.CurrentPage(), 0);
  EXPECT_EQ(Ui(w).BT_Search->text(), "Search Screen");
  // The Bookmark menu was hidden at the start, yet returning to the document page shows it: the
  // page change sets its state without asking the switches.
  EXPECT_TRUE(Shows(Ui(w).MNU_Find) && Shows(Ui(w).MNU_BookMark) && Shows(Ui(w).HistoryMenuItem));
  // Command words match in either case.
  EXPECT_TRUE(w.RunCommandWord("tevra"));
  EXPECT_EQ(w.CurrentPage(), 1);
}

// Checks the positions as distances between neighbours and to the panel edges, so they hold for
// whatever size the style gives the buttons.
TEST_F(PlatFormTest, ResizingMovesTheLocationLineAndStatusButtons) {
  TFM_PlatForm& w = Shown();
  // The free space between the last button and the right edge of the status line.
  auto right_gap = [&] {
    return Ui(w).PA_URL->width() - (Ui(w).BT_FindNext->x() + Ui(w).BT_FindNext->width());
  };
  EXPECT_EQ(Ui(w).ED_Location->width(), Ui(w).PA_Location->width() - 140);
  EXPECT_EQ(right_gap(), 3);
  EXPECT_EQ(Ui(w).BT_FindText->x(), Ui(w).BT_Index->x() + Ui(w).BT_Index->width() + 2);
  EXPECT_EQ(Ui(w).BT_FindNext->x(), Ui(w).BT_FindText->x() + Ui(w).BT_FindText->width());
  const int edit = Ui(w).ED_Location->width();
  const int index = Ui(w).BT_Index->x();
  w.resize(w.width() + 100, w.height());
  QCoreApplication::processEvents();
  // The location line and the buttons each move by the full 100 pixels the window gained.
  EXPECT_EQ(Ui(w).ED_Location->width(), edit + 100);
  EXPECT_EQ(Ui(w).BT_Index->x(), index + 100);
  EXPECT_EQ(right_gap(), 3);

  // A hidden location panel keeps its width: the buttons stay until it shows and the window
  // is resized again.
  Ui(w).MNU_ShowLocation->trigger();
  w.resize(w.width() + 50, w.height());
  QCoreApplication::processEvents();
  EXPECT_EQ(Ui(w).BT_Index->x(), index + 100);
  Ui(w).MNU_ShowLocation->trigger();
  QCoreApplication::processEvents();
  EXPECT_EQ(Ui(w).BT_Index->x(), index + 100);
  w.resize(w.width() + 1, w.height());
  QCoreApplication::processEvents();
  // The buttons catch up in one step: 100 from the first resize, 50 from the one made while the
  // panel was hidden and 1 from this one, together 151.
  EXPECT_EQ(Ui(w).BT_Index->x(), index + 151);

  // A long status text ends before the buttons, wherever they stand.
  auto text_end = [&] { return Ui(w).PA_URL->contentsRect().right(); };
  EXPECT_LT(text_end(), Ui(w).BT_Index->x());
  // With the location panel hidden the buttons stay where they are while the window shrinks by 60,
  // so the end of the text has to follow the buttons and not the window edge.
  Ui(w).MNU_ShowLocation->trigger();
  w.resize(w.width() - 60, w.height());
  QCoreApplication::processEvents();
  EXPECT_LT(text_end(), Ui(w).BT_Index->x());
  // The text must not end much too early either: less than 10 pixels before the first button.
  EXPECT_GT(text_end(), Ui(w).BT_Index->x() - 10);
}

// ---- Start, activation, idle time ----

TEST_F(PlatFormTest, StartDocumentComesFromTheArgumentThenHomeThenSearchPage) {
  Write(QStringLiteral("arg.htm"), "<title>Arg</title>arg");
  Write(QStringLiteral("home.htm"), "<title>Home</title>home");
  Write(QStringLiteral("TEVRAMSG.HTM"), "message");
  Settings("[StartUp]\nLoadHome=1\nHomePage=%exedir%home.htm\nShowTEVS=1\n");
  {
    // A single argument wins over the home page, even with LoadHome=1.
    TFM_PlatForm& w = Shown({Path("arg.htm")});
    EXPECT_EQ(Ui(w).HTMLViewer1->CurrentFile(), Path("arg.htm"));
    // ShowTEVS loads the message page into the search page, whichever document the other page
    // shows.
    EXPECT_EQ(Ui(w).SearchPage->HTML_MSG->CurrentFile(), Path("TEVRAMSG.HTM"));
    EXPECT_FALSE(Ui(w).SearchPage->PA_TEVS->isHidden());
  }
  window_.reset();
  {
    // With two arguments neither is opened, though both name an existing file; the home page comes
    // up instead.
    TFM_PlatForm& w = Shown({Path("arg.htm"), Path("arg.htm")});
    EXPECT_EQ(Ui(w).HTMLViewer1->CurrentFile(), Path("home.htm"));
  }
  window_.reset();
  Settings("[StartUp]\nLoadHome=0\nShowTEVS=1\n");
  TFM_PlatForm& w = Shown();
  EXPECT_EQ(w.CurrentPage(), 1);
  // The caption at the start is "Browse", not the "Browser Screen" that switching to this page
  // sets.
  EXPECT_EQ(Ui(w).BT_Search->text(), "Browse");
  EXPECT_EQ(QApplication::focusWidget(), Ui(w).SearchPage->ED_SearchString);
}

// Sets up a state that a restart would undo, then closes dialogs in different orders and looks for
// two things: whether the activation sequence ran, and that page and document are unchanged.
TEST_F(PlatFormTest, ReturningFromOwnDialogsRunsTheSequenceWithoutRestarting) {
  Write(QStringLiteral("home.htm"), "home");
  Write(QStringLiteral("other.htm"), "other");
  Settings("[StartUp]\nLoadHome=1\nHomePage=%exedir%home.htm\n");
  TFM_PlatForm& w = Shown();
  // The activation sequence shows the message pane again: it tells whether the sequence ran.
  auto activations_ran = [&w] { return !Ui(w).SearchPage->HTML_MSG->isHidden(); };
  ASSERT_EQ(Ui(w).HTMLViewer1->CurrentFile(), Path("home.htm"));
  // Leaves the home page and goes to the search page, so that a repeated start would show at once.
  w.OpenLocation(Path("other.htm"));
  w.ShowPage(1);
  // Hidden by hand; if the pane is visible later, the sequence has run.
  Ui(w).SearchPage->HTML_MSG->hide();

  // Coming back from another program is not an activation of the window.
  QEvent activate(QEvent::WindowActivate);
  QApplication::sendEvent(&w, &activate);
  // Runs what the event may have queued, so the check below does not come too early.
  QCoreApplication::processEvents();
  EXPECT_FALSE(activations_ran());

  // A message box closing over another open dialog hands the focus to that dialog.
  QDialog outer(&w);
  outer.setModal(true);
  outer.show();
  QDialog message(&outer);
  message.show();
  // The outer dialog is still open, so this close must not count as a return to the main window.
  // Hiding the outer one does.
  message.hide();
  QCoreApplication::processEvents();
  EXPECT_FALSE(activations_ran());
  outer.hide();
  QCoreApplication::processEvents();
  EXPECT_TRUE(activations_ran());
  EXPECT_EQ(w.CurrentPage(), 1);  // the page and the document stay
  EXPECT_EQ(Ui(w).HTMLViewer1->CurrentFile(), Path("other.htm"));
}

// The timer starts when the event loop falls idle and stops with the next input. An idle time of
// 60 seconds keeps it from firing during the test.
TEST_F(PlatFormTest, IdleTimerRunsOnlyBetweenUserInputs) {
  Settings("[StartUp]\nGoBack=1\nIdleSec=60\n");
  TFM_PlatForm& w = Shown();
  // Waits in a real event loop; without idle time the timer would not start.
  IdleFor(20);
  EXPECT_TRUE(Ui(w).Timer1->isActive());
  QTest::keyClick(Ui(w).ED_Location, Qt::Key_A);
  EXPECT_FALSE(Ui(w).Timer1->isActive());
  IdleFor(20);
  EXPECT_TRUE(Ui(w).Timer1->isActive());
  // Moving the mouse over the document counts as input just like the key press.
  QTest::mouseMove(Ui(w).HTMLViewer1, QPoint(10, 10));
  EXPECT_FALSE(Ui(w).Timer1->isActive());

  window_.reset();
  Settings("[StartUp]\nGoBack=1\nIdleSec=0\n");
  TFM_PlatForm& never = Shown();
  IdleFor(20);
  // An interval of 0 means no idle return. A QTimer started with 0 would fire at once, so it must
  // not be started at all.
  EXPECT_FALSE(Ui(never).Timer1->isActive());
}

// Version 1 is opened and version 2 appears on return. Three more returns follow with a newer file
// on disk: from the search page, with a modal dialog open, and with auto refresh off. The view
// must stay at v2 in each.
TEST_F(PlatFormTest, ReturnToTheProgramRefreshesOnlyWhenAsked) {
  Settings("[HTMLViewer1]\nAutoRefresh=1\n");
  TFM_PlatForm& w = Shown();
  // The document changes on disk before each return; a refresh shows the change.
  int version = 0;
  auto change = [&] { Write(QStringLiteral("doc.htm"), "v" + QByteArray::number(++version)); };
  // Reads the text on display rather than the file, so it tells which version was last loaded.
  auto shown = [&w] {
    return qobject_cast<QTextBrowser*>(Ui(w).HTMLViewer1->ActiveViewer())->toPlainText();
  };
  change();
  w.OpenLocation(Path("doc.htm"));
  change();
  w.AppActivate();
  EXPECT_EQ(shown(), "v2");
  change();
  // The activation happens while the search page is in front; going back to the document must not
  // load it late.
  w.ShowPage(1);
  w.AppActivate();
  w.ShowPage(0);
  EXPECT_EQ(shown(), "v2");
  QDialog modal(&w);
  modal.setModal(true);
  modal.show();
  w.AppActivate();
  EXPECT_EQ(shown(), "v2");
  modal.hide();
  Ui(w).MNU_AutoRefresh->trigger();
  w.AppActivate();
  EXPECT_EQ(shown(), "v2");
}

TEST_F(PlatFormTest, DocumentAndLocationLineShareThePopupMenu) {
  Write(QStringLiteral("doc.htm"), "<p>text</p>");
  TFM_PlatForm& w = Shown();
  w.OpenLocation(Path("doc.htm"));
  QWidget* frame = Ui(w).HTMLViewer1->ActiveViewer();
  ASSERT_NE(frame, nullptr);
  for (QWidget* target : {frame, static_cast<QWidget*>(Ui(w).ED_Location)}) {
    // Carries the position both within the widget and on the screen, as a right click does.
    QContextMenuEvent right(QContextMenuEvent::Mouse, QPoint(5, 5),
                            target->mapToGlobal(QPoint(5, 5)));
    QApplication::sendEvent(target, &right);
    EXPECT_TRUE(Ui(w).PopupMenu1->isVisible()) << target->objectName().toStdString();
    // The menu is closed after each target, so the check for the second cannot pass on the menu
    // opened by the first.
    Ui(w).PopupMenu1->hide();
  }
  std::vector<QString> items;
  // Hidden entries are included, unlike in the menu test above: the link command is in the list
  // although it shows only with a link to act on.
  for (QAction* a : Ui(w).PopupMenu1->actions()) items.push_back(a->text());
  // The described items, then what hands the document to other programs.
  EXPECT_THAT(items, ElementsAre("&Back", "&Forward", "&Copy selected text to clipboard",
                                 "Copy &Link Location to clipboard", "", "Open in S&ystem Browser",
                                 "Open Containing &Folder"));
}

// ---- Commands, hand-off, About ----

TEST_F(PlatFormTest, CommandWordsRunTheirCommands) {
  Write(QStringLiteral("a.htm"), "a");
  Write(QStringLiteral("b.htm"), "b");
  // Points to a file that does not exist, so the word for the results has something to report.
  Settings("[TEVRA]\nResult_File=%exedir%none.htm\n");
  TFM_PlatForm& w = Shown();
  // Two documents give the history that BACK and NEXT walk.
  w.OpenLocation(Path("a.htm"));
  w.OpenLocation(Path("b.htm"));
  EXPECT_TRUE(w.RunCommandWord("BACK"));
  EXPECT_EQ(Ui(w).HTMLViewer1->CurrentFile(), Path("a.htm"));
  EXPECT_TRUE(w.RunCommandWord("next"));
  EXPECT_EQ(Ui(w).HTMLViewer1->CurrentFile(), Path("b.htm"));
  // Changed on disk while on display, so the new text can come only from REFRESH loading it again.
  Write(QStringLiteral("b.htm"), "b again");
  EXPECT_TRUE(w.RunCommandWord("REFRESH"));
  EXPECT_EQ(qobject_cast<QTextBrowser*>(Ui(w).HTMLViewer1->ActiveViewer())->toPlainText(),
            "b again");
  // The others ask the user (the scripted answers cancel) or report what is missing.
  for (const char* word : {"Print", "HOME", "OPEN", "TEVRA RESULTS"})
    EXPECT_TRUE(w.RunCommandWord(word)) << word;
  std::vector<QString> kinds;
  // Takes just the kind of each prompt; the four entries come in the order of the four words.
  for (const auto& a : prompts_.asked) kinds.push_back(a.kind);
  EXPECT_THAT(kinds, ElementsAre("print", "message", "open", "message"));
  // The wording of the print and open prompts does not matter here, so they match anything.
  EXPECT_THAT(Messages(), ElementsAre(::testing::_, "No home page defined yet.", ::testing::_,
                                      "No search result has been saved yet"));
  EXPECT_TRUE(w.RunCommandWord("TEVRA"));
  EXPECT_EQ(w.CurrentPage(), 1);
  // Near misses must be refused: a blank at the end, a menu caption, a missing blank between two
  // words. False means no command ran, which the unchanged prompt count and page confirm.
  for (const char* word : {"", "HOME ", "GO HOME", "TEVRARESULTS", "SHOWMESSAGE"})
    EXPECT_FALSE(w.RunCommandWord(word)) << word;
  EXPECT_EQ(prompts_.asked.size(), 4u);
  EXPECT_EQ(w.CurrentPage(), 1);
}

TEST_F(PlatFormTest, SearchResultsBeforeAnySearchSaysSo) {
  Settings("[TEVRA]\nResult_File=%exedir%none.htm\n");
  TFM_PlatForm& w = Make();
  Ui(w).BT_Index->click();
  ASSERT_EQ(prompts_.asked.size(), 1u);
  EXPECT_EQ(prompts_.asked[0].text, "No search result has been saved yet");
  // A missing result is information for the user, not an error as a failed save is.
  EXPECT_EQ(prompts_.asked[0].type, TMsgType::Information);
}

// The text of a hand-off goes into the location line and is opened, and a minimized window comes
// back first.
TEST_F(PlatFormTest, HandOffRestoresTheWindowAndOpensTheText) {
  Write(QStringLiteral("handed.htm"), "<title>Handed</title>x");
  TFM_PlatForm& w = Shown();
  w.showMinimized();
  w.ReceiveHandoff(Path("handed.htm"));
  EXPECT_FALSE(w.isMinimized());
  EXPECT_EQ(Ui(w).ED_Location->text(), Path("handed.htm"));
  EXPECT_EQ(Ui(w).HTMLViewer1->CurrentFile(), Path("handed.htm"));

  Ui(w).ED_Location->setText(QStringLiteral("typed"));
  // A hand-off without text must not touch what the user is typing.
  w.ReceiveHandoff(std::nullopt);
  EXPECT_EQ(Ui(w).ED_Location->text(), "typed");
}

TEST_F(PlatFormTest, AboutWindowShowsTheVersion) {
  TFM_PlatForm& w = Make();
  QString version;
  // Runs while the dialog exists and copies the text out, because the dialog may be gone once
  // trigger() returns.
  on_modal_ = [&](QDialog& d) {
    version = d.findChild<QLabel*>(QStringLiteral("LB_Version"))->text();
    EXPECT_NE(d.findChild<QPushButton*>(QStringLiteral("BT_OK")), nullptr);
    return 0;
  };
  Ui(w).AboutRoamKit1->trigger();
  EXPECT_THAT(modal_seen_, ElementsAre("TFM_Splash"));
  EXPECT_EQ(version, "v2.29d /32");
}

// The names are looked up as text, so renaming an object fails here even where the code still
// compiles.
TEST_F(PlatFormTest, EveryNamedPartExistsWithItsCaptionAndShortcut) {
  TFM_PlatForm& w = Make();
  struct TItem {
    const char* name;
    const char* caption;
    QKeySequence key;
  };
  // An empty key sequence means that the item must have no shortcut. MNU_Back and POP_Back both
  // show Alt+Left, as they are the same command in two menus.
  const TItem items[] = {
      {"MNU_Open", "&Open File", QKeySequence(Qt::Key_F2)},
      {"Refresh1", "&Refresh File", QKeySequence(Qt::CTRL | Qt::Key_R)},
      {"GoHome1", "&Go Home", QKeySequence(Qt::CTRL | Qt::Key_H)},
      {"MNU_Print", "&Print", QKeySequence(Qt::CTRL | Qt::Key_P)},
      {"MNU_FindF2", "&Find Keyword within document", QKeySequence(Qt::CTRL | Qt::Key_F)},
      {"FindAgain1", "&Find Again", QKeySequence(Qt::Key_F3)},
      {"Copy1", "&Copy to clipboard", QKeySequence(Qt::CTRL | Qt::Key_C)},
      {"SelectAll1", "Select All", QKeySequence(Qt::CTRL | Qt::Key_A)},
      {"MNU_Back", "Back", QKeySequence(Qt::ALT | Qt::Key_Left)},
      {"MNU_Forward", "Forward", QKeySequence(Qt::ALT | Qt::Key_Right)},
      {"MNU_MenuBar", "Show &Menu Options", QKeySequence(Qt::CTRL | Qt::Key_M)},
      {"MNU_ViewToolBar", "Show &Tool Bar", QKeySequence(Qt::CTRL | Qt::Key_T)},
      {"MNU_ShowLocation", "Show &Location", QKeySequence(Qt::CTRL | Qt::Key_L)},
      {"MNU_DirBtn", "Show &Directory Buttons", QKeySequence(Qt::CTRL | Qt::Key_D)},
      {"MNU_SaveOpt", "&Save Options", QKeySequence(Qt::CTRL | Qt::Key_O)},
      {"POP_Back", "&Back", QKeySequence(Qt::ALT | Qt::Key_Left)},
      {"AboutRoamKit1", "&About...", QKeySequence()},
      {"MNU_SrhDef", "&Search Engine Preferences", QKeySequence()},
      {"Fonts", "&Viewer Preference", QKeySequence()},
  };
  for (const TItem& item : items) {
    const auto* a = w.findChild<QAction*>(QString::fromLatin1(item.name));
    // Stops at a missing name, since the next lines use the pointer.
    ASSERT_NE(a, nullptr) << item.name;
    EXPECT_EQ(a->text(), item.caption);
    EXPECT_EQ(a->shortcut(), item.key) << item.name;
  }
  EXPECT_EQ(Ui(w).HistoryMenuItem->actions().size(), 10);
  for (int i = 0; i < 10; ++i) {
    EXPECT_FALSE(Ui(w).HistoryItems[i]->isVisible());
    // Each history item carries its own position as data, which keeps the ten items
    // distinguishable.
    EXPECT_EQ(Ui(w).HistoryItems[i]->data().toInt(), i);
    // The buttons stand side by side without gaps, 95 wide from x = 5: the first at 5, the second
    // at 100, the last at 860, past the 622 pixels of the designed window.
    EXPECT_EQ(Ui(w).DirButtons[i]->geometry(), QRect(5 + 95 * i, 3, 95, 25));
    EXPECT_TRUE(Ui(w).DirButtons[i]->isHidden());
  }
  EXPECT_EQ(Ui(w).BT_Search->geometry(), QRect(320, 5, 89, 40));
  EXPECT_EQ(Ui(w).BT_Search->toolButtonStyle(), Qt::ToolButtonTextUnderIcon);
  EXPECT_EQ(Ui(w).NB_MAIN->tabText(0), "Browser");
  EXPECT_EQ(Ui(w).NB_MAIN->tabText(1), "TEVS");
  // The browser part gets the same widgets as the window and not copies, checked on the view and
  // on the last history item.
  EXPECT_EQ(w.BrowserWidgets().HTMLViewer1, Ui(w).HTMLViewer1);
  EXPECT_EQ(w.BrowserWidgets().HistoryItems[9], Ui(w).HistoryItems[9]);
  EXPECT_FALSE(Ui(w).POP_CopyLink->isVisible());
}

}  // namespace
}  // namespace tevra
