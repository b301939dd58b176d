// "Viewer Preference" in the main window: the sample page and what the grids, the colour and
// font choosers change in it; what OK, "Save as Default" and Cancel leave in the document
// view, on the search page and in the settings file; the two image switches.
#include "browser/ui/viewer_prefs_dialog.h"

#include <QAbstractSpinBox>
#include <QAction>
#include <QCheckBox>
#include <QDialog>
#include <QFile>
#include <QFrame>
#include <QGroupBox>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTextBrowser>
#include <QTextCursor>
#include <QTextDocument>
#include <cstdlib>
#include <functional>
#include <memory>
#include <stdexcept>

#include <gtest/gtest.h>

#include "app/tfm_platform.h"
#include "core/app_dirs.h"
#include "core/ini_file.h"
#include "platform/color_map.h"
#include "platform/prompts.h"
#include "search/ui/search_page.h"
#include "support/scripted_prompts.h"
#include "support/view_driver.h"
#include "support/window_parts.h"
#include "support/window_test.h"
#include "viewer/ui/frame_viewer.h"
#include "viewer/ui/html_viewer.h"

namespace tevra {
namespace {

using test::Ui;

// Cell numbers in the colour grids. The tests below show cell 15 giving white, 9 red and 0 black.
constexpr int kWhiteCell = 15;
constexpr int kRedCell = 9;

class ViewerPrefsTest : public test::TWindowTest {
 protected:
  void WriteDoc(const QByteArray& text) { Write(QStringLiteral("doc.htm"), text); }
  std::string Stored(const char* key) const {
    // Opens the file anew on each call, so it sees what is on disk at that moment. "(none)" tells
    // a missing key from an empty value.
    return TIniFile(ExeDir() + "TEVRA.INI").ReadString("HTMLViewer1", key, "(none)");
  }

  // The window; the dialog is shown (offscreen) and handed to `answer_`, whose result closes it.
  TFM_PlatForm& Make() {
    // answer_ is looked up when the dialog opens, not here, so a test may set it after Make() and
    // replace it between two dialogs.
    on_modal_ = [this](QDialog& d) {
      auto* form = qobject_cast<TFontForm*>(&d);
      EXPECT_NE(form, nullptr) << d.objectName().toStdString();
      // Another kind of dialog, or a test that set no answer, is cancelled instead of waiting for
      // a user.
      if (!form || !answer_) return int(QDialog::Rejected);
      form->show();
      // Mouse clicks are aimed at the cells' positions, so the form must be on screen before the
      // test works with it.
      EXPECT_TRUE(QTest::qWaitForWindowExposed(form));
      return answer_(*form);
    };
    return TWindowTest::Make();
  }

  static void Pick(TColorGrid* grid, int cell, Qt::MouseButton button = Qt::LeftButton) {
    // Clicks the middle of the cell, so the exact edges of the grid do not matter.
    QTest::mouseClick(grid, button, {}, grid->CellRect(cell).center());
  }
  // The colour a widget fills its background with.
  static QColor Background(QWidget* w) {
    // A widget may carry a colour in its palette without painting it. An invalid colour is
    // returned then, which equals none of the colours the tests expect.
    return w->autoFillBackground() ? w->palette().color(w->backgroundRole()) : QColor();
  }

