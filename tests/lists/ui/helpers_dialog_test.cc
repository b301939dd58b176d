// The helpers dialog in its two uses: editing the rows, the check boxes, the choosers, and
// what OK and Cancel leave in the settings file.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QFile>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>

#include "lists/helper_table.h"
#include "lists/ui/helpers_dialog.h"
#include "platform/prompts.h"
#include "search/ui/path_list_dialog.h"
#include "support/scripted_prompts.h"

namespace tevra {
namespace {

using ::testing::ElementsAre;

// Each test gets its own fixture object, so the settings file and the queued prompt answers never
// carry over. Tests about storage go through the Show functions and compare the file afterwards;
// tests about the fields alone build TFM_Helpers directly with prompts_ and touch no file.
class HelpersDialogTest : public ::testing::Test {
 protected:
  // Only the path is set here. The file does not exist until a test calls Write, which is how the
  // missing-file case is reached.
  void SetUp() override {
    ASSERT_TRUE(dir_.isValid());
    ini_ = dir_.filePath(QStringLiteral("TEVRA.INI"));
  }

  // Opening with WriteOnly truncates, so each call replaces the whole file. The bytes go out
  // untranslated, which lets a test choose its own line endings.
  void Write(const QByteArray& text) {
    QFile f(ini_);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(text);
  }
  // The marker text keeps a file that could not be opened apart from one that is empty.
  QByteArray Read() const {
    QFile f(ini_);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
  }

  // Runs the helpers dialog; `user` acts in it, then it closes with `result`.
  bool RunHelpers(const std::function<void(TFM_Helpers&)>& user, int result) {
    // The lambda takes the place of the modal loop: whatever it returns is the dialog's result.
    // The cast relies on ShowHelpersDialog passing a TFM_Helpers.
    return ShowHelpersDialog(ini_, prompts_, nullptr, [&](QDialog& d) {
      user(static_cast<TFM_Helpers&>(d));
      return result;
    });
  }

  // Types a row into the editing fields and applies it as a new item.
  static void AddRow(TFM_Helpers& d, const QString& key, const QString& value) {
    // New Item has to come first: it applies pending edits, clears the fields and makes the next
    // Apply append. Without it Apply would replace the selected row. The ASSERT below returns from
    // this helper only, not from the calling test.
    d.BT_NewItemClick();
    d.ED_EXT->setText(key);
    d.ED_App->setText(value);
    ASSERT_TRUE(d.BT_ApplyClick());
  }

  static std::vector<std::pair<QString, QString>> Rows(const TFM_Helpers& d) {
    std::vector<std::pair<QString, QString>> rows;
    for (int i = 0; i < d.RowCount(); ++i) rows.emplace_back(d.Key(i), d.Value(i));
    return rows;
  }
  using Row = std::pair<QString, QString>;

