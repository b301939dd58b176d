// The helpers dialog and the path list from the main window: the Options menu items, the tool
// button's picture, hint and program, and the search page's directory field.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <QAction>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>

#include "app/tfm_platform.h"
#include "core/app_dirs.h"
#include "core/ini_file.h"
#include "lists/ui/helpers_controller.h"
#include "lists/ui/helpers_dialog.h"
#include "platform/process.h"
#include "platform/prompts.h"
#include "search/ui/search_controller.h"
#include "search/ui/search_page.h"
#include "support/scripted_prompts.h"
#include "support/window_parts.h"
#include "support/window_test.h"
#include "viewer/ui/frame_viewer.h"

namespace tevra {
namespace {

using test::Ui;

// Starts nothing and reports success, so that a test can check a start by its logged text.
class TRecordingLauncher : public TLauncher {
 public:
  TStartResult StartDetached(const QString& program, const QStringList& arguments) override {
    // One start is one entry, program first: starting /x/ed on /x/a.htm logs "/x/ed|/x/a.htm".
    log << QStringList(QStringList{program} + arguments).join('|');
    return TStartResult::Started;
  }
  bool OpenUrl(const QString&) override { return true; }
  QStringList log;
};

class HelpersWindowTest : public test::TWindowTest {
 protected:
  void SetUp() override {
    TWindowTest::SetUp();
    // The file has to exist for the button to take its picture and hint from it. Its contents are
    // not run, because the launcher only records.
    tool_ = Write("NOTEPAD.EXE", "#!/bin/sh\n");
  }

  QString SettingsFile() const { return exe_dir_ + "TEVRA.INI"; }

  // The window shown, each dialog handed to `user_` as the helpers dialog it is.
  TFM_PlatForm& Shown() {
    // The cast is unchecked, so while `user_` is set a test may open no other kind of dialog.
    // `user_` is looked up at each opening, so a test can replace it between two menu clicks. When
    // it is empty the result is 0, which is QDialog::Rejected.
    on_modal_ = [this](QDialog& d) { return user_ ? user_(static_cast<TFM_Helpers&>(d)) : 0; };
    // Set before the window is shown, so that no click can reach a real launcher.
    Make().Helpers().SetLauncher(launcher_);
    return TWindowTest::Shown();
  }

  // Gives the list entries in order; the text typed in the field is not among them.
  static QStringList Items(const QComboBox* combo) {
    QStringList items;
    for (int i = 0; i < combo->count(); ++i) items << combo->itemText(i);
    return items;
  }

