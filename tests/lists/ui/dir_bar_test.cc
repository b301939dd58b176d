// The directory bar in the real main window: buttons from the settings, what a click does, and
// the maintenance dialog with what it writes back.
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QDialog>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QFrame>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QToolButton>
#include <memory>

#include "app/tfm_platform.h"
#include "core/app_dirs.h"
#include "core/ini_file.h"
#include "lists/ui/dir_bar.h"
#include "lists/ui/dir_button_dialog.h"
#include "platform/process.h"
#include "platform/prompts.h"
#include "support/recording_window.h"
#include "support/scripted_prompts.h"
#include "support/window_parts.h"
#include "support/window_test.h"

namespace tevra {
namespace {

using test::Ui;

class TRecordingLauncher : public TLauncher {
 public:
  QStringList started;  // program, then each argument in brackets
  TStartResult StartDetached(const QString& program, const QStringList& arguments) override {
    QString line = program;
    for (const QString& a : arguments) line += " [" + a + "]";
    started << line;
    return TStartResult::Started;
  }
  bool OpenUrl(const QString&) override { return true; }
};

class DirBarTest : public test::TWindowTest {
 protected:
  // The window with its starts, locations and command words recorded.
  TFM_PlatForm& Make() {
    test::TRecordingWindow& w = TWindowTest::Make();
    w.DirBar().SetLauncher(launcher_);
    w.recorded_locations = &opened_;
    w.recorded_words = &words_;
    return w;
  }
  // The bar laid out at a fixed width.
  void ArrangeAt(int width) {
    Ui(*window_).PA_DIRBTN->resize(width, Ui(*window_).PA_DIRBTN->height());
    window_->DirBar().ArrangeDirButtons();
  }
  QString Stored(int k) {
    return QString::fromStdString(TIniFile((exe_dir_ + "TEVRA.INI").toStdString())
                                      .ReadString("Directory", "Button" + std::to_string(k), "?"));
  }

