// The search page as laid out: names, captions, fonts, the sorted result list and the settings
// that change the page.
#include "search/ui/search_page.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFrame>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QSpinBox>
#include <QTest>
#include <QToolButton>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace tevra {
namespace {

using ::testing::ElementsAre;

// The page is built without any settings applied, so this checks its bare starting state. Looking
// widgets up by object name also proves that the names are set, which access through the members
// alone would not show.
TEST(SearchPageTest, ControlsCarryTheirNamesCaptionsAndHints) {
  TSearchPage page;
  struct TText {
    const char* name;
    const char* caption;
  };
  const TText texts[] = {
      {"Label1", "&Keyword(s)"},
      {"BT_Start", "&Start"},
      {"Label8", "Search Type"},
      {"CaseSenseCB", "Case Sensitive"},
      {"CHK_WholeWord", "Whole Word Only"},
      {"LB_TreeLimit", "Limit to Directory"},
      {"IncSubDirCB", "Include Sub Directories"},
      {"LB_FFIND", "File to Find:"},
      {"Label7", "File Size"},
      {"Label3", "Bytes"},
      {"Label6", "File Age"},
      {"Label5", "Days"},
      {"CHK_Summary", "Generate Summary"},
      {"CHK_Convert", "Convert HTML symbol to code"},
      {"LB_Scan", "Scanning"},
      {"BT_STOP", "STOP"},
      {"ShowSizeCB", "Size:"},
      {"ShowDateCB", "Date:"},
      {"ShowAttrCB", "Attr:"},
      {"CHK_SkipTags", "Skip words within <TITLE>"},
  };
  // Labels and buttons share no text() in a common base, so each widget is tried as both. The cast
  // that doesn't fit gives null, and a widget that is neither leaves the text empty and fails the
  // comparison. Check boxes count as buttons.
  for (const TText& t : texts) {
    const QWidget* w = page.findChild<QWidget*>(QString::fromLatin1(t.name));
    ASSERT_NE(w, nullptr) << t.name;
    QString text;
    if (auto* l = qobject_cast<const QLabel*>(w)) text = l->text();
    if (auto* b = qobject_cast<const QAbstractButton*>(w)) text = b->text();
    EXPECT_EQ(text, t.caption) << t.name;
  }
  EXPECT_EQ(page.BOX_Advance->title(), "Advance Options");
  EXPECT_EQ(page.GroupBox1->title(), "# Files:");
  EXPECT_EQ(page.BT_Start->toolTip(), "Start the Find process");
  EXPECT_EQ(page.ED_SearchString->toolTip(),
            "use + to search for mix of words and phrase, e.g. computer+floppy disk");
  EXPECT_EQ(page.FoundFilesListBox1->toolTip(), "Search Results (Right Click to see Popup Menu)");

  QStringList types;
  // The order matters as much as the wording, since the search type is handled elsewhere as an
  // index: 0 is OR, 1 is AND and 2 is the phrase.
  for (int i = 0; i < page.CB_SearchType->count(); ++i) types << page.CB_SearchType->itemText(i);
  EXPECT_EQ(types, QStringList({"any of the words (OR)", "all the words (AND)", "the phrase"}));
  EXPECT_EQ(page.CB_SearchType->currentIndex(), 0);
  EXPECT_FALSE(page.CB_SearchType->isEditable());
  for (QComboBox* comp : {page.FileSizeComp1, page.FileAgeComp1}) {
    EXPECT_TRUE(comp->isEditable());
    QStringList items;
    for (int i = 0; i < comp->count(); ++i) items << comp->itemText(i);
    EXPECT_EQ(items, QStringList({"=", ">", ">=", "<", "<="}));
  }

  // The casts give the list one element type, without which the loop could not deduce it.
  // pixelSize() returns -1 for a font sized in points, so the size has to be set in pixels.
  for (QWidget* big :
       {static_cast<QWidget*>(page.LB_SrhHead), static_cast<QWidget*>(page.ED_SearchString)}) {
    EXPECT_EQ(big->font().pixelSize(), 24);
    EXPECT_TRUE(big->font().bold());
  }
  EXPECT_TRUE(page.LB_Scan->font().bold());

  // isHidden() tells whether the widget itself was hidden. The page is never shown here, so
  // isVisible() would be false for every widget and prove nothing.
  for (QWidget* hidden :
       {static_cast<QWidget*>(page.IMG_TEVSICON), static_cast<QWidget*>(page.ShowSizeCB),
        static_cast<QWidget*>(page.ShowDateCB), static_cast<QWidget*>(page.ShowAttrCB),
        static_cast<QWidget*>(page.CHK_SkipTags), static_cast<QWidget*>(page.SP_RLimit),
        static_cast<QWidget*>(page.PA_Result), static_cast<QWidget*>(page.FoundFilesListBox1),
        static_cast<QWidget*>(page.GroupBox1), static_cast<QWidget*>(page.PA_TEVS)})
    EXPECT_TRUE(hidden->isHidden()) << hidden->objectName().toStdString();
  EXPECT_FALSE(page.ShowSizeCB->isChecked() || page.ShowDateCB->isChecked() ||
               page.ShowAttrCB->isChecked() || page.CHK_SkipTags->isChecked());
  EXPECT_EQ(page.SP_RLimit->value(), 0);
  // Size and age are not bounded by the control.
  page.FileSizeLimit->setValue(2000000000);
  EXPECT_EQ(page.FileSizeLimit->value(), 2000000000);
  // Sizes beyond 2 GB, set or typed.
  page.FileSizeLimit->setValue(5'000'000'000LL);
  // This value needs more than 32 bits; cut down to them it would come back as 705032704.
  EXPECT_EQ(page.FileSizeLimit->value(), 5'000'000'000LL);
  page.FileSizeLimit->clear();
  // Typing takes another path than setValue: the text must be accepted after each digit and then
  // parsed. 8589934592 is 2 to the power of 33, which would become 0 in 32 bits.
  QTest::keyClicks(page.FileSizeLimit, "8589934592");
  EXPECT_EQ(page.FileSizeLimit->value(), 8589934592LL);
  // Stepping must also work in the wide type, without falling back to a smaller limit.
  page.FileSizeLimit->stepBy(1);
  EXPECT_EQ(page.FileSizeLimit->value(), 8589934593LL);
}

TEST(SearchPageTest, ResultListSortsWithoutRegardToCase) {
  TSearchPage page;
  page.FoundFilesListBox1->addItems({"/d/b.htm", "/D/A.htm", "/d/a.htm", "/C/z.htm", "/c/Y.htm"});
  page.FoundFilesListBox1->addItem("/d/B0.htm");
  // "/c/Y.htm" comes before "/C/z.htm" because y sorts before z once case is ignored. "/D/A.htm"
  // and "/d/a.htm" compare equal and stay in the order they were added. "/d/b.htm" precedes
  // "/d/B0.htm" because the dot sorts before the zero.
  EXPECT_EQ(page.FoundFilesListBox1->Lines(),
            QStringList({"/c/Y.htm", "/C/z.htm", "/D/A.htm", "/d/a.htm", "/d/b.htm", "/d/B0.htm"}));
  page.FoundFilesListBox1->clear();
  EXPECT_TRUE(page.FoundFilesListBox1->Lines().isEmpty());
}

// A list filled in one step sorts what is added later as one filled line by line, and its view
// knows every row.
TEST(SearchPageTest, ResultListFilledInOrderKeepsSortingAndShowsItsRows) {
  TSearchPage page;
  auto* list = page.FoundFilesListBox1;
  // The list gets a fixed size and is shown so that the view has a real viewport for the rectangle
  // checks below.
  list->resize(200, 100);
  list->show();
  // The lines passed in are already sorted. The second call adds to the first instead of replacing
  // it, and its line belongs after those already there.
  list->FillInOrder({"/c/Y.htm", "/D/A.htm", "/d/b.htm"});
  list->FillInOrder({"/d/z.htm"});
  // Both later lines belong in the middle: this one goes between "/c/Y.htm" and "/D/A.htm", the
  // next between "/d/b.htm" and "/d/z.htm".
  list->addItem("/C/z.htm");
  list->addItem("/d/B0.htm");
  EXPECT_EQ(list->Lines(),
            QStringList({"/c/Y.htm", "/C/z.htm", "/D/A.htm", "/d/b.htm", "/d/B0.htm", "/d/z.htm"}));
  EXPECT_EQ(list->count(), 6);
  const QModelIndex last = list->model()->index(5, 0);
  EXPECT_EQ(last.data().toString(), "/d/z.htm");
  list->scrollTo(last);
  // A view that had missed rows added by the fill could not scroll to the last one or give it a
  // place in the viewport.
  EXPECT_TRUE(list->visualRect(last).intersects(list->viewport()->rect()));
  EXPECT_FALSE(list->visualRect(list->model()->index(0, 0)).isEmpty());
}

TEST(SearchPageTest, SettingsHideAndFillThePage) {
  // The first four flags are the settings put in; the other five say which parts must then be
  // shown.
  struct TCase {
    bool hide_ft, hide_dir, hide_adv, dir_ro;
    bool user_set, pattern, dir, browse, advance;
  };
  // HideFT takes away the file pattern, HideDir the directory with its browse button. PA_UserSet
  // goes only when both are set, as in the fourth row. DIR_RO keeps the directory list but drops
  // the browse button.
  const TCase cases[] = {
      {false, false, false, false, true, true, true, true, true},
      {true, false, false, false, true, false, true, true, true},
      {false, true, false, false, true, true, false, false, true},
      {true, true, false, false, false, false, false, false, true},
      {false, false, true, false, true, true, true, true, false},
      {false, false, false, true, true, true, true, false, true},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(testing::Message() << c.hide_ft << c.hide_dir << c.hide_adv << c.dir_ro);
    // A new page for each row keeps parts hidden by one case from affecting the next.
    TSearchPage page;
    TSearchSettings s;
    s.Heading = "Heading";
    s.SubHeading = "Sub";
    s.StartCpt = "Find now";
    s.FileType = "*.txt";
    s.Directory = "/docs";
    s.IncludeSub = true;
    s.HideFT = c.hide_ft;
    s.HideDir = c.hide_dir;
    s.HideAdv = c.hide_adv;
    s.DIR_RO = c.dir_ro;
    page.ApplySearchSettings(s);
    // PA_TEVS is hidden on a new page, so applying the settings is what reveals it.
    EXPECT_FALSE(page.PA_TEVS->isHidden());
    EXPECT_FALSE(page.CHK_WholeWord->isHidden());
    EXPECT_EQ(page.LB_SrhHead->text(), "Heading");
    EXPECT_EQ(page.LB_SrhSubHead->text(), "Sub");
    EXPECT_EQ(page.BT_Start->text(), "Find now");
    EXPECT_EQ(page.BT_Start->width(), 80);
    EXPECT_EQ(page.FileToFind->text(), "*.txt");
    EXPECT_TRUE(page.IncSubDirCB->isChecked());
    EXPECT_EQ(!page.PA_UserSet->isHidden(), c.user_set);
    EXPECT_EQ(!page.FileToFind->isHidden(), c.pattern);
    EXPECT_EQ(!page.LB_FFIND->isHidden(), c.pattern);
    EXPECT_EQ(!page.DirTreeLimit->isHidden(), c.dir);
    EXPECT_EQ(!page.IncSubDirCB->isHidden(), c.dir);
    EXPECT_EQ(!page.BT_DirTree->isHidden(), c.browse);
    EXPECT_EQ(!page.BOX_Advance->isHidden(), c.advance);
    EXPECT_EQ(page.DirTreeLimit->isEditable(), !c.dir_ro);
    // A list that can't be edited shows only its own items. It has none here, so "/docs" is not
    // taken and the text is empty.
    EXPECT_EQ(page.DirTreeLimit->currentText(), c.dir_ro ? "" : "/docs");
  }
}

TEST(SearchPageTest, ReadOnlyDirectoryOffersThePathListOnly) {
  TSearchPage page;
  page.DirTreeLimit->addItems({"- Docs", "- Recipes"});
  TSearchSettings s;
  s.Directory = "/typed";
  s.DIR_RO = true;
  page.ApplySearchSettings(s);
  EXPECT_FALSE(page.DirTreeLimit->isEditable());
  // "/typed" is not among the items, so the first one stays selected.
  EXPECT_EQ(page.DirTreeLimit->currentText(), "- Docs");
  // The same page is used again, to show that the field can be made editable later and then takes
  // the directory as text.
  s.DIR_RO = false;
  page.ApplySearchSettings(s);
  EXPECT_TRUE(page.DirTreeLimit->isEditable());
  EXPECT_EQ(page.DirTreeLimit->currentText(), "/typed");
}

TEST(SearchPageTest, EnterStartsAndEscapeStops) {
  TSearchPage page;
  // PA_TEVS starts hidden and no settings are applied here, so the test shows it itself.
  page.PA_TEVS->show();
  page.show();
  QSignalSpy start(page.BT_Start, &QPushButton::clicked);
  QSignalSpy stop(page.BT_STOP, &QPushButton::clicked);
  // Return and the keypad's Enter are different key codes. Each is sent to a different field, and
  // each must click Start exactly once.
  QTest::keyClick(page.ED_SearchString, Qt::Key_Return);
  QTest::keyClick(page.FileSizeLimit, Qt::Key_Enter);
  EXPECT_EQ(start.count(), 2);
  QTest::keyClick(page.ED_SearchString, Qt::Key_Escape);
  EXPECT_EQ(stop.count(), 0);  // STOP is hidden
  // With PA_Result shown, STOP can be clicked, and the same key that did nothing before now counts
  // once.
  page.PA_Result->show();
  QTest::keyClick(page.BT_STOP, Qt::Key_Escape);
  EXPECT_EQ(stop.count(), 1);
}

}  // namespace
}  // namespace tevra
