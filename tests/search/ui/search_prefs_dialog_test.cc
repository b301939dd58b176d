// "Search Engine Preferences" in the main window: the dialog filled from the held settings, its
// placement boxes and choosers, and what OK and Cancel leave in the settings file, on the search
// page and in the results file path.
#include "search/ui/search_prefs_dialog.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QDir>
#include <QFile>
#include <QGroupBox>
#include <QLabel>
#include <QLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>
#include <functional>
#include <initializer_list>
#include <memory>

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <stdlib.h>

#include "app/tfm_platform.h"
#include "core/app_dirs.h"
#include "core/ini_file.h"
#include "platform/prompts.h"
#include "search/ui/search_page.h"
#include "support/scripted_prompts.h"
#include "support/window_parts.h"
#include "support/window_test.h"

namespace tevra {
namespace {

using test::Ui;

using ::testing::ElementsAre;

// Each test opens the dialog as a user would, by triggering the menu action of a real main window,
// and plays the user in a function stored in `answer_`. `Make` installs the hook that hands the
// modal dialog to that function and passes its result back as the dialog's. When the trigger
// returns, the test compares the window's held settings, the settings file and the search page
// with what was entered. Settings have to be written before `Make`, since the window reads them as
// it starts. The chooser test and part of the banner test build the dialog directly and call
// `Fill` themselves.
class SearchPrefsTest : public test::TWindowTest {
 protected:
  // A new object on each call, so no test compares against a reader it opened before the dialog
  // wrote the file.
  TIniFile Ini() const { return TIniFile(ExeDir() + "TEVRA.INI"); }

  // The window; each modal dialog is handed to `answer_`, whose result closes it.
  TFM_PlatForm& Make(const TAppDirs& dirs) {
    // The hook captures `this` and looks at `answer_` only when a dialog opens. A test can
    // therefore set `answer_` after `Make`, and replace it between two triggers.
    on_modal_ = [this](QDialog& d) {
      auto* dialog = qobject_cast<TFM_SrhDefault*>(&d);
      EXPECT_NE(dialog, nullptr) << d.objectName().toStdString();
      // With a dialog of another type, or no answer set, the dialog counts as cancelled. Calling
      // an empty std::function would throw instead.
      return dialog && answer_ ? answer_(*dialog) : int(QDialog::Rejected);
    };
    return TWindowTest::Make(dirs);
  }
  TFM_PlatForm& Make() { return Make(ResolveAppDirs(ExeDir())); }