  QTemporaryDir dir_;
  QString ini_;
  TScriptedPrompts prompts_;
};

TEST_F(HelpersDialogTest, OpensWithTheStoredTableAndNothingSelected) {
  // The section is spelled [EDITOR] here but [Editor] where OK creates it, so this also shows that
  // reading ignores the case of section names.
  Write(
      "[EDITOR]\nProgram=/usr/bin/gedit\n[WebBrowser]\nProgram=(Default App.)\n"
      "[Helpers]\nPDF=(Default App.)\nzip=(Save to disk)\n");
  RunHelpers(
      [](TFM_Helpers& d) {
        EXPECT_EQ(d.windowTitle(), "Helper Applications");
        EXPECT_FALSE(d.BT_SetApp->isHidden());
        EXPECT_TRUE(d.BT_TREE->isHidden());
        EXPECT_EQ(d.ED_Editor->text(), "/usr/bin/gedit");
        EXPECT_EQ(d.ED_WEB->text(), "(Default App.)");
        // The file holds no separate flag for this box. Its tick and the locked field both follow
        // from the stored text "(Default App.)".
        EXPECT_TRUE(d.CHK_DEFBROWSER->isChecked());
        EXPECT_FALSE(d.ED_WEB->isEnabled());
        EXPECT_THAT(Rows(d),
                    ElementsAre(Row("PDF", "(Default App.)"), Row("zip", "(Save to disk)")));
        // Although two rows were loaded, none is selected, so the editing fields start blank and
        // there is no edit to apply or cancel.
        EXPECT_EQ(d.SelectedRow(), -1);
        EXPECT_TRUE(d.ED_EXT->text().isEmpty());
        EXPECT_FALSE(d.BT_Apply->isEnabled());
        EXPECT_FALSE(d.BT_CancelEdit->isEnabled());
        EXPECT_EQ(d.focusWidget(), d.ED_Editor);
      },
      QDialog::Rejected);
}

// Shrunk as far as it goes, the dialog still shows every caption whole and leaves room for an
// extension in its field.
TEST_F(HelpersDialogTest, AtItsSmallestSizeNothingIsCutOff) {
  RunHelpers(
      [](TFM_Helpers& d) {
        d.show();
        // The dialog's minimum size bounds this request, so asking for one pixel yields the
        // smallest size a user can reach. The events must then run so that the layout has settled
        // before widths are read.
        d.resize(1, 1);
        QCoreApplication::processEvents();
        for (QWidget* w : d.findChildren<QWidget*>()) {
          // Hidden widgets have no laid-out place to measure. Of the rest only labels and buttons,
          // check boxes included, must reach their size hint; edit fields may be narrower.
          if (!w->isVisible() || !(qobject_cast<QLabel*>(w) || qobject_cast<QAbstractButton*>(w)))
            continue;
          EXPECT_GE(w->width(), w->sizeHint().width()) << w->objectName().toStdString();
        }
        // The bound is computed from the field's own font, so it holds for whatever font the test
        // machine uses.
        EXPECT_GE(d.ED_EXT->width(), d.ED_EXT->fontMetrics().horizontalAdvance("jpeg") +
                                         d.ED_EXT->fontMetrics().averageCharWidth() * 2);
      },
      QDialog::Rejected);
}

TEST_F(HelpersDialogTest, OkStoresAppliedRowsOnly) {
  Write("[Other]\nk=v\n");
  EXPECT_TRUE(RunHelpers(
      [](TFM_Helpers& d) {
        // One leading dot is dropped, so this row has the key "txt". The later "txt" row therefore
        // collides with it, and the file ends with a single entry in the first one's place with
        // the second one's value, /usr/bin/b.
        AddRow(d, QStringLiteral(".txt"), QStringLiteral("/usr/bin/a"));
        AddRow(d, QStringLiteral("..md"), QStringLiteral("/usr/bin/md"));  // one dot goes
        AddRow(d, QStringLiteral("PDF"), QString());
        d.CHK_DEF->setChecked(true);
        d.BT_ApplyClick();  // replaces the selected PDF row
        AddRow(d, QStringLiteral("txt"), QStringLiteral("/usr/bin/b"));
        d.BT_NewItemClick();
        d.ED_EXT->setText(QStringLiteral("odt"));  // typed, never applied
      },
      QDialog::Accepted));
  EXPECT_EQ(Read(),
            "[Other]\nk=v\n\n[Helpers]\ntxt=/usr/bin/b\n.md=/usr/bin/md\nPDF=(Default App.)\n");
  // The stored key is "PDF", yet ".pdf" finds it: lookup disregards the leading dot and the case.
  EXPECT_EQ(LookupHelper(ini_.toStdString(), ".pdf"), "(Default App.)");
  EXPECT_EQ(LookupHelper(ini_.toStdString(), ".odt"), "");
}

TEST_F(HelpersDialogTest, CancelLeavesTheFileUntouched) {
  // The carriage returns matter: the final comparison is byte for byte, so even a rewrite with
  // equal values but other line endings would fail.
  const QByteArray before = "[Helpers]\r\npdf=/usr/bin/viewer\r\n[Editor]\r\nProgram=/bin/ed\r\n";
  Write(before);
  EXPECT_FALSE(RunHelpers(
      [](TFM_Helpers& d) {
        d.ED_Editor->clear();
        d.CHK_DEFBROWSER->setChecked(true);
        AddRow(d, QStringLiteral("zip"), QStringLiteral("(Save to disk)"));
        d.Ext_List->setCurrentRow(0);
        d.BT_DeleteClick();
      },
      QDialog::Rejected));
  EXPECT_EQ(Read(), before);
}

TEST_F(HelpersDialogTest, WithoutAFileOkCreatesTheSectionsAndBlankProgramsEraseThem) {
  EXPECT_TRUE(RunHelpers(
      [](TFM_Helpers& d) {
        EXPECT_EQ(d.RowCount(), 0);
        d.ED_Editor->setText(QStringLiteral("/usr/bin/gedit"));
        d.CHK_DEFBROWSER->setChecked(true);
        AddRow(d, QStringLiteral("zip"), QStringLiteral("(Save to disk)"));
      },
      QDialog::Accepted));
  // New sections are appended in the order Helpers, Editor, WebBrowser with a blank line between
  // them, and the ticked browser box is stored as its text.
  EXPECT_EQ(Read(),
            "[Helpers]\nzip=(Save to disk)\n\n[Editor]\nProgram=/usr/bin/gedit\n\n"
            "[WebBrowser]\nProgram=(Default App.)\n");
  RunHelpers(
      [](TFM_Helpers& d) {
        // A field holding only a space counts as no program, so OK removes the section instead of
        // storing a blank value.
        d.ED_Editor->setText(QStringLiteral(" "));
        // Unticking empties the field because it still holds the box's own text; the empty field
        // then makes OK remove [WebBrowser].
        d.CHK_DEFBROWSER->setChecked(false);
        EXPECT_TRUE(d.ED_WEB->text().isEmpty());
        EXPECT_TRUE(d.ED_WEB->isEnabled());
      },
      QDialog::Accepted);
  // Trimming leaves open how many blank lines remain where the two sections were.
  EXPECT_EQ(Read().trimmed(), "[Helpers]\nzip=(Save to disk)");
}

TEST_F(HelpersDialogTest, CheckBoxesSetTheFieldAndExcludeEachOther) {
  TFM_Helpers d(prompts_);
  d.ED_App->setText(QStringLiteral("/usr/bin/x"));
  d.CHK_DEF->setChecked(true);
  EXPECT_EQ(d.ED_App->text(), "(Default App.)");
  EXPECT_FALSE(d.ED_App->isEnabled());

  // Ticking one box unticks the other, and that must not empty or unlock the field as unticking by
  // hand does: the new text and the lock have to win.
  d.CHK_SAVE->setChecked(true);
  EXPECT_EQ(d.ED_App->text(), "(Save to disk)");
  EXPECT_FALSE(d.CHK_DEF->isChecked());
  EXPECT_FALSE(d.ED_App->isEnabled());

  d.CHK_SAVE->setChecked(false);
  EXPECT_TRUE(d.ED_App->text().isEmpty());
  EXPECT_TRUE(d.ED_App->isEnabled());

  // A program typed after ticking is kept when the box is unticked.
  d.CHK_DEF->setChecked(true);
  // The field is disabled at this point, but setText still works, since disabling blocks only user
  // input. The text now differs from the box's own, so unticking leaves it alone.
  d.ED_App->setText(QStringLiteral("/usr/bin/y"));
  d.CHK_DEF->setChecked(false);
  EXPECT_EQ(d.ED_App->text(), "/usr/bin/y");
  EXPECT_EQ(d.RowCount(), 0);  // boxes change the fields only
  EXPECT_TRUE(d.BT_Apply->isEnabled());
}

TEST_F(HelpersDialogTest, ClickingARowFillsTheFieldsAndBoxes) {
  TFM_Helpers d(prompts_);
  d.AppendRow(QStringLiteral("zip"), QStringLiteral("(Save to disk)"));
  d.AppendRow(QStringLiteral("pdf"), QStringLiteral("(Default App.)"));
  d.AppendRow(QStringLiteral("txt"), QStringLiteral("/usr/bin/gedit"));
  d.show();
  // Item views take mouse events on their viewport, and visualItemRect gives viewport coordinates,
  // so the click must go there. The dialog has to be shown first for the rows to have a place.
  auto click = [&](QListWidget* list, int row) {
    const QRect r = list->visualItemRect(list->item(row));
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, r.center());
  };