  QString tool_;
  TRecordingLauncher launcher_;
  // Plays the user: works on the open dialog and returns the code the dialog ends with.
  std::function<int(TFM_Helpers&)> user_;
};

TEST_F(HelpersWindowTest, DirectoryFieldOffersThePathListAndSearchesTheStoredPath) {
  // `exe_dir_` ends in a separator, so %exedir%HTML stands for `exe_dir_` + "HTML" with nothing
  // between.
  Write("TEVRA.INI", "[TEVRA]\nDirectory=/typed/\n[SrhPath]\nDocs=/docs\nWeb=%exedir%HTML\n");
  TFM_PlatForm& w = Shown();
  QComboBox* field = Ui(w).SearchPage->DirTreeLimit;
  EXPECT_EQ(Items(field), QStringList({"- Docs", "- Web"}));
  EXPECT_EQ(field->currentText(), "/typed/");
  // Item 1 reads "- Web", which is no directory; the search has to use the path stored under Web
  // instead.
  field->setCurrentIndex(1);
  EXPECT_EQ(w.SearchController->ResolveSearchDir(), (exe_dir_ + "HTML").toStdString());
}

TEST_F(HelpersWindowTest, PathListMenuRefillsTheFieldAfterOkAndAfterCancel) {
  Write("TEVRA.INI", "[TEVRA]\nDirectory=/typed/\n[SrhPath]\nDocs=/docs\nWeb=/web\n");
  TFM_PlatForm& w = Shown();
  QComboBox* field = Ui(w).SearchPage->DirTreeLimit;

  // Cancel stores nothing, but the items come from the file anyway.
  user_ = [this](TFM_Helpers& d) {
    EXPECT_EQ(d.windowTitle(), "Path List");
    d.Ext_List->setCurrentRow(0);
    d.BT_DeleteClick();
    // Written while the dialog is open. As the dialog is then cancelled, "- Elsewhere" can reach
    // the field only by reading the file again, and Docs, deleted just in the dialog, is still
    // there.
    TIniFile(SettingsFile().toStdString()).WriteString("SrhPath", "Elsewhere", "/else");
    return int(QDialog::Rejected);
  };
  Ui(w).MNU_PATHLIST->trigger();
  EXPECT_EQ(Items(field), QStringList({"- Docs", "- Web", "- Elsewhere"}));

  user_ = [](TFM_Helpers& d) {
    // Each deletion moves the next row up to 0, so the loop takes Docs, Web and Elsewhere in turn.
    while (d.RowCount() > 0) {
      d.Ext_List->setCurrentRow(0);
      d.BT_DeleteClick();
    }
    return int(QDialog::Accepted);
  };
  Ui(w).MNU_PATHLIST->trigger();
  // Storing an empty list removes the whole section, not just its keys.
  EXPECT_FALSE(TIniFile(SettingsFile().toStdString()).SectionExists("SrhPath"));
  EXPECT_TRUE(Items(field).isEmpty());
  // Refilling replaces the items but must leave the typed directory alone.
  EXPECT_EQ(field->currentText(), "/typed/");
}

TEST_F(HelpersWindowTest, ToolButtonTakesItsProgramsPictureAndHint) {
  Write("TEVRA.INI", "[Editor]\nProgram=" + tool_.toUtf8() + "\n");
  TFM_PlatForm& w = Shown();  // the activation sets the button up
  // The hint is the file name without directory and extension, with one leading capital:
  // NOTEPAD.EXE gives "Notepad".
  EXPECT_EQ(Ui(w).BT_Edit->toolTip(), "Notepad");
  EXPECT_TRUE(Ui(w).BT_Edit->text().isEmpty());
  EXPECT_EQ(Ui(w).BT_Edit->iconSize(), QSize(30, 30));
  EXPECT_FALSE(Ui(w).BT_Edit->icon().isNull());

  // A program that no longer exists, or none, keeps the last picture and hint.
  const qint64 picture = Ui(w).BT_Edit->icon().cacheKey();
  user_ = [](TFM_Helpers& d) {
    d.ED_Editor->setText(QStringLiteral("/no/such/editor"));
    return int(QDialog::Accepted);
  };
  Ui(w).MNU_Helper->trigger();
  EXPECT_EQ(Ui(w).BT_Edit->toolTip(), "Notepad");
  // An equal cache key means the icon itself was not replaced, which comparing for null would not
  // show.
  EXPECT_EQ(Ui(w).BT_Edit->icon().cacheKey(), picture);
  user_ = [](TFM_Helpers& d) {
    d.ED_Editor->clear();
    return int(QDialog::Accepted);
  };
  Ui(w).MNU_Helper->trigger();
  // OK with an empty editor field drops the stored section, yet the button still keeps its looks.
  EXPECT_FALSE(TIniFile(SettingsFile().toStdString()).SectionExists("Editor"));
  EXPECT_EQ(Ui(w).BT_Edit->toolTip(), "Notepad");

  // A name without a directory is the program found on PATH, as starting it does.
  SetButtonIcon(*Ui(w).BT_Edit, QStringLiteral("sh"));
  EXPECT_EQ(Ui(w).BT_Edit->toolTip(), "Sh");
}

TEST_F(HelpersWindowTest, ToolButtonStartsItsProgramOnTheShownDocument) {
  const QString page = Write("page.htm", "<html><body>text</body></html>");
  Write("TEVRA.INI", "[EDITOR]\nProgram=" + tool_.toUtf8() + "\n");
  TFM_PlatForm& w = Shown();
  // The document is opened before the click because its path becomes the program's argument.
  w.OpenLocation(page);
  Ui(w).BT_Edit->click();
  EXPECT_EQ(launcher_.log, QStringList({tool_ + "|" + Ui(w).HTMLViewer1->CurrentFile()}));
  EXPECT_EQ(Ui(w).HTMLViewer1->CurrentFile(), page);

  // Rewriting the file under the open window also shows that the program is read at the click, not
  // kept from the start.
  Write("TEVRA.INI", "[EDITOR]\nProgram= \n");  // blank: nothing starts
  Ui(w).BT_Edit->click();
  EXPECT_EQ(launcher_.log.size(), 1);
  EXPECT_TRUE(prompts_.asked.empty());
}

TEST_F(HelpersWindowTest, AFailedWriteIsReportedAndTheFieldIsRefilledAnyway) {
  // A directory of that name stops the write for root too, which file permissions would not.
  ASSERT_TRUE(QDir(exe_dir_).mkdir(QStringLiteral("TEVRA.INI")));  // cannot be replaced
  TFM_PlatForm& w = Shown();
  // This entry is in no file, so a count of 0 at the end proves that the refill ran after the
  // failed write.
  Ui(w).SearchPage->DirTreeLimit->addItem(QStringLiteral("- Stale"));
  user_ = [](TFM_Helpers& d) {
    d.ED_EXT->setText(QStringLiteral("zip"));
    d.BT_ApplyClick();
    return int(QDialog::Accepted);
  };
  Ui(w).MNU_Helper->trigger();
  Ui(w).MNU_PATHLIST->trigger();
  // One error for each of the two menu items: neither is silent, and neither reports twice.
  ASSERT_EQ(prompts_.asked.size(), 2u);
  for (const auto& asked : prompts_.asked) {
    EXPECT_EQ(asked.type, TMsgType::Error);
    EXPECT_EQ(asked.text, "Unable to write to " + SettingsFile() + ": Is a directory");
  }
  EXPECT_EQ(Ui(w).SearchPage->DirTreeLimit->count(), 0);
}

}  // namespace
}  // namespace tevra