  // The tests store lambdas that capture their locals by reference, so a stored answer may run
  // only while the test that set it is still in its body.
  std::function<int(TFM_SrhDefault&)> answer_;
};

TEST_F(SearchPrefsTest, DialogShowsTheHeldSettingsAndThePlacedResultFile) {
  Settings(
      "[TEVRA]\nHeading=My Docs\nSubHeading=Sub\nStartCpt=Go\nFileType=*.txt\nDirectory=/data\n"
      "Result_File=D:\\OLD\\RES.HTM\nLocalRF=2\nSrhBanner=<b>hi</b>\nIncludeSub=0\nHideDir=1\n"
      "HideFT=1\nHideAdv=1\nDIR_RO=1\n");
  TFM_PlatForm& w = Make();
  bool seen = false;
  answer_ = [&](TFM_SrhDefault& d) {
    // Proves that the dialog opened. Without this flag the expectations in the lambda could be
    // skipped and the test would still pass.
    seen = true;
    EXPECT_EQ(d.windowTitle(), "Search Engine Defaults");
    // LocalRF=2 places the results file beside the program: D:\OLD\RES.HTM loses its folder, with
    // the backslash taken as a separator on every platform, and RES.HTM is appended to ExeDir().
    EXPECT_EQ(d.ED_ResultFile->text().toStdString(), ExeDir() + "RES.HTM");
    EXPECT_TRUE(d.CHK_LOCALRF->isChecked());
    EXPECT_FALSE(d.CHK_TEMP->isChecked());
    EXPECT_EQ(d.ED_Header->text(), "My Docs");
    EXPECT_EQ(d.ED_SubHeader->text(), "Sub");
    EXPECT_EQ(d.ED_StartCpt->text(), "Go");
    EXPECT_EQ(d.ED_FileType->text(), "*.txt");
    EXPECT_EQ(d.DirTreeLimit->text(), "/data");
    EXPECT_EQ(d.ED_Banner->text(), "<b>hi</b>");
    EXPECT_FALSE(d.CHK_SubDir->isChecked());
    EXPECT_TRUE(d.CHK_HIDEDIR->isChecked());
    EXPECT_TRUE(d.CHK_HIDEFT->isChecked());
    EXPECT_TRUE(d.CHK_HIDEADV->isChecked());
    // The file above spells this key DIR_RO, while OK writes Dir_RO. Both spellings have to be
    // read.
    EXPECT_TRUE(d.CHK_DirRO->isChecked());
    return int(QDialog::Rejected);
  };
  Ui(w).MNU_SrhDef->trigger();
  EXPECT_TRUE(seen);
}

TEST_F(SearchPrefsTest, PlacementBoxesCutTheFieldToItsFileNameAndPlaceTheResultFile) {
  // The value has no trailing slash, so the expected path in the CHK_TEMP case adds one before the
  // file name.
  const QByteArray temp = dir_.filePath(QStringLiteral("tmp")).toUtf8();
  ASSERT_TRUE(QDir().mkpath(QString::fromUtf8(temp)));
  ::setenv("TEMP", temp.constData(), 1);
  struct TCase {
    const char* field;
    const char* box;  // the box ticked by the user; the other one starts ticked
    // The value stored for the ticked box: 2 for CHK_LOCALRF, 3 for CHK_TEMP.
    long long local_rf;
    std::string result_file;
  };
  // The first two cases differ in the separator, backslash or slash; both are cut to RES.HTM.
  const TCase cases[] = {
      {"D:\\OUT\\RES.HTM", "CHK_LOCALRF", 2, ExeDir() + "RES.HTM"},
      {"/out/sub/RES.HTM", "CHK_LOCALRF", 2, ExeDir() + "RES.HTM"},
      {"/out/RES.HTM", "CHK_TEMP", 3, temp.toStdString() + "/RES.HTM"},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.field);
    // The start value is the opposite of the expected one. A case that expects 2 starts from 3, so
    // the other box is ticked at first and its unticking can be observed.
    Settings(QByteArray("[TEVRA]\nLocalRF=") + (c.local_rf == 2 ? "3" : "2") + "\n");
    TFM_PlatForm& w = Make();
    answer_ = [&](TFM_SrhDefault& d) {
      // Found by object name, so the boxes must keep object names equal to their member names.
      QCheckBox* ticked = d.findChild<QCheckBox*>(QString::fromLatin1(c.box));
      QCheckBox* other = ticked == d.CHK_LOCALRF ? d.CHK_TEMP : d.CHK_LOCALRF;
      EXPECT_TRUE(other->isChecked());
      // The path goes in before the click, because ticking the box is what cuts the field to its
      // file name.
      d.ED_ResultFile->setText(QString::fromLatin1(c.field));
      // click() behaves like a user's press and emits clicked() as well, which setChecked() does
      // not.
      ticked->click();
      EXPECT_EQ(d.ED_ResultFile->text(), "RES.HTM");
      EXPECT_FALSE(other->isChecked());
      // OK is pressed through its button, so the result comes from the dialog itself and not from
      // a value the test returns.
      d.Button2->click();
      return d.result();
    };
    Ui(w).MNU_SrhDef->trigger();
    EXPECT_EQ(w.ResultFile, c.result_file);
    // The file keeps the bare name together with LocalRF; the full path is held only in the
    // window's `ResultFile`.
    EXPECT_EQ(Ini().ReadString("TEVRA", "Result_File", "?"), "RES.HTM");
    EXPECT_EQ(Ini().ReadInteger("TEVRA", "LocalRF", 0), c.local_rf);
  }
  ::unsetenv("TEMP");
}

TEST_F(SearchPrefsTest, UntickingBothBoxesUsesTheFieldAsItStands) {
  Settings("[TEVRA]\nLocalRF=2\nResult_File=RES.HTM\n");
  TFM_PlatForm& w = Make();
  answer_ = [&](TFM_SrhDefault& d) {
    d.ED_ResultFile->setText(QStringLiteral("/out/R.HTM"));
    d.CHK_LOCALRF->click();  // unticking changes nothing else
    EXPECT_EQ(d.ED_ResultFile->text(), "/out/R.HTM");
    EXPECT_FALSE(d.CHK_TEMP->isChecked());
    return int(QDialog::Accepted);
  };
  Ui(w).MNU_SrhDef->trigger();
  EXPECT_EQ(w.ResultFile, "/out/R.HTM");
  // 1 is the value for neither box ticked: the path is used and stored exactly as typed. The
  // default of 0 would reveal a missing key.
  EXPECT_EQ(Ini().ReadInteger("TEVRA", "LocalRF", 0), 1);
  EXPECT_EQ(Ini().ReadString("TEVRA", "Result_File", "?"), "/out/R.HTM");
}

TEST_F(SearchPrefsTest, OkWritesEveryKeyInOrderAndAStartReadsThemBack) {
  // The section already holds a key that the dialog does not edit. It has to survive and stay in
  // front of the keys OK adds.
  Settings("[Windows]\nWidth=700\n[TEVRA]\nFSize=10\n");
  TFM_PlatForm& w = Make();
  answer_ = [&](TFM_SrhDefault& d) {
    d.ED_Header->setText(QStringLiteral("Head"));
    d.ED_SubHeader->setText(QStringLiteral("Sub head"));
    d.ED_StartCpt->setText(QStringLiteral("Find it"));
    d.ED_FileType->setText(QStringLiteral("*.html"));
    // The placeholder is stored unexpanded: the reading check below expects the same text back,
    // not the program's folder.
    d.DirTreeLimit->setText(QStringLiteral("%exedir%docs"));
    d.ED_ResultFile->setText(QStringLiteral("/r/OUT.HTM"));
    d.ED_Banner->setText(QStringLiteral("<h4>Mine</h4>"));
    d.CHK_SubDir->setChecked(false);
    d.CHK_HIDEDIR->setChecked(true);
    d.CHK_DirRO->setChecked(true);
    d.CHK_HIDEADV->setChecked(true);
    d.CHK_AnyEncoding->setChecked(true);
    return int(QDialog::Accepted);
  };
  Ui(w).MNU_SrhDef->trigger();
  EXPECT_TRUE(prompts_.asked.empty());
  // An exact list: FSize, then the fifteen keys OK writes. SummaryAroundHit and RelevanceOrder are
  // absent because their choosers were left alone, so a new key that is written unconditionally
  // has to be added here.
  EXPECT_THAT(Ini().ReadSection("TEVRA"),
              ElementsAre("FSize", "Heading", "SubHeading", "StartCpt", "FileType", "Directory",
                          "Result_File", "SrhBanner", "LocalRF", "IncludeSub", "HideDir", "Dir_RO",
                          "HideAdv", "HideFT", "AnyEncoding", "VisibleTextOnly"));
  // One string over several lines, so it checks the values, their order and that nothing stands
  // between them.
  EXPECT_THAT(SettingsText().toStdString(),
              ::testing::HasSubstr("IncludeSub=0\nHideDir=1\nDir_RO=1\nHideAdv=1\nHideFT=0\n"
                                   "AnyEncoding=1\nVisibleTextOnly=0\n"));
  // A copy of the first window's settings, against which the second window's reading is compared.
  const TSearchSettings held = w.SearchSettings;

  // A second window over the same folder. Only the settings file links it to the first, so the
  // values below must have come through the file.
  TFM_PlatForm again(ResolveAppDirs(ExeDir()), prompts_, QStringList());
  const TSearchSettings& read = again.SearchSettings;
  EXPECT_EQ(read.Heading, held.Heading);
  EXPECT_EQ(read.SubHeading, "Sub head");
  EXPECT_EQ(read.StartCpt, "Find it");
  EXPECT_EQ(read.FileType, "*.html");
  EXPECT_EQ(read.Directory, "%exedir%docs");
  EXPECT_EQ(read.Result_File, "/r/OUT.HTM");
  EXPECT_EQ(read.SrhBanner, "<h4>Mine</h4>");
  EXPECT_EQ(read.LocalRF, 1);
  EXPECT_FALSE(read.IncludeSub);
  EXPECT_TRUE(read.HideDir);
  EXPECT_TRUE(read.DIR_RO);
  EXPECT_TRUE(read.HideAdv);
  EXPECT_FALSE(read.HideFT);
  EXPECT_TRUE(read.AnyEncoding);
  EXPECT_FALSE(read.VisibleTextOnly);
  EXPECT_EQ(again.ResultFile, "/r/OUT.HTM");
}

// The summary and order choices: written once chosen, read back at the next start.
TEST_F(SearchPrefsTest, SummaryAndOrderChoicesAreStored) {
  TFM_PlatForm& w = Make();
  answer_ = [&](TFM_SrhDefault& d) {
    EXPECT_EQ(d.CB_Summary->currentText(), "beginning of the document");
    EXPECT_EQ(d.CB_Order->currentText(), "path");
    // Index 1 is the entry stored as 1, that is SummaryAroundHit and RelevanceOrder set to true.
    d.CB_Summary->setCurrentIndex(1);
    d.CB_Order->setCurrentIndex(1);
    return int(QDialog::Accepted);
  };
  Ui(w).MNU_SrhDef->trigger();
  EXPECT_TRUE(w.SearchSettings.SummaryAroundHit);
  EXPECT_THAT(SettingsText().toStdString(),
              ::testing::HasSubstr("SummaryAroundHit=1\nRelevanceOrder=1\n"));
  TFM_PlatForm again(ResolveAppDirs(ExeDir()), prompts_, QStringList());
  EXPECT_TRUE(again.SearchSettings.SummaryAroundHit);
  EXPECT_TRUE(again.SearchSettings.RelevanceOrder);
}

// The fields start on one line under each other, every label in the column before them, and
// OK is what Enter presses.
TEST_F(SearchPrefsTest, FieldsLineUpAndEveryCaptionShowsWhole) {
  TFM_PlatForm& w = Make();
  answer_ = [&](TFM_SrhDefault& d) {
    // Without show() the labels would not count as visible and the loop below would skip them.
    // activate() then applies the layout at once instead of waiting for an event.
    d.show();
    d.layout()->activate();
    // x() alone is relative to the direct parent. Mapping to the dialog makes fields in different
    // containers comparable.
    const int left = d.ED_Header->mapTo(&d, QPoint(0, 0)).x();
    for (QWidget* field : std::initializer_list<QWidget*>{d.ED_SubHeader, d.ED_StartCpt,
                                                          d.ED_FileType, d.CB_Summary}) {
      EXPECT_EQ(field->mapTo(&d, QPoint(0, 0)).x(), left) << field->objectName().toStdString();
    }
    for (QLabel* label : d.findChildren<QLabel*>()) {
      if (!label->isVisible()) continue;
      // A label narrower than its size hint would show its caption cut off.
      EXPECT_GE(label->width(), label->sizeHint().width()) << label->text().toStdString();
      // The label is found through its buddy, so CB_Summary's label has to keep that link or this
      // check never runs. Its right edge may not pass the line where the fields start.
      if (label->buddy() == d.CB_Summary) {
        EXPECT_LE(label->mapTo(&d, QPoint(0, 0)).x() + label->width(), left)
            << "in the label column";
      }
    }
    EXPECT_TRUE(d.Button2->isDefault());
    return int(QDialog::Rejected);
  };
  Ui(w).MNU_SrhDef->trigger();
}

TEST_F(SearchPrefsTest, OkPutsTheSettingsOnTheSearchPage) {
  Settings("[SrhPath]\nDocs=/docs\n[TEVRA]\nDirectory=/typed\n");
  TFM_PlatForm& w = Make();
  TSearchPage& page = *Ui(w).SearchPage;
  // A combo box that is not editable can show only one of its entries, so there must be one to
  // fall back on when the directory becomes read-only.
  page.DirTreeLimit->addItem(QStringLiteral("- Docs"));
  answer_ = [&](TFM_SrhDefault& d) {
    d.ED_StartCpt->setText(QStringLiteral("Look for"));
    d.ED_Header->setText(QStringLiteral("New heading"));
    d.CHK_DirRO->setChecked(true);
    return int(QDialog::Accepted);
  };
  Ui(w).MNU_SrhDef->trigger();
  EXPECT_EQ(page.LB_SrhHead->text(), "New heading");
  EXPECT_EQ(page.BT_Start->text(), "Look for");
  EXPECT_EQ(page.BT_Start->width(), 80);
  EXPECT_FALSE(page.DirTreeLimit->isEditable());
  EXPECT_EQ(page.DirTreeLimit->currentText(), "- Docs");
  // isHidden() reports the widget's own state. isVisible() would also be false merely because a
  // parent is not shown.
  EXPECT_TRUE(page.BT_DirTree->isHidden());
  EXPECT_FALSE(page.PA_UserSet->isHidden());

  // The second dialog starts from what the first one stored, so CHK_DirRO has to be unticked here
  // explicitly.
  answer_ = [&](TFM_SrhDefault& d) {
    d.CHK_DirRO->setChecked(false);
    d.CHK_HIDEDIR->setChecked(true);
    d.CHK_HIDEFT->setChecked(true);
    return int(QDialog::Accepted);
  };
  Ui(w).MNU_SrhDef->trigger();
  // The panel goes once both the directory and the file type are hidden; in the first round
  // neither was, and it stayed.
  EXPECT_TRUE(page.PA_UserSet->isHidden());
  EXPECT_TRUE(page.DirTreeLimit->isEditable());
  // The stored directory outlives the read-only round, in which the chooser showed "- Docs"
  // instead.
  EXPECT_EQ(page.DirTreeLimit->currentText(), "/typed");
}

TEST_F(SearchPrefsTest, CancelAfterEditsChangesNothing) {
  Settings("[TEVRA]\nHeading=Kept\nLocalRF=2\nResult_File=RES.HTM\n");
  TFM_PlatForm& w = Make();
  // Taken after the window has started, so anything written at the start cannot be mistaken for
  // the dialog's work.
  const QByteArray before = SettingsText();
  const std::string result_file = w.ResultFile;
  answer_ = [&](TFM_SrhDefault& d) {
    d.ED_Header->setText(QStringLiteral("Changed"));
    // This would change LocalRF from 2 to 3 if the dialog wrote to the held settings before OK.
    d.CHK_TEMP->click();
    d.CHK_HIDEADV->setChecked(true);
    d.Button3->click();
    return d.result();
  };
  Ui(w).MNU_SrhDef->trigger();
  EXPECT_EQ(SettingsText(), before);
  EXPECT_EQ(w.SearchSettings.Heading, "Kept");
  EXPECT_EQ(w.SearchSettings.LocalRF, 2);
  EXPECT_EQ(w.ResultFile, result_file);
  EXPECT_EQ(Ui(w).SearchPage->LB_SrhHead->text(), "Kept");
  EXPECT_FALSE(Ui(w).SearchPage->BOX_Advance->isHidden());
}

TEST_F(SearchPrefsTest, UnwritableSettingsFileIsReportedAndThePageStillFollows) {
  // An ordinary file stands where the settings folder should be. Opening a path below it fails
  // whatever the user's rights, whereas removed write permission would not stop root.
  QFile plain(dir_.filePath(QStringLiteral("plain")));
  ASSERT_TRUE(plain.open(QIODevice::WriteOnly));
  plain.close();
  TAppDirs dirs = ResolveAppDirs(ExeDir());
  // Only the settings folder changes, so the results file is still placed relative to ExeDir().
  dirs.SettingsDir = ExeDir() + "plain/";
  TFM_PlatForm& w = Make(dirs);
  answer_ = [&](TFM_SrhDefault& d) {
    d.ED_Header->setText(QStringLiteral("Unsaved heading"));
    d.ED_ResultFile->setText(QStringLiteral("/x/RES.HTM"));
    d.CHK_LOCALRF->click();
    return int(QDialog::Accepted);
  };
  Ui(w).MNU_SrhDef->trigger();
  // An ASSERT, since the next lines index the first prompt.
  ASSERT_EQ(prompts_.asked.size(), 1u);
  EXPECT_EQ(prompts_.asked[0].type, TMsgType::Error);
  EXPECT_EQ(prompts_.asked[0].text.toStdString(),
            "Unable to write to " + ExeDir() + "plain/TEVRA.INI: Not a directory");
  EXPECT_EQ(Ui(w).SearchPage->LB_SrhHead->text(), "Unsaved heading");
  // /x/RES.HTM was cut to RES.HTM by the tick and then placed beside the program, although nothing
  // could be saved.
  EXPECT_EQ(w.ResultFile, ExeDir() + "RES.HTM");
}

TEST_F(SearchPrefsTest, LineBreaksInAFieldCannotAddSectionsOrKeys) {
  Settings("[Windows]\nWidth=700\n");
  TFM_PlatForm& w = Make();
  answer_ = [&](TFM_SrhDefault& d) {
    // Written raw, these values would open a second [Windows] section with an RTitle key and add a
    // LocalRF=3 line after the banner.
    d.ED_Header->setText(QStringLiteral("Head\n[Windows]\nRTitle=Taken"));
    d.ED_Banner->setText(QStringLiteral("<b>one</b>\r\nLocalRF=3"));
    return int(QDialog::Accepted);
  };
  Ui(w).MNU_SrhDef->trigger();
  EXPECT_EQ(Ini().ReadString("Windows", "RTitle", "(none)"), "(none)");
  EXPECT_EQ(Ini().ReadInteger("TEVRA", "LocalRF", 0), 1);
  // The fifteen keys OK writes. There is no FSize here, because the file started without this
  // section.
  EXPECT_EQ(Ini().ReadSection("TEVRA").size(), 15u);
}

TEST_F(SearchPrefsTest, BannerLimitHoldsForTypingButKeepsALongerStoredBanner) {
  // 4 + 600 + 5 = 609 characters, well over the 255 that typing allows.
  const QByteArray long_banner = "<h4>" + QByteArray(600, 'x') + "</h4>";
  Settings("[TEVRA]\nSrhBanner=" + long_banner + "\n");
  TFM_PlatForm& w = Make();
  answer_ = [&](TFM_SrhDefault& d) {
    // Any other edit will do: the banner still passes through its field on the way back to the
    // file and must come out uncut.
    d.ED_Header->setText(QStringLiteral("Other change"));
    return int(QDialog::Accepted);
  };
  Ui(w).MNU_SrhDef->trigger();
  EXPECT_EQ(Ini().ReadString("TEVRA", "SrhBanner", ""), long_banner.toStdString());

  TFM_SrhDefault d(prompts_);
  TSearchSettings s;
  s.SrhBanner = "short";
  d.Fill("", s);
  d.ED_Banner->clear();
  // Sent as key events, as from a user: of 300 characters the field keeps the first 255.
  QTest::keyClicks(d.ED_Banner, QString(300, QLatin1Char('y')));
  EXPECT_EQ(d.ED_Banner->text().size(), 255);
}

TEST_F(SearchPrefsTest, ChoosersProposeTheFieldAndFillItOnlyOnOk) {
  TFM_SrhDefault d(prompts_);
  TSearchSettings s;
  d.Fill("/out/RES.HTM", s);

  // A single answer is scripted. The next chooser finds none left, which counts as cancelled.
  prompts_.answers = {QStringLiteral("/new/NEW.HTM")};
  d.BT_WEB->click();
  ASSERT_EQ(prompts_.asked.size(), 1u);
  EXPECT_EQ(prompts_.asked[0].file.file_name, "/out/RES.HTM");
  EXPECT_EQ(prompts_.asked[0].file.filter, "HTML Files|*.htm");
  EXPECT_EQ(d.ED_ResultFile->text(), "/new/NEW.HTM");
  d.BT_WEB->click();  // cancelled
  EXPECT_EQ(d.ED_ResultFile->text(), "/new/NEW.HTM");

  // Cleared so that the indices below count from this pair of clicks.
  prompts_.asked.clear();
  prompts_.answers = {QStringLiteral("/chosen")};
  d.SpeedButton1->click();  // an empty field starts at the home folder
  d.SpeedButton1->click();  // then at the chosen directory; cancelled
  ASSERT_EQ(prompts_.asked.size(), 2u);
  EXPECT_EQ(prompts_.asked[0].kind, "dir");
  EXPECT_EQ(prompts_.asked[0].file.start_dir, QString::fromStdString(HomeDir()));
  EXPECT_EQ(prompts_.asked[1].file.start_dir, "/chosen");
  EXPECT_EQ(d.DirTreeLimit->text(), "/chosen");

  // The index folder's chooser acts only while the index is asked for.
  prompts_.asked.clear();
  prompts_.answers = {QStringLiteral("/indexes")};
  EXPECT_FALSE(d.BT_IndexFolder->isEnabled());
  d.CHK_UseIndex->setChecked(true);
  d.BT_IndexFolder->click();
  ASSERT_EQ(prompts_.asked.size(), 1u);
  EXPECT_EQ(prompts_.asked[0].file.start_dir, QString::fromStdString(HomeDir()));
  EXPECT_EQ(d.ED_IndexFolder->text(), "/indexes");
  // Settings() collects the fields back into a settings value, which is how the chosen folder
  // leaves the dialog.
  EXPECT_EQ(d.Settings().IndexFolder, "/indexes");
}

}  // namespace
}  // namespace tevra