  // The two lists stand for the columns of one table, so a click in either must move the current
  // row of the other.
  click(d.App_List, 0);
  EXPECT_EQ(d.Ext_List->currentRow(), 0);
  EXPECT_EQ(d.ED_EXT->text(), "zip");
  EXPECT_TRUE(d.CHK_SAVE->isChecked());
  EXPECT_FALSE(d.ED_App->isEnabled());
  // Filling the fields from a row is not an edit, so Apply stays disabled until something is
  // changed afterwards.
  EXPECT_FALSE(d.BT_Apply->isEnabled());

  click(d.Ext_List, 1);  // the default application's field stays editable
  EXPECT_EQ(d.App_List->currentRow(), 1);
  EXPECT_EQ(d.ED_App->text(), "(Default App.)");
  EXPECT_TRUE(d.CHK_DEF->isChecked());
  EXPECT_FALSE(d.CHK_SAVE->isChecked());
  EXPECT_TRUE(d.ED_App->isEnabled());

  click(d.Ext_List, 2);
  EXPECT_EQ(d.ED_App->text(), "/usr/bin/gedit");
  EXPECT_FALSE(d.CHK_DEF->isChecked());
  EXPECT_TRUE(d.ED_App->isEnabled());

  // Cancel of an edit restores the row; a click on the same row does too.
  d.ED_App->setText(QStringLiteral("/usr/bin/kate"));
  EXPECT_TRUE(d.BT_CancelEdit->isEnabled());
  d.BT_CancelEditClick();
  EXPECT_EQ(d.ED_App->text(), "/usr/bin/gedit");
  EXPECT_FALSE(d.BT_CancelEdit->isEnabled());
  // The row clicked next is already current, so no change of row takes place. The click itself has
  // to reload the fields for "tx" to become "txt" again.
  d.ED_EXT->setText(QStringLiteral("tx"));
  click(d.Ext_List, 2);
  EXPECT_EQ(d.ED_EXT->text(), "txt");