  TRecordingLauncher launcher_;
  QStringList opened_;
  QStringList words_;
};

TEST_F(DirBarTest, ButtonsFromTheSettingsStandSideBySide) {
  Settings(
      "[Directory]\nButton1=bees.htm,Bees,1\nButton4=/docs/sky.htm,Night Sky,0\n"
      "Button6=a.htm,Bees, wasps,0\nButton8=HOME,Home,0\n");
  TFM_PlatForm& w = Make();
  ArrangeAt(614);
  const auto& b = Ui(w).DirButtons;
  EXPECT_EQ(b[1]->text(), "Bees");
  EXPECT_FALSE(b[0]->isVisibleTo(Ui(w).PA_DIRBTN));
  EXPECT_FALSE(b[6]->isVisibleTo(Ui(w).PA_DIRBTN));  // four fields: ignored
  EXPECT_EQ(b[1]->geometry(), QRect(1, 3, 193, 25));
  EXPECT_EQ(b[4]->x(), 194);
  EXPECT_EQ(b[8]->x(), 387);
  EXPECT_EQ(Ui(w).BT_CfgDirBtn->x(), 589);
  EXPECT_EQ(b[8]->width(), 193);
}

TEST_F(DirBarTest, ClicksRunCommandWordsStartProgramsOrOpenPages) {
  QFile script(exe_dir_ + "my tools.exe");
  ASSERT_TRUE(script.open(QIODevice::WriteOnly));
  script.close();
  Settings(
      "[Directory]\nButton0=index.htm,Local,1\nButton1=/docs/sky.htm,Full,0\n"
      "Button2=home,Home,0\nButton3=/opt/EDIT.EXE,Editor,1\nButton4=,Nothing,0\n"
      "Button5=/opt/my\\ editor.exe,Escaped,0\nButton6=" +
      (exe_dir_ + "my tools.exe").toUtf8() + ",Blank in path,0\n");
  TFM_PlatForm& w = Make();
  for (int k = 0; k <= 6; ++k) Ui(w).DirButtons[static_cast<size_t>(k)]->click();
  EXPECT_EQ(opened_, QStringList({exe_dir_ + "index.htm", "/docs/sky.htm"}));
  EXPECT_EQ(words_, QStringList{"HOME"});
  EXPECT_EQ(launcher_.started,
            QStringList({"/opt/EDIT.EXE", "/opt/my editor.exe", exe_dir_ + "my tools.exe"}));
  EXPECT_TRUE(prompts_.asked.empty());
}

TEST_F(DirBarTest, DialogEditsSlotsAndTheBarFollowsWhenItCloses) {
  Settings("[Directory]\nButton0=a.htm,First,0\nButton1=b.htm,Second,0\nButton2=c.htm,Third,0\n");
  TFM_PlatForm& w = Make();
  ArrangeAt(614);
  on_modal_ = [&](QDialog& d) {
    auto& dlg = static_cast<TFM_DirBtn&>(d);
    EXPECT_EQ(dlg.windowTitle(), "Directory Buttons Maintenace");
    EXPECT_EQ(dlg.ED_Capt->text(), "First");
    // Cleared caption, carried over by clicking another slot's button.
    dlg.ED_Capt->clear();
    dlg.DirBtns[2]->click();
    EXPECT_EQ(dlg.ED_HTML->text(), "c.htm");
    EXPECT_TRUE(dlg.DirBtns[2]->isChecked());
    EXPECT_FALSE(dlg.DirBtns[0]->isChecked());
    // A free slot is filled; local keeps only the name of a full path outside the program.
    dlg.DirBtns[7]->click();
    dlg.ED_Capt->setText("Seventh");
    dlg.ED_HTML->setText("/elsewhere/docs/seven.htm");
    dlg.CHK_LOCAL->setChecked(true);
    dlg.BT_APPLY->click();
    EXPECT_EQ(dlg.DirBtns[7]->text(), "Seventh");
    EXPECT_EQ(dlg.ED_HTML->text(), "seven.htm");   // what is stored, shown at once
    EXPECT_TRUE(Ui(w).DirButtons[7]->isHidden());  // the bar waits for the dialog to close
    // Unapplied edits are dropped.
    dlg.DirBtns[1]->click();
    dlg.ED_Capt->setText("Never applied");
    return 0;
  };
  Ui(w).BT_CfgDirBtn->click();
  EXPECT_TRUE(prompts_.asked.empty());
  EXPECT_EQ(Stored(0), "a.htm,,0");  // the file stays, the button is free
  EXPECT_EQ(Stored(1), "b.htm,Second,0");
  EXPECT_EQ(Stored(7), "seven.htm,Seventh,1");
  EXPECT_EQ(Stored(9), ",,0");
  EXPECT_TRUE(Ui(w).DirButtons[0]->isHidden());
  EXPECT_EQ(Ui(w).DirButtons[1]->x(), 1);  // no gap where the first button was
  EXPECT_EQ(Ui(w).DirButtons[7]->text(), "Seventh");
  EXPECT_FALSE(Ui(w).DirButtons[7]->isHidden());
}

TEST_F(DirBarTest, CommaOrQuoteIsRefusedInsteadOfLosingTheButtonAtTheNextStart) {
  Settings("[Directory]\nButton0=a.htm,First,0\n");
  TFM_PlatForm& w = Make();
  on_modal_ = [&](QDialog& d) {
    auto& dlg = static_cast<TFM_DirBtn&>(d);
    dlg.ED_Capt->setText("Bees, wasps");
    dlg.DirBtns[3]->click();
    EXPECT_EQ(dlg.CurrentSlot(), 0);  // stays on the slot the fields belong to
    EXPECT_TRUE(dlg.DirBtns[0]->isChecked());
    dlg.ED_Capt->setText("Bees");
    dlg.ED_HTML->setText("say \"hi\".htm");
    dlg.BT_APPLY->click();
    return 0;
  };
  Ui(w).BT_CfgDirBtn->click();
  ASSERT_EQ(prompts_.asked.size(), 2u);
  EXPECT_EQ(prompts_.asked[0].type, TMsgType::Warning);
  EXPECT_EQ(Stored(0), "a.htm,First,0");
}

TEST_F(DirBarTest, BrowsePutsTheChosenFullPathIntoTheField) {
  TFM_PlatForm& w = Make();
  prompts_.answers.push_back(QString(exe_dir_ + "docs/page.htm"));
  on_modal_ = [&](QDialog& d) {
    auto& dlg = static_cast<TFM_DirBtn&>(d);
    dlg.ED_HTML->setText("old.htm");
    dlg.Button1->click();
    EXPECT_EQ(dlg.ED_HTML->text(), exe_dir_ + "docs/page.htm");
    return 0;
  };
  Ui(w).BT_CfgDirBtn->click();
  ASSERT_EQ(prompts_.asked.size(), 1u);
  EXPECT_EQ(prompts_.asked[0].kind, "open");
  EXPECT_EQ(prompts_.asked[0].file.filter,
            "HTM Files|*.HTM|HTML Files|*.HTML|Programs|*.exe|All Files|*.*");
  EXPECT_EQ(prompts_.asked[0].file.file_name, "old.htm");
}

}  // namespace
}  // namespace tevra