  // The tests assign lambdas that hold their local variables by reference, so a dialog must be
  // opened while those variables still exist.
  std::function<int(TFontForm&)> answer_;
};

TEST_F(ViewerPrefsTest, DialogShowsTheSampleWithTheViewsPreferences) {
  // Written before Make(), because the window reads its preferences when it is created.
  Settings(
      "[HTMLViewer1]\nFontName=Serif One\nPreFontName=Mono Two\nFontSize=15\nFontColor=clMaroon\n"
      "LinkColor=clGreen\nBackground=clYellow\n");
  TFM_PlatForm& w = Make();
  // The expectations sit inside the callback and would be skipped without a word if no dialog
  // opened; this flag catches that.
  bool seen = false;
  answer_ = [&](TFontForm& f) {
    seen = true;
    EXPECT_EQ(f.windowTitle(), "Viewer Preferences");
    EXPECT_EQ(f.size(), QSize(524, 316));
    EXPECT_TRUE(f.CHK_Default->isChecked());
    EXPECT_EQ(f.Viewer->DefFontName(), "Serif One");
    EXPECT_EQ(f.Viewer->DefPreFontName(), "Mono Two");
    EXPECT_EQ(f.Viewer->DefFontSize(), 15);
    // clMaroon is half red, (0x80, 0, 0), and clGreen below is half green, (0, 0x80, 0), not
    // Qt::green.
    EXPECT_EQ(f.Viewer->DefFontColor(), QColor(0x80, 0, 0));
    EXPECT_EQ(f.Viewer->DefHotSpotColor(), QColor(0, 0x80, 0));
    EXPECT_EQ(f.Viewer->DefBackground(), QColor(0xFF, 0xFF, 0));
    for (TColorGrid* g : {f.BGColorGrid, f.LinkColorGrid, f.FntColorGrid})
      EXPECT_EQ(g->ForegroundIndex(), -1);
    auto* sample = f.Viewer->findChild<QTextBrowser*>();
    EXPECT_TRUE(sample && sample->toPlainText().contains("HotSpot Item"));
    return int(QDialog::Rejected);
  };
  Ui(w).Fonts->trigger();
  EXPECT_TRUE(seen);
}

TEST_F(ViewerPrefsTest, WhiteBackgroundFromTheGridTurnsViewAndSearchPageWhiteAndIsStored) {
  QFile doc(dir_.filePath(QStringLiteral("doc.htm")));
  ASSERT_TRUE(doc.open(QIODevice::WriteOnly));
  doc.write("<p>Plain page</p>");
  // Closing writes the buffered text out, so the window reads the complete page.
  doc.close();
  TFM_PlatForm& w = Make();
  w.OpenLocation(doc.fileName());
  answer_ = [&](TFontForm& f) {
    Pick(f.BGColorGrid, kRedCell, Qt::RightButton);  // picks nothing
    EXPECT_NE(f.Viewer->DefBackground(), QColor(Qt::red));
    Pick(f.BGColorGrid, kWhiteCell);
    // The pick takes effect, yet the grid does not keep the cell marked.
    EXPECT_EQ(f.BGColorGrid->ForegroundIndex(), -1);
    EXPECT_EQ(f.Viewer->DefBackground(), QColor(Qt::white));
    Pick(f.FntColorGrid, kRedCell);
    Pick(f.LinkColorGrid, 0);
    f.BitBtn1->click();
    // The button itself has to accept the form: if the click did not set the result, the dialog
    // would end as cancelled and the checks below would fail.
    return f.result();
  };
  Ui(w).Fonts->trigger();
  const QColor white(Qt::white);
  EXPECT_EQ(Ui(w).HTMLViewer1->DefBackground(), white);
  // The document shown is laid out again with the new look.
  ASSERT_NE(Ui(w).HTMLViewer1->ActiveViewer(), nullptr);
  EXPECT_EQ(Ui(w).HTMLViewer1->ActiveViewer()->palette().color(QPalette::Base), white);
  EXPECT_EQ(Ui(w).HTMLViewer1->DefFontColor(), QColor(Qt::red));
  EXPECT_EQ(Ui(w).HTMLViewer1->DefHotSpotColor(), QColor(Qt::black));
  TSearchPage& page = *Ui(w).SearchPage;
  // The casts give the parts one common type, which the braced list needs for its element type to
  // be deduced.
  for (QWidget* part :
       {static_cast<QWidget*>(&page), static_cast<QWidget*>(page.PA_TEVS),
        static_cast<QWidget*>(page.CaseSenseCB), static_cast<QWidget*>(page.PA_UserSet),
        static_cast<QWidget*>(page.BOX_Advance), static_cast<QWidget*>(page.PA_Result)})
    EXPECT_EQ(Background(part), white) << part->objectName().toStdString();
  EXPECT_EQ(page.PA_TEVS->palette().color(QPalette::WindowText), QColor(Qt::red));
  EXPECT_EQ(page.HTML_MSG->DefBackground(), white);
  EXPECT_EQ(page.HTML_MSG->DefFontColor(), QColor(Qt::red));
  EXPECT_NE(page.HTML_MSG->DefHotSpotColor(), QColor(Qt::black));  // not passed on
  // The three picks match named colours exactly, so the names are stored, not hex values.
  EXPECT_EQ(Stored("Background"), "clWhite");
  EXPECT_EQ(Stored("FontColor"), "clRed");
  EXPECT_EQ(Stored("LinkColor"), "clBlack");
}

TEST_F(ViewerPrefsTest, UnchangedColoursKeepTheirSystemNames) {
  // Without a stored value the view starts with the system's button colours; a stored system
  // colour keeps its name too, although it shows as an explicit one.
  for (const char* stored : {"", "clWindow"}) {
    SCOPED_TRACE(stored);
    // On the first pass the key is there with an empty value, which counts as not stored.
    Settings(QByteArray("[HTMLViewer1]\nBackground=") + stored + "\n");
    TFM_PlatForm& w = Make();
    answer_ = [&](TFontForm& f) {
      f.BitBtn1->click();
      return f.result();
    };
    Ui(w).Fonts->trigger();
    EXPECT_EQ(Stored("FontColor"), "clBtnText");
    EXPECT_EQ(Stored("LinkColor"), "clBlue");
    // The empty pass expects clBtnFace, the other one its own name back. Storing the colour as
    // shown would turn both into fixed values, and they would no longer follow the desktop.
    EXPECT_EQ(Stored("Background"), *stored ? stored : "clBtnFace");
    EXPECT_EQ(Stored("FontName"), "Times New Roman");
    EXPECT_EQ(Stored("PreFontName"), "Courier New");
    EXPECT_EQ(Stored("FontSize"), "12");
  }
}

TEST_F(ViewerPrefsTest, ColorPaletteStartsFromTheLastChoiceAndStoresUnnamedColoursInHex) {
  TFM_PlatForm& w = Make();
  // Two answers for three choosers: the third finds none left and counts as cancelled, so the text
  // colour stays as it was.
  prompts_.answers = {QColor(32, 64, 128), QColor(Qt::green)};
  answer_ = [&](TFontForm& f) {
    f.SpeedButton4->click();  // link
    f.SpeedButton3->click();  // background
    f.SpeedButton2->click();  // text, cancelled
    EXPECT_EQ(f.Viewer->DefHotSpotColor(), QColor(32, 64, 128));
    EXPECT_EQ(f.Viewer->DefBackground(), QColor(0, 255, 0));
    return int(QDialog::Accepted);
  };
  Ui(w).Fonts->trigger();
  ASSERT_EQ(prompts_.asked.size(), 3u);
  // The first chooser opens at black, and each later one at the colour chosen before it, whichever
  // button asks: 32, 64, 128 is #204080 in hex.
  EXPECT_EQ(prompts_.asked[0].text, "#000000");
  EXPECT_EQ(prompts_.asked[1].text, "#204080");
  EXPECT_EQ(prompts_.asked[2].text, "#00ff00");
  // The stored order is blue, green, red: 128 is 80, 64 is 40 and 32 is 20, which gives 00804020.
  EXPECT_EQ(Stored("LinkColor"), "$00804020");
  // Qt::green is full green, (0, 255, 0), which has the name clLime.
  EXPECT_EQ(Stored("Background"), "clLime");
  EXPECT_EQ(Stored("FontColor"), "clBtnText");
}

// "Highlight search hits" and the colour of the marks are stored with the other defaults and
// come back at the next start.
TEST_F(ViewerPrefsTest, SearchHitPreferenceIsEditedStoredAndReadAtStart) {
  TFM_PlatForm& w = Make();
  EXPECT_TRUE(w.DocumentCommands().HitHighlighting.enabled) << "on by default";
  prompts_.answers = {QColor(Qt::cyan)};
  answer_ = [&](TFontForm& f) {
    EXPECT_TRUE(f.CHK_HighlightHits->isChecked());
    f.CHK_HighlightHits->setChecked(false);
    // The colour can be chosen while the highlighting is switched off, and both values are kept.
    f.BT_HitColor->click();
    return int(QDialog::Accepted);
  };
  Ui(w).Fonts->trigger();
  EXPECT_FALSE(w.DocumentCommands().HitHighlighting.enabled);
  EXPECT_EQ(w.DocumentCommands().HitHighlighting.color, QColor(Qt::cyan));
  EXPECT_EQ(Stored("HighlightHits"), "0");
  EXPECT_EQ(Stored("HighlightColor"), "clAqua");

  // A second window on the same directory reads the settings file afresh, so the values below come
  // from disk and not from the first window.
  TFM_PlatForm again(ResolveAppDirs(ExeDir()), prompts_, QStringList());
  EXPECT_FALSE(again.DocumentCommands().HitHighlighting.enabled);
  EXPECT_EQ(again.DocumentCommands().HitHighlighting.color, QColor(Qt::cyan));
}

TEST_F(ViewerPrefsTest, ProportionalFontSetsNameAndSizeFixedFontOnlyItsName) {
  TFM_PlatForm& w = Make();
  QFont proportional(QStringLiteral("Prop Face"));
  // Differs from the default of 12, so that its effect shows. The fixed font's 7 below must leave
  // no trace.
  proportional.setPointSize(20);
  QFont fixed(QStringLiteral("Fixed Face"));
  fixed.setPointSize(7);
  prompts_.answers = {proportional, fixed};
  answer_ = [&](TFontForm& f) {
    f.BT_PFONT->click();
    f.BT_FFONT->click();
    // No answer is left for this one, so it must not undo the first choice.
    f.BT_PFONT->click();  // cancelled
    return int(QDialog::Accepted);
  };
  Ui(w).Fonts->trigger();
  ASSERT_EQ(prompts_.asked.size(), 3u);
  EXPECT_EQ(prompts_.asked[0].text, "Times New Roman");
  // The chooser opens with the view's current font, size and text colour. For the fixed font it
  // offers neither colour nor effects.
  EXPECT_EQ(prompts_.asked[0].font.font.pointSize(), 12);
  EXPECT_TRUE(prompts_.asked[0].font.with_color && prompts_.asked[0].font.with_effects);
  EXPECT_EQ(prompts_.asked[0].font.color, Ui(w).HTMLViewer1->DefFontColor());
  EXPECT_EQ(prompts_.asked[1].text, "Courier New");
  EXPECT_FALSE(prompts_.asked[1].font.with_color || prompts_.asked[1].font.with_effects);
  EXPECT_EQ(Ui(w).HTMLViewer1->DefFontName(), "Prop Face");
  EXPECT_EQ(Ui(w).HTMLViewer1->DefPreFontName(), "Fixed Face");
  // 20 comes from the proportional font; had the fixed font set the size as well, this would be 7.
  EXPECT_EQ(Ui(w).HTMLViewer1->DefFontSize(), 20);
  EXPECT_EQ(Stored("FontSize"), "20");
  EXPECT_EQ(Ui(w).SearchPage->PA_TEVS->font().family(), "Prop Face");
  EXPECT_EQ(Ui(w).SearchPage->HTML_MSG->DefFontName(), "Prop Face");
}

TEST_F(ViewerPrefsTest, TheProportionalFontChooserSetsTheTextColour) {
  TFM_PlatForm& w = Make();
  QFont unchanged(QStringLiteral("Times New Roman"));
  unchanged.setPointSize(12);
  // This answer carries a colour besides the font. The font repeats the default name and size, so
  // the colour is the one thing that changes.
  prompts_.answers = {TFontAnswer{unchanged, QColor(0x80, 0, 0)}};
  answer_ = [&](TFontForm& f) {
    f.BT_PFONT->click();
    EXPECT_EQ(f.Viewer->DefFontColor(), QColor(0x80, 0, 0));
    return int(QDialog::Accepted);
  };
  Ui(w).Fonts->trigger();
  EXPECT_EQ(Stored("FontColor"), "clMaroon");
  EXPECT_EQ(Stored("FontName"), "Times New Roman");

  // Keeping the colour keeps its name, a system colour included.
  Settings("[HTMLViewer1]\nFontColor=clBtnText\n");
  TFM_PlatForm& again = Make();
  // A font without a colour stands for a user who leaves the colour as offered.
  prompts_.answers = {unchanged};
  answer_ = [&](TFontForm& f) {
    f.BT_PFONT->click();
    return int(QDialog::Accepted);
  };
  Ui(again).Fonts->trigger();
  // Storing the colour as shown would put a fixed value here in place of the system name.
  EXPECT_EQ(Stored("FontColor"), "clBtnText");
}

TEST_F(ViewerPrefsTest, CancelChangesNothingAndOkWithoutDefaultLastsForThisRunOnly) {
  Settings("[HTMLViewer1]\nBackground=clNavy\n");
  TFM_PlatForm& w = Make();
  // The whole file is kept for comparison, so a change to any key would be noticed, not just one
  // to the background.
  const QByteArray before = SettingsText();
  const QColor navy(0, 0, 0x80);
  // The shown document changes on disk: only a refresh shows the change.
  WriteDoc("<p>first</p>");
  w.OpenLocation(QString::fromStdString(ExeDir() + "doc.htm"));
  // Written after the document was opened, so the view shows "first" until something makes it read
  // the file again.
  WriteDoc("<p>second</p>");
  auto shown = [&w] {
    return qobject_cast<QTextBrowser*>(Ui(w).HTMLViewer1->ActiveViewer())->toPlainText();
  };
  answer_ = [&](TFontForm& f) {
    Pick(f.BGColorGrid, kWhiteCell);
    return int(QDialog::Rejected);
  };
  Ui(w).Fonts->trigger();
  EXPECT_EQ(Ui(w).HTMLViewer1->DefBackground(), navy);
  EXPECT_EQ(Background(Ui(w).SearchPage->PA_TEVS), navy);
  // Cancelling must not even reload the document.
  EXPECT_EQ(shown(), "first");

  answer_ = [&](TFontForm& f) {
    Pick(f.BGColorGrid, kWhiteCell);
    // Accepting without this check mark applies the choices to the running window but leaves the
    // settings file alone.
    f.CHK_Default->setChecked(false);
    return int(QDialog::Accepted);
  };
  Ui(w).Fonts->trigger();
  EXPECT_EQ(Ui(w).HTMLViewer1->DefBackground(), QColor(Qt::white));
  EXPECT_EQ(Background(Ui(w).SearchPage->PA_TEVS), QColor(Qt::white));
  // Accepting refreshed the document from disk, which is why the new text appears now.
  EXPECT_EQ(shown(), "second");
  EXPECT_EQ(SettingsText(), before);

  // The file still says clNavy, so a new window starts with navy although the first one is white
  // at this moment.
  TFM_PlatForm again(ResolveAppDirs(ExeDir()), prompts_, QStringList());
  EXPECT_EQ(Ui(again).HTMLViewer1->DefBackground(), navy);
  EXPECT_EQ(Background(Ui(again).SearchPage->PA_TEVS), navy);
  // An empty list also means that neither refresh reported an error.
  EXPECT_TRUE(prompts_.asked.empty());
}

TEST_F(ViewerPrefsTest, FailedRefreshIsReportedAndTheChoicesStillApplyAndAreStored) {
  TFM_PlatForm& w = Make();
  WriteDoc("<p>soon gone</p>");
  w.OpenLocation(QString::fromStdString(ExeDir() + "doc.htm"));
  // The document is already shown, so its loss comes to light only when accepting the dialog
  // refreshes it.
  QFile::remove(QString::fromStdString(ExeDir() + "doc.htm"));
  answer_ = [&](TFontForm& f) {
    Pick(f.BGColorGrid, kRedCell);
    return int(QDialog::Accepted);
  };
  Ui(w).Fonts->trigger();
  // The failure arrives as one message through the prompts. It must not keep the search page from
  // being coloured or the choice from being stored.
  ASSERT_EQ(prompts_.asked.size(), 1u);
  EXPECT_EQ(prompts_.asked[0].text,
            QString::fromStdString("Can't locate file: " + ExeDir() + "doc.htm"));
  EXPECT_EQ(Background(Ui(w).SearchPage->PA_TEVS), QColor(Qt::red));
  EXPECT_EQ(Stored("Background"), "clRed");
}

TEST_F(ViewerPrefsTest, StoredPreferencesReachTheSearchPageAtStart) {
  // $0000FFFF is read as blue 00, green FF, red FF, which is yellow; in red, green, blue order it
  // would be cyan.
  Settings("[HTMLViewer1]\nFontName=Start Face\nFontColor=$0000FFFF\nBackground=clTeal\n");
  TFM_PlatForm& w = Make();
  const QColor teal(0, 0x80, 0x80);
  EXPECT_EQ(Background(Ui(w).SearchPage->PA_TEVS), teal);
  EXPECT_EQ(Background(Ui(w).SearchPage->CHK_WholeWord), teal);
  EXPECT_EQ(Ui(w).SearchPage->PA_UserSet->palette().color(QPalette::WindowText),
            QColor(Qt::yellow));
  EXPECT_EQ(Ui(w).SearchPage->BOX_Advance->font().family(), "Start Face");
  EXPECT_EQ(Ui(w).SearchPage->HTML_MSG->DefBackground(), teal);
  EXPECT_EQ(Ui(w).SearchPage->HTML_MSG->DefFontName(), "Start Face");
  // The browser page's bars keep their own colour.
  EXPECT_NE(Ui(w).PA_Location->palette().color(QPalette::Window), teal);
}

TEST_F(ViewerPrefsTest, ImageSwitchesFollowTheirCheckMarks) {
  TFM_PlatForm& w = Make();
  ASSERT_TRUE(Ui(w).MNU_ImgCache->isChecked());
  // trigger() flips the check mark first and then runs the command, so the command finds the new
  // state: unchecked gives 0 cached images, checked gives 5.
  Ui(w).MNU_ImgCache->trigger();
  EXPECT_FALSE(Ui(w).MNU_ImgCache->isChecked());
  EXPECT_EQ(Ui(w).HTMLViewer1->ImageCacheCount(), 0);
  Ui(w).MNU_ImgCache->trigger();
  EXPECT_EQ(Ui(w).HTMLViewer1->ImageCacheCount(), 5);

  ASSERT_TRUE(Ui(w).HTMLViewer1->ViewImages());
  // Here too the view must agree with the mark after the flip, in both directions.
  Ui(w).MNU_DisplayImg->trigger();
  EXPECT_FALSE(Ui(w).MNU_DisplayImg->isChecked());
  EXPECT_FALSE(Ui(w).HTMLViewer1->ViewImages());
  Ui(w).MNU_DisplayImg->trigger();
  EXPECT_TRUE(Ui(w).HTMLViewer1->ViewImages());
}

// The colour the shown document gives the text `text`.
QColor TextColour(TFrameViewer& view, const QString& text) {
  auto* browser = qobject_cast<QTextBrowser*>(view.ActiveViewer());
  // An invalid colour is returned when the view is not a text browser, and it matches none of the
  // colours expected below.
  if (!browser) return {};
  const QTextCursor found = browser->document()->find(text);
  QTextCursor at(browser->document());
  // charFormat() describes the character before the cursor, so the cursor is set one place past
  // the start of the match; at the start it would give the format of the text in front.
  at.setPosition(found.selectionStart() + 1);
  return at.charFormat().foreground().color();
}

TEST_F(ViewerPrefsTest, TheDarkPresetColoursEveryPageAndStandardBringsThePagesColoursBack) {
  TFM_PlatForm& w = Make();
  TFrameViewer& view = *Ui(w).HTMLViewer1;
  view.LoadFromFile(test::FixturePath(QStringLiteral("colored.htm")));
  // Makes sure that the page's own colour shows at first; otherwise the change to #e0e0e0 below
  // would prove nothing.
  ASSERT_EQ(TextColour(view, "Main rule"), QColor("#aa0000"));  // the page's own stylesheet
  answer_ = [&](TFontForm& f) {
    EXPECT_FALSE(f.CHK_OwnColors->isChecked());
    // The preset switches the own colours on as well. Without that a page with a stylesheet would
    // keep its text colour on the dark background.
    f.BT_DarkColors->click();
    EXPECT_TRUE(f.CHK_OwnColors->isChecked());
    EXPECT_TRUE(f.Viewer->OwnColors());
    f.BitBtn1->click();
    return f.result();
  };
  Ui(w).Fonts->trigger();
  EXPECT_TRUE(view.OwnColors());
  EXPECT_EQ(TextColour(view, "Main rule"), QColor("#e0e0e0"));
  EXPECT_EQ(view.ActiveViewer()->palette().color(QPalette::Base), QColor("#1e1e1e"));
  EXPECT_TRUE(Ui(w).SearchPage->HTML_MSG->OwnColors());
  // The search page's fields still show their arrows: dark on the light buttons.
  for (QAbstractSpinBox* spin : Ui(w).SearchPage->findChildren<QAbstractSpinBox*>()) {
    const QPalette& p = spin->palette();
    // qGray runs from 0 to 255, so a difference above 100 keeps the arrows readable whichever of
    // the two colours is the lighter.
    EXPECT_GT(std::abs(qGray(p.color(QPalette::WindowText).rgb()) -
                       qGray(p.color(QPalette::Button).rgb())),
              100)
        << spin->objectName().toStdString();
  }
  EXPECT_EQ(Stored("OwnColors"), "1");
  // The three parts of this colour are equal, so it reads the same in either byte order; the value
  // for the text below does too.
  EXPECT_EQ(Stored("Background"), "$001E1E1E");
  EXPECT_EQ(Stored("FontColor"), "$00E0E0E0");

  // A later start reads the preference back.
  TFM_PlatForm& again = Make();
  EXPECT_TRUE(Ui(again).HTMLViewer1->OwnColors());
  EXPECT_EQ(Ui(again).HTMLViewer1->DefBackground(), QColor("#1e1e1e"));
  answer_ = [&](TFontForm& f) {
    EXPECT_TRUE(f.CHK_OwnColors->isChecked());
    // Brings back the system names, as the stored values below show, not the colours those names
    // stand for at the moment.
    f.BT_StandardColors->click();
    f.BitBtn1->click();
    return f.result();
  };
  Ui(again).Fonts->trigger();
  EXPECT_FALSE(Ui(again).HTMLViewer1->OwnColors());
  EXPECT_EQ(Stored("OwnColors"), "0");
  EXPECT_EQ(Stored("Background"), "clBtnFace");
  EXPECT_EQ(Stored("FontColor"), "clBtnText");
  EXPECT_EQ(Stored("LinkColor"), "clBlue");
}

TEST_F(ViewerPrefsTest, TheSystemColoursFollowAChangeOfTheDesktopPalette) {
  // The text colour is stored as a fixed one and the background is left out, so the two must
  // behave differently when the palette changes.
  Settings("[HTMLViewer1]\nFontColor=clNavy\n");
  TFM_PlatForm& w = Make();
  w.show();
  const QPalette before = QApplication::palette();
  QPalette dark = before;
  dark.setColor(QPalette::Button, QColor("#202830"));
  dark.setColor(QPalette::ButtonText, QColor("#f0f0f0"));
  QApplication::setPalette(dark);
  // Lets the window handle the palette change before its colours are read.
  QCoreApplication::processEvents();
  QCoreApplication::processEvents();
  // The colours are copied first and compared after the old palette is back. The palette belongs
  // to the whole application and would otherwise reach later tests.
  const QColor view_background = Ui(w).HTMLViewer1->DefBackground();
  const QColor search_page = Background(Ui(w).SearchPage->PA_TEVS);
  const QColor text = Ui(w).HTMLViewer1->DefFontColor();
  QApplication::setPalette(before);
  QCoreApplication::processEvents();
  QCoreApplication::processEvents();
  EXPECT_EQ(view_background, QColor("#202830"));  // clBtnFace
  EXPECT_EQ(search_page, QColor("#202830"));
  // clNavy is (0, 0, 0x80), the same as Qt::darkBlue, and not the #f0f0f0 given to the button
  // text.
  EXPECT_EQ(text, QColor(Qt::darkBlue));  // a colour of its own stays
  // Read after the palette was put back, so this shows that the view follows a second change as
  // well.
  EXPECT_EQ(Ui(w).HTMLViewer1->DefBackground(), before.color(QPalette::Button));
}

}  // namespace
}  // namespace tevra