  QTest::keyClick(d.Ext_List, Qt::Key_Up);  // the keys select as a click does
  EXPECT_EQ(d.ED_EXT->text(), "pdf");

  // The user cannot take the selection away, so Apply still replaces the chosen row.
  QTest::keyClick(d.Ext_List, Qt::Key_Space, Qt::ControlModifier);
  // Qt tracks the current row and the selected items separately, so a row can stay current while
  // deselected. Both are checked for that reason.
  EXPECT_EQ(d.SelectedRow(), 1);
  EXPECT_EQ(d.Ext_List->selectedItems().size(), 1);
  d.ED_App->setText(QStringLiteral("/usr/bin/viewer"));
  d.BT_ApplyClick();
  EXPECT_EQ(d.RowCount(), 3);
  EXPECT_EQ(d.Value(1), "/usr/bin/viewer");
}

TEST_F(HelpersDialogTest, ApplyRefusesKeysTheFileCannotHold) {
  TFM_Helpers d(prompts_);
  // "." loses its one dot and becomes empty, hence the same message as for "". In an INI file
  // "a=b" would be split at the first equals sign, and a line beginning with "[" would read as a
  // section header.
  for (const char* typed : {"", ".", "a=b", "[Docs]"}) {
    d.ED_EXT->setText(QString::fromLatin1(typed));
    d.ED_App->setText(QStringLiteral("/usr/bin/x"));
    EXPECT_FALSE(d.BT_ApplyClick()) << typed;
  }
  EXPECT_EQ(d.RowCount(), 0);
  ASSERT_EQ(prompts_.asked.size(), 4u);
  EXPECT_EQ(prompts_.asked[0].text, "File Extension cannot be empty");
  EXPECT_EQ(prompts_.asked[0].type, TMsgType::Error);
  EXPECT_EQ(prompts_.asked[1].text, "File Extension cannot be empty");
  EXPECT_EQ(prompts_.asked[2].text,
            "File Extension cannot contain \"=\" or begin with \"[\" or \";\"");

  // New Item stops at a refused key, so what was typed stays for correcting.
  d.ED_EXT->setText(QString());
  d.ED_App->setText(QStringLiteral("/usr/bin/typed"));
  // New Item first tries to apply the pending edit. The empty key is refused, so it neither clears
  // the fields nor enters new-item mode.
  d.BT_NewItemClick();
  EXPECT_EQ(d.ED_App->text(), "/usr/bin/typed");
  EXPECT_FALSE(d.NewItemMode());
}

TEST_F(HelpersDialogTest, DeletingSelectsTheNeighbourAndEmptiesTheFieldsAtTheEnd) {
  TFM_Helpers d(prompts_);
  d.AppendRow(QStringLiteral("a"), QStringLiteral("/a"));
  d.AppendRow(QStringLiteral("b"), QStringLiteral("/b"));
  d.AppendRow(QStringLiteral("c"), QStringLiteral("(Save to disk)"));

  d.BT_DeleteClick();  // nothing selected: nothing happens
  EXPECT_EQ(d.RowCount(), 3);

  // Deleting row 0 moves "b" up into its place, and the selection stays at index 0 with the fields
  // reloaded.
  d.Ext_List->setCurrentRow(0);
  d.BT_DeleteClick();
  EXPECT_THAT(Rows(d), ElementsAre(Row("b", "/b"), Row("c", "(Save to disk)")));
  EXPECT_EQ(d.SelectedRow(), 0);
  EXPECT_EQ(d.ED_EXT->text(), "b");

  // Here the last row goes, so no row follows at index 1 and the selection falls back to 0.
  d.App_List->setCurrentRow(1);
  d.BT_DeleteClick();
  EXPECT_EQ(d.SelectedRow(), 0);
  EXPECT_EQ(d.Ext_List->currentRow(), 0);
  EXPECT_EQ(d.ED_App->text(), "/b");

  d.App_List->setCurrentRow(0);
  // Deletion neither applies nor keeps this pending edit. With no row left the box must be
  // unticked too, or the next item would start with a locked field.
  d.CHK_SAVE->setChecked(true);  // ticked but never applied
  d.BT_DeleteClick();
  EXPECT_EQ(d.RowCount(), 0);
  EXPECT_EQ(d.SelectedRow(), -1);
  EXPECT_TRUE(d.ED_EXT->text().isEmpty());
  EXPECT_TRUE(d.ED_App->text().isEmpty());
  EXPECT_FALSE(d.CHK_SAVE->isChecked());
  EXPECT_TRUE(d.ED_App->isEnabled());
}

TEST_F(HelpersDialogTest, NewItemAppliesPendingEditsAndStartsWithClearBoxes) {
  TFM_Helpers d(prompts_);
  d.AppendRow(QStringLiteral("zip"), QStringLiteral("(Save to disk)"));
  d.Ext_List->setCurrentRow(0);
  d.ED_EXT->setText(QStringLiteral("rar"));  // a pending edit of the selected row
  d.BT_NewItemClick();
  // The pending edit went into the selected row, turning "zip" into "rar", and did not create a
  // second one.
  EXPECT_THAT(Rows(d), ElementsAre(Row("rar", "(Save to disk)")));
  EXPECT_TRUE(d.NewItemMode());
  EXPECT_EQ(d.BT_NewItem->property("tag").toInt(), 1);
  EXPECT_TRUE(d.ED_EXT->text().isEmpty());
  EXPECT_FALSE(d.CHK_SAVE->isChecked());
  EXPECT_TRUE(d.ED_App->isEnabled());

  d.ED_EXT->setText(QStringLiteral("7z"));
  d.BT_ApplyClick();  // appended although a row was selected
  // An empty value is accepted; only the key is mandatory. Applying also ends new-item mode, so a
  // further Apply would replace row 1.
  EXPECT_THAT(Rows(d), ElementsAre(Row("rar", "(Save to disk)"), Row("7z", "")));
  EXPECT_EQ(d.SelectedRow(), 1);
  EXPECT_FALSE(d.NewItemMode());
}

TEST_F(HelpersDialogTest, ChoosersFillTheFieldOfTheirButton) {
  TFM_Helpers d(prompts_);
  // Answers are used up in order, one for each chooser. The fourth call finds none left, which
  // acts as a cancel, and the field keeps /usr/bin/c.
  prompts_.answers = {QStringLiteral("/usr/bin/a"), QStringLiteral("/usr/bin/b"),
                      QStringLiteral("/usr/bin/c")};
  d.BT_SetEditor->click();
  d.BT_WEB->click();
  d.BT_SetApp->click();
  d.BT_SetApp->click();  // chooser cancelled
  EXPECT_EQ(d.ED_Editor->text(), "/usr/bin/a");
  EXPECT_EQ(d.ED_WEB->text(), "/usr/bin/b");
  EXPECT_EQ(d.ED_App->text(), "/usr/bin/c");
  ASSERT_EQ(prompts_.asked.size(), 4u);
  EXPECT_EQ(prompts_.asked[0].kind, "open");
  // The chooser opens in the directory of the program already in the field: /usr/bin/c gives
  // /usr/bin.
  EXPECT_EQ(prompts_.asked[3].file.start_dir, "/usr/bin");
}

// ---- The path-list use ----

TEST_F(HelpersDialogTest, PathListDialogIsRelabelledAndShorter) {
  Write("[SrhPath]\nDocs=/docs/\nWeb=%exedir%HTML\n");
  // The ordinary dialog is measured first, so the comparison below depends on no fixed pixel
  // height.
  const int helpers_height = TFM_Helpers(prompts_).height();
  ShowPathListDialog(ini_, prompts_, nullptr, [&](QDialog& dialog) {
    auto& d = static_cast<TFM_Helpers&>(dialog);
    EXPECT_EQ(d.windowTitle(), "Path List");
    EXPECT_EQ(d.height(), helpers_height - d.PA_WEBEDIT->height());
    EXPECT_TRUE(d.PA_WEBEDIT->isHidden());
    EXPECT_EQ(d.LB_EXTH->text(), "Description");
    EXPECT_EQ(d.LB_APPH->text(), "Path");
    EXPECT_EQ(d.LB_EXT->text(), "Description");
    EXPECT_EQ(d.LB_APP->text(), "Full Path");
    EXPECT_FALSE(d.BT_TREE->isHidden());
    EXPECT_EQ(d.BT_TREE->toolTip(), "Click here to select a directory to search");
    EXPECT_TRUE(d.BT_SetApp->isHidden());
    EXPECT_TRUE(d.CHK_SAVE->isHidden() && d.CHK_DEF->isHidden());
    EXPECT_EQ(d.focusWidget(), d.ED_EXT);
    // The placeholder in the path is shown as stored, not expanded, so saving would not freeze it
    // to one directory.
    EXPECT_THAT(Rows(d), ElementsAre(Row("Docs", "/docs/"), Row("Web", "%exedir%HTML")));
    // A refused entry is named as the dialog names it.
    d.BT_NewItemClick();
    d.ED_EXT->clear();
    EXPECT_FALSE(d.BT_ApplyClick());
    EXPECT_EQ(prompts_.asked.back().text, "Description cannot be empty");
    return QDialog::Rejected;
  });
}

TEST_F(HelpersDialogTest, PathListOkRewritesTheSection) {
  Write("[SrhPath]\nDocs=/docs/\nWeb=/web/\n[TEVRA]\nDirectory=/x\n");
  prompts_.answers = {QStringLiteral("/srv/manuals")};
  EXPECT_TRUE(ShowPathListDialog(ini_, prompts_, nullptr, [&](QDialog& dialog) {
    auto& d = static_cast<TFM_Helpers&>(dialog);
    d.Ext_List->setCurrentRow(0);
    d.BT_DeleteClick();
    d.BT_NewItemClick();
    d.ED_EXT->setText(QStringLiteral(".Manuals"));
    // The row is appended with an empty path and becomes the selected one. The directory chosen
    // next is thus a pending edit of that row, and the second Apply replaces it instead of adding
    // another.
    d.BT_ApplyClick();
    EXPECT_FALSE(d.BT_Apply->isEnabled());
    d.BT_TREE->click();  // the chosen directory goes into the path field
    EXPECT_EQ(d.ED_App->text(), "/srv/manuals");
    EXPECT_TRUE(d.BT_Apply->isEnabled());
    d.BT_ApplyClick();
    // "WEB" matches the existing "Web" regardless of case. The file keeps the old spelling and
    // position and takes the new path.
    AddRow(d, QStringLiteral("WEB"), QStringLiteral("/new/web/"));
    return QDialog::Accepted;
  }));
  EXPECT_EQ(prompts_.asked.at(0).kind, "dir");
  // The path field was empty when the chooser opened, so it started at the root.
  EXPECT_EQ(prompts_.asked.at(0).file.start_dir, "/");
  EXPECT_EQ(Read(), "[SrhPath]\nWeb=/new/web/\nManuals=/srv/manuals\n[TEVRA]\nDirectory=/x\n");
}

TEST_F(HelpersDialogTest, FillPathComboReplacesTheItemsAndKeepsTheText) {
  Write("[SrhPath]\nDocs=/docs/\nWeb=/web/\n");
  QComboBox editable;
  editable.setEditable(true);
  editable.addItem(QStringLiteral("- Old"));
  editable.setEditText(QStringLiteral("/typed/dir"));
  // In Qt a change of the current item also overwrites the text of an editable combo box.
  // Replacing the items must therefore put the typed text back.
  FillPathCombo(editable, ini_);
  ASSERT_EQ(editable.count(), 2);
  EXPECT_EQ(editable.itemText(0), "- Docs");
  EXPECT_EQ(editable.itemText(1), "- Web");
  EXPECT_EQ(editable.currentText(), "/typed/dir");

  QComboBox list;  // a drop-down list keeps its entry while it is offered
  list.addItems({QStringLiteral("- Docs"), QStringLiteral("- Web")});
  list.setCurrentIndex(1);
  FillPathCombo(list, ini_);
  EXPECT_EQ(list.currentText(), "- Web");

  // With an empty section the items all go, but the typed text, which belongs to no item, still
  // has to remain.
  Write("[SrhPath]\n");
  FillPathCombo(editable, ini_);
  EXPECT_EQ(editable.count(), 0);
  EXPECT_EQ(editable.currentText(), "/typed/dir");
}

}  // namespace
}  // namespace tevra
