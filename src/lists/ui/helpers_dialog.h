// TFM_Helpers: the dialog of two parallel lists (keys and values) with an editing row, plus the
// tool button's program and the web browser. It maintains the helper applications table and,
// relabelled, the path list of named search directories. The routines that run it take the
// modal loop as a replaceable step, so tests fill the dialog and press its buttons instead.
#pragma once

#include <QDialog>
#include <QString>
#include <functional>

class QCheckBox;
class QFrame;
class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;
class QToolButton;

namespace tevra {

class TPrompts;

// Runs a dialog modally and answers its result (QDialog::Accepted for OK).
using TRunModal = std::function<int(QDialog&)>;

class TFM_Helpers : public QDialog {
  Q_OBJECT
 public:
  explicit TFM_Helpers(TPrompts& prompts, QWidget* parent = nullptr);

  // What the left column holds, as messages name it.
  QString KeyName = QStringLiteral("File Extension");

  // ---- Rows (row i of Ext_List belongs to row i of App_List) ----
  int RowCount() const;
  void AppendRow(const QString& key, const QString& value);
  QString Key(int row) const;
  QString Value(int row) const;
  // The selected row, or -1.
  int SelectedRow() const;
  bool NewItemMode() const;

  // ---- Handlers ----
  void FormCreate() {}
  // A row was chosen in `sender` (Ext_List or App_List).
  void App_ListClick(QListWidget* sender);
  void ED_EXTChange();
  void BT_NewItemClick();
  // False when the key was refused (the message has been shown and nothing changed).
  bool BT_ApplyClick();
  void BT_CancelEditClick();
  void BT_DeleteClick();
  // `sender` is BT_SetApp, BT_WEB or BT_SetEditor.
  void BT_SetAppClick(QToolButton* sender);
  void CHK_SAVEClick();
  void CHK_DEFClick();
  void CHK_DEFBROWSERClick();
  void BT_TREEClick();

  // ---- Widgets (named as given) ----
  QFrame* PA_WEBEDIT;
  QLabel* LB_Editor;
  QLineEdit* ED_Editor;
  QToolButton* BT_SetEditor;
  QLabel* LB_WEB;
  QLineEdit* ED_WEB;
  QToolButton* BT_WEB;
  QCheckBox* CHK_DEFBROWSER;
  QLabel* LB_EXTH;
  QListWidget* Ext_List;
  QLabel* LB_APPH;
  QListWidget* App_List;
  QLabel* LB_EXT;
  QLineEdit* ED_EXT;
  QCheckBox* CHK_SAVE;
  QCheckBox* CHK_DEF;
  QLabel* LB_APP;
  QLineEdit* ED_App;
  QToolButton* BT_SetApp;
  QToolButton* BT_TREE;
  QPushButton* BT_NewItem;
  QPushButton* BT_Delete;
  QPushButton* BT_Apply;
  QPushButton* BT_CancelEdit;
  QPushButton* BitBtn1;  // OK
  QPushButton* BitBtn2;  // Cancel

 protected:
  void showEvent(QShowEvent* event) override;

 private:
  // Fills the editing row from `row` and sets the check boxes to match its value.
  void FillFieldsFromRow(int row);
  // Selects `row` (or nothing for -1) in both lists without running the click handler.
  void SelectRow(int row);
  void SetNewItemMode(bool on);
  // The fields were emptied: the check boxes follow, so they never claim a value the field
  // does not hold.
  void ClearCheckBoxes();

  TPrompts& prompts_;
  bool selecting_ = false;
  bool centred_ = false;
};

// ---- The helper applications use ----

// Fills the dialog from the settings file; a missing file leaves it empty.
void LoadHelpers(TFM_Helpers& dialog, const QString& settings_file);
// Stores the lists, the tool button's program and the web browser. Throws TIniWriteError.
void SaveHelpers(const TFM_Helpers& dialog, const QString& settings_file);
// Runs the dialog; on OK stores the table. True when it closed with OK.
bool ShowHelpersDialog(const QString& settings_file, TPrompts& prompts, QWidget* parent,
                       const TRunModal& run_modal);

}  // namespace tevra
