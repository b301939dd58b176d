/*
 * Builds a dialog that edits pairs of key and value held in two parallel lists, and moves them
 * between those lists and the settings file. Choosing a row copies it into the editing row, typing
 * there enables Apply, and Apply writes the fields back to the selected row or appends a new one.
 * All of this stays in the widgets until ShowHelpersDialog sees an accepted result and calls
 * SaveHelpers. Code selects rows through SelectRow, whose selecting_ flag keeps the lists' signals
 * from running the click handler again.
 */
#include "lists/ui/helpers_dialog.h"

#include <QCheckBox>
#include <QFileInfo>
#include <QFrame>
#include <QGridLayout>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QScreen>
#include <QScrollBar>
#include <QStyle>
#include <QToolButton>
#include <QVBoxLayout>
#include <stdexcept>

#include "lists/helper_table.h"
#include "platform/prompts.h"

namespace tevra {

namespace {

// Hands the widget back with its own type, so that creating, naming and storing it fit in one
// expression.
template <typename W>
W* Named(W* widget, const char* name) {
  widget->setObjectName(QString::fromLatin1(name));
  return widget;
}

QString Qs(const std::string& text) {
  return QString::fromStdString(text);
}
std::string Std(const QString& text) {
  return text.toStdString();
}

// The check boxes and the fields are tied together by comparing text with these two constants: a
// row whose value equals one of them is shown with that box ticked.
const QString kSaveText = QString::fromLatin1(kSaveToDisk);
const QString kDefaultText = QString::fromLatin1(kDefaultApp);

// A button that shows only a picture; `what` is its name for screen readers and its tooltip.
QToolButton* ChooserButton(QWidget* parent, const char* name, QStyle::StandardPixmap icon,
                           const QString& what) {
  auto* b = Named(new QToolButton(parent), name);
  b->setIcon(parent->style()->standardIcon(icon));
  b->setAccessibleName(what);
  b->setToolTip(what);
  b->setAutoRaise(true);
  b->setFocusPolicy(Qt::NoFocus);  // speed buttons never take the focus
  return b;
}

QPushButton* Button(QWidget* parent, const char* name, const QString& caption) {
  auto* b = Named(new QPushButton(caption, parent), name);
  b->setAutoDefault(false);  // Enter presses Apply, the one default button
  return b;
}

}  // namespace

TFM_Helpers::TFM_Helpers(TPrompts& prompts, QWidget* parent) : QDialog(parent), prompts_(prompts) {
  setObjectName(QStringLiteral("TFM_Helpers"));
  setWindowTitle(QStringLiteral("Helper Applications"));
  setModal(true);

  auto* column = new QVBoxLayout(this);

  // Tool button and web browser.
  PA_WEBEDIT = Named(new QFrame(this), "PA_WEBEDIT");
  PA_WEBEDIT->setFrameShape(QFrame::StyledPanel);
  PA_WEBEDIT->setFixedHeight(100);
  auto* web_grid = new QGridLayout(PA_WEBEDIT);
  LB_Editor = Named(new QLabel(QStringLiteral("Tool Button"), PA_WEBEDIT), "LB_Editor");
  ED_Editor = Named(new QLineEdit(PA_WEBEDIT), "ED_Editor");
  ED_Editor->setToolTip(QStringLiteral("Assign an application to TOOL BUTTON"));
  LB_Editor->setBuddy(ED_Editor);
  BT_SetEditor = ChooserButton(PA_WEBEDIT, "BT_SetEditor", QStyle::SP_DirOpenIcon,
                               tr("Choose the program of the tool button"));
  LB_WEB = Named(new QLabel(QStringLiteral("Web Browser"), PA_WEBEDIT), "LB_WEB");
  ED_WEB = Named(new QLineEdit(PA_WEBEDIT), "ED_WEB");
  ED_WEB->setToolTip(QStringLiteral("Web Browser to launch when click on remote links (http://)"));
  LB_WEB->setBuddy(ED_WEB);
  BT_WEB =
      ChooserButton(PA_WEBEDIT, "BT_WEB", QStyle::SP_DirOpenIcon, tr("Choose the web browser"));
  CHK_DEFBROWSER =
      Named(new QCheckBox(QStringLiteral("Lanuch Default Browser for http requests"), PA_WEBEDIT),
            "CHK_DEFBROWSER");
  web_grid->addWidget(LB_Editor, 0, 0);
  web_grid->addWidget(ED_Editor, 0, 1);
  web_grid->addWidget(BT_SetEditor, 0, 2);
  web_grid->addWidget(LB_WEB, 1, 0);
  web_grid->addWidget(ED_WEB, 1, 1);
  web_grid->addWidget(BT_WEB, 1, 2);
  web_grid->addWidget(CHK_DEFBROWSER, 2, 1);
  web_grid->setColumnStretch(1, 1);
  column->addWidget(PA_WEBEDIT);

  // The two lists.
  auto* lists = new QGridLayout();
  LB_EXTH = Named(new QLabel(QStringLiteral("Extension"), this), "LB_EXTH");
  LB_APPH = Named(new QLabel(QStringLiteral("Application"), this), "LB_APPH");
  Ext_List = Named(new QListWidget(this), "Ext_List");
  App_List = Named(new QListWidget(this), "App_List");
  for (QListWidget* list : {Ext_List, App_List}) {
    list->setSelectionMode(QAbstractItemView::SingleSelection);
    // Rows are paired by index alone, so sorting one list would tear the pairs apart.
    list->setSortingEnabled(false);
  }
  // Row i of one list stays beside row i of the other.
  connect(Ext_List->verticalScrollBar(), &QScrollBar::valueChanged, App_List->verticalScrollBar(),
          &QScrollBar::setValue);
  // The two connections do not chase each other without end: a scroll bar emits valueChanged only
  // when its value really changes, so the echo dies out.
  connect(App_List->verticalScrollBar(), &QScrollBar::valueChanged, Ext_List->verticalScrollBar(),
          &QScrollBar::setValue);
  lists->addWidget(LB_EXTH, 0, 0);
  lists->addWidget(LB_APPH, 0, 1);
  lists->addWidget(Ext_List, 1, 0);
  lists->addWidget(App_List, 1, 1);
  lists->setColumnStretch(0, 1);
  lists->setColumnStretch(1, 3);
  column->addLayout(lists, 1);

  // The editing row.
  auto* edit_frame = Named(new QFrame(this), "PA_EDIT");
  edit_frame->setFrameShape(QFrame::StyledPanel);
  auto* edit_grid = new QGridLayout(edit_frame);
  LB_EXT = Named(new QLabel(QStringLiteral("File &Extension:"), edit_frame), "LB_EXT");
  ED_EXT = Named(new QLineEdit(edit_frame), "ED_EXT");
  // However narrow the dialog, an extension such as "html" or "jpeg" shows whole.
  ED_EXT->setMinimumWidth(ED_EXT->fontMetrics().horizontalAdvance(QStringLiteral("0000000")) + 12);
  LB_EXT->setBuddy(ED_EXT);
  CHK_SAVE = Named(new QCheckBox(QStringLiteral("Save to Disk"), edit_frame), "CHK_SAVE");
  CHK_SAVE->setToolTip(QStringLiteral("Display the \"Save As\" dialog to user."));
  CHK_DEF = Named(new QCheckBox(QStringLiteral("Lanuch Default App."), edit_frame), "CHK_DEF");
  LB_APP = Named(new QLabel(QStringLiteral("Launch Application"), edit_frame), "LB_APP");
  ED_App = Named(new QLineEdit(edit_frame), "ED_App");
  LB_APP->setBuddy(ED_App);
  BT_SetApp = ChooserButton(edit_frame, "BT_SetApp", QStyle::SP_DirOpenIcon,
                            tr("Choose the application for this extension"));
  // Both choosers share one cell of the grid and start hidden. The routine that runs the dialog
  // shows the one it needs, as ShowHelpersDialog does with this one.
  BT_SetApp->hide();
  BT_TREE = ChooserButton(edit_frame, "BT_TREE", QStyle::SP_DirIcon,
                          tr("Choose the folder to save files of this extension to"));
  BT_TREE->hide();
  auto* choosers = new QHBoxLayout();
  choosers->setSpacing(0);
  choosers->addWidget(BT_SetApp);
  choosers->addWidget(BT_TREE);
  auto* boxes = new QHBoxLayout();
  boxes->addWidget(CHK_SAVE);
  boxes->addWidget(CHK_DEF);
  boxes->addStretch(1);
  edit_grid->addWidget(LB_EXT, 0, 0);
  edit_grid->addWidget(ED_EXT, 0, 1);
  edit_grid->addLayout(boxes, 0, 2, 1, 2);
  edit_grid->addWidget(LB_APP, 1, 0);
  edit_grid->addWidget(ED_App, 1, 1, 1, 2);
  edit_grid->addLayout(choosers, 1, 3);
  edit_grid->setColumnStretch(1, 1);
  edit_grid->setColumnStretch(2, 1);
  auto* edit_buttons = new QHBoxLayout();
  BT_NewItem = Button(edit_frame, "BT_NewItem", QStringLiteral("&New Item"));
  // The tag holds the new item mode: 1 makes the next Apply append a row, 0 makes it overwrite the
  // selected row if there is one.
  BT_NewItem->setProperty("tag", 0);
  BT_Delete = Button(edit_frame, "BT_Delete", QStringLiteral("&Delete Item"));
  BT_Apply = Button(edit_frame, "BT_Apply", QStringLiteral("&Apply"));
  BT_Apply->setDefault(true);
  BT_Apply->setEnabled(false);
  BT_CancelEdit = Button(edit_frame, "BT_CancelEdit", QStringLiteral("Cancel"));
  BT_CancelEdit->setEnabled(false);
  edit_buttons->addWidget(BT_NewItem);
  edit_buttons->addWidget(BT_Delete);
  edit_buttons->addStretch(1);
  edit_buttons->addWidget(BT_Apply);
  edit_buttons->addWidget(BT_CancelEdit);
  edit_grid->addLayout(edit_buttons, 2, 0, 1, 4);
  column->addWidget(edit_frame);

  // OK and Cancel.
  auto* bottom = new QHBoxLayout();
  BitBtn1 = Button(this, "BitBtn1", QStringLiteral("&OK"));
  BitBtn1->setIcon(style()->standardIcon(QStyle::SP_DialogOkButton));
  BitBtn2 = Button(this, "BitBtn2", QStringLiteral("Cancel"));
  BitBtn2->setIcon(style()->standardIcon(QStyle::SP_DialogCancelButton));
  bottom->addStretch(1);
  bottom->addWidget(BitBtn1);
  bottom->addWidget(BitBtn2);
  column->addLayout(bottom);

  resize(560, 480);
  ED_Editor->setFocus();

  for (QListWidget* list : {Ext_List, App_List}) {
    // Moving through a list with the keys selects as a click does; the view's own choice of a
    // current row when it gets the focus selects nothing and is ignored.
    connect(list, &QListWidget::itemSelectionChanged, this, [this, list] {
      // While SelectRow works, the two lists differ for a moment; reacting then would start a
      // second selection inside the first.
      if (selecting_) return;
      if (!list->selectedItems().isEmpty()) {
        App_ListClick(list);
        return;
      }
      // The user cannot take a selection away (Ctrl+click, Ctrl+Space): the row stays chosen
      // in both lists.
      QListWidget* other = list == Ext_List ? App_List : Ext_List;
      // The click took the selection from one list only, so the other one still tells which row to
      // put back.
      const QList<QListWidgetItem*> kept = other->selectedItems();
      if (!kept.isEmpty()) SelectRow(other->row(kept.first()));
    });
    // A click on the row already selected refills the fields too.
    connect(list, &QListWidget::itemClicked, this, [this, list] { App_ListClick(list); });
  }
  // textChanged is emitted for setText from code as well as for typing, so filling the fields also
  // switches Apply and Cancel on.
  connect(ED_EXT, &QLineEdit::textChanged, this, &TFM_Helpers::ED_EXTChange);
  connect(ED_App, &QLineEdit::textChanged, this, &TFM_Helpers::ED_EXTChange);
  connect(BT_NewItem, &QPushButton::clicked, this, &TFM_Helpers::BT_NewItemClick);
  connect(BT_Apply, &QPushButton::clicked, this, &TFM_Helpers::BT_ApplyClick);
  connect(BT_CancelEdit, &QPushButton::clicked, this, &TFM_Helpers::BT_CancelEditClick);
  connect(BT_Delete, &QPushButton::clicked, this, &TFM_Helpers::BT_DeleteClick);
  for (QToolButton* b : {BT_SetApp, BT_WEB, BT_SetEditor})
    connect(b, &QToolButton::clicked, this, [this, b] { BT_SetAppClick(b); });
  connect(BT_TREE, &QToolButton::clicked, this, &TFM_Helpers::BT_TREEClick);
  // toggled, unlike clicked, is also emitted when code calls setChecked, so loading a row or
  // clearing the boxes runs these handlers too.
  connect(CHK_SAVE, &QCheckBox::toggled, this, &TFM_Helpers::CHK_SAVEClick);
  connect(CHK_DEF, &QCheckBox::toggled, this, &TFM_Helpers::CHK_DEFClick);
  connect(CHK_DEFBROWSER, &QCheckBox::toggled, this, &TFM_Helpers::CHK_DEFBROWSERClick);
  connect(BitBtn1, &QPushButton::clicked, this, &QDialog::accept);
  connect(BitBtn2, &QPushButton::clicked, this, &QDialog::reject);
  FormCreate();
}

void TFM_Helpers::showEvent(QShowEvent* event) {
  QDialog::showEvent(event);
  // Only the first show centres the dialog; after that it stays where the user moved it.
  if (centred_) return;
  centred_ = true;
  if (const QScreen* s = screen() ? screen() : QGuiApplication::primaryScreen())
    move(s->availableGeometry().center() - QPoint(width() / 2, height() / 2));
}

// ---- Rows ----

int TFM_Helpers::RowCount() const {
  return Ext_List->count();
}

// Both lists grow in the same call, which keeps their indexes in step. A key that is already
// present is added again, not merged.
void TFM_Helpers::AppendRow(const QString& key, const QString& value) {
  Ext_List->addItem(key);
  App_List->addItem(value);
}

// The row must lie between 0 and RowCount() - 1, because item() answers null outside that range
// and the result is used at once. The same holds for Value.
QString TFM_Helpers::Key(int row) const {
  return Ext_List->item(row)->text();
}

QString TFM_Helpers::Value(int row) const {
  return App_List->item(row)->text();
}

// Asking App_List is enough, since SelectRow gives both lists the same selection.
int TFM_Helpers::SelectedRow() const {
  const QList<QListWidgetItem*> selected = App_List->selectedItems();
  return selected.isEmpty() ? -1 : App_List->row(selected.first());
}

bool TFM_Helpers::NewItemMode() const {
  return BT_NewItem->property("tag").toInt() == 1;
}

void TFM_Helpers::SetNewItemMode(bool on) {
  BT_NewItem->setProperty("tag", on ? 1 : 0);
}

void TFM_Helpers::SelectRow(int row) {
  selecting_ = true;
  for (QListWidget* list : {Ext_List, App_List}) {
    if (row < 0) {
      // clearSelection leaves the current row in place, and App_ListClick reads the current row,
      // so that is reset as well.
      list->clearSelection();
      list->setCurrentRow(-1);
    } else {
      // In single selection mode this also selects the row, even one that was still current but
      // had lost its selection.
      list->setCurrentRow(row);
    }
  }
  // The flag goes to false, not back to its earlier value. Code that needs it set after a
  // SelectRow call has to set it again, as BT_DeleteClick does.
  selecting_ = false;
}

// Unticking a ticked box runs its handler, which empties ED_App if the field still holds that
// box's text. Once both boxes are off the field is editable again.
void TFM_Helpers::ClearCheckBoxes() {
  CHK_SAVE->setChecked(false);
  CHK_DEF->setChecked(false);
}

// ---- Handlers ----

void TFM_Helpers::FillFieldsFromRow(int row) {
  const QString value = Value(row);
  ED_EXT->setText(Key(row));
  // The text goes in before the boxes change. Moving from a kSaveText row to one holding "gimp",
  // the handler of CHK_SAVE then finds "gimp" in the field and leaves it alone.
  ED_App->setText(value);
  CHK_SAVE->setChecked(value == kSaveText);
  CHK_DEF->setChecked(value == kDefaultText);
  // A row holding the default application keeps its field editable.
  ED_App->setEnabled(!CHK_SAVE->isChecked());
  // Comes last, as the setText calls above may have switched both buttons on.
  BT_Apply->setEnabled(false);
  BT_CancelEdit->setEnabled(false);
}

void TFM_Helpers::App_ListClick(QListWidget* sender) {
  if (RowCount() == 0) return;
  const int row = sender->currentRow();
  // currentRow() is -1 when the list has no current row.
  if (row < 0 || row >= RowCount()) return;
  SelectRow(row);
  FillFieldsFromRow(row);
}

void TFM_Helpers::ED_EXTChange() {
  BT_Apply->setEnabled(true);
  BT_CancelEdit->setEnabled(true);
}

// An enabled Apply button stands for an edit not yet stored, so that edit is applied first. No row
// is added here; the lists grow only when the emptied fields are filled and applied.
void TFM_Helpers::BT_NewItemClick() {
  // A refused key keeps what was typed, so the user can correct it.
  if (BT_Apply->isEnabled() && !BT_ApplyClick()) return;
  ED_EXT->setFocus();
  ClearCheckBoxes();
  ED_EXT->clear();
  ED_App->clear();
  // Set after the BT_ApplyClick above, which ends by switching the mode off.
  SetNewItemMode(true);
}

bool TFM_Helpers::BT_ApplyClick() {
  std::string key;
  try {
    // The key is worked out before any row is touched, so a thrown error leaves the lists, the
    // fields and the mode as they were.
    key = ListKeyFromTyped(Std(ED_EXT->text()), Std(KeyName));
  } catch (const std::runtime_error& e) {
    prompts_.Message(this, TMsgType::Error, QString::fromUtf8(e.what()), TMsgButtons::Ok);
    return false;
  }
  const int selected = SelectedRow();
  int row = selected;
  // With three rows and row 1 selected, new item mode appends row 3, while a plain edit overwrites
  // row 1. Without a selection there is nothing to overwrite, so a row is appended too.
  if (NewItemMode() || selected < 0) {
    AppendRow(Qs(key), ED_App->text());
    row = RowCount() - 1;
  } else {
    Ext_List->item(row)->setText(Qs(key));
    App_List->item(row)->setText(ED_App->text());
  }
  // An appended row becomes the selected one and the mode ends, so the next Apply changes that row
  // instead of adding another.
  SelectRow(row);
  SetNewItemMode(false);
  BT_Apply->setEnabled(false);
  BT_CancelEdit->setEnabled(false);
  return true;
}

// New item mode leaves the earlier row selected, so cancelling can bring that row's texts back
// into the fields.
void TFM_Helpers::BT_CancelEditClick() {
  const int row = SelectedRow();
  if (RowCount() > 0 && row >= 0) FillFieldsFromRow(row);
  SetNewItemMode(false);
}

void TFM_Helpers::BT_DeleteClick() {
  const int s = SelectedRow();
  if (s < 0) return;
  SelectRow(-1);
  // SelectRow has just cleared the flag. It is needed again because the lists differ in length
  // between the two removals.
  selecting_ = true;
  // takeItem gives up ownership of the item, so it is deleted here.
  delete Ext_List->takeItem(s);
  delete App_List->takeItem(s);
  selecting_ = false;
  // The row above is chosen next: deleting row 2 of four selects row 1, deleting row 0 selects the
  // new row 0, and deleting the only row gives -1.
  int next = s - 1;
  if (s == 0 && RowCount() > 0) next = 0;
  if (RowCount() == 0) next = -1;
  SelectRow(next);
  ED_EXT->clear();
  ED_App->clear();
  if (next >= 0)
    FillFieldsFromRow(next);
  else
    ClearCheckBoxes();
}

void TFM_Helpers::BT_SetAppClick(QToolButton* sender) {
  // The sender decides which field supplies the start directory and receives the chosen file. Any
  // button other than BT_WEB and BT_SetEditor leads to ED_App.
  QLineEdit* target = sender == BT_WEB ? ED_WEB : sender == BT_SetEditor ? ED_Editor : ED_App;
  TFileDialogRequest request;
  request.caption = QStringLiteral("Open");
  // Programs on this system carry no ".EXE", so every file is offered first.
  request.filter = QStringLiteral("All Files|*|EXE Files|*.EXE");
  const QFileInfo current(target->text());
  // Only an absolute path gives a start directory: "/usr/bin/gimp" starts in "/usr/bin", while a
  // plain "gimp" leaves start_dir at its default.
  if (!target->text().isEmpty() && current.isAbsolute()) request.start_dir = current.path();
  if (const std::optional<QString> chosen = prompts_.OpenFile(this, request))
    target->setText(*chosen);
}

// The two boxes exclude each other. Ticking this one writes its text before CHK_DEF is unticked,
// so the handler of CHK_DEF no longer finds kDefaultText and clears nothing. Unticking empties the
// field only while it still holds kSaveText, which spares a value just loaded from another row.
void TFM_Helpers::CHK_SAVEClick() {
  if (CHK_SAVE->isChecked()) {
    ED_App->setText(kSaveText);
    CHK_DEF->setChecked(false);
  } else if (ED_App->text() == kSaveText) {
    ED_App->clear();
  }
  ED_App->setEnabled(!CHK_SAVE->isChecked() && !CHK_DEF->isChecked());
}

// The counterpart of CHK_SAVEClick for kDefaultText. The lock it puts on ED_App holds after a
// click by the user; when a row is loaded, FillFieldsFromRow opens the field again.
void TFM_Helpers::CHK_DEFClick() {
  if (CHK_DEF->isChecked()) {
    ED_App->setText(kDefaultText);
    CHK_SAVE->setChecked(false);
  } else if (ED_App->text() == kDefaultText) {
    ED_App->clear();
  }
  ED_App->setEnabled(!CHK_SAVE->isChecked() && !CHK_DEF->isChecked());
}

void TFM_Helpers::CHK_DEFBROWSERClick() {
  if (CHK_DEFBROWSER->isChecked())
    ED_WEB->setText(kDefaultText);
  else if (ED_WEB->text() == kDefaultText)
    ED_WEB->clear();
  // The field is locked while the box is ticked, so its text cannot drift away from what the box
  // says.
  ED_WEB->setEnabled(!CHK_DEFBROWSER->isChecked());
}

void TFM_Helpers::BT_TREEClick() {
  QString start = ED_App->text();
  // An empty field starts the chooser at the root; otherwise its text is passed on as it stands.
  // The field changes only when a directory comes back.
  if (start.isEmpty()) start = QStringLiteral("/");
  if (const std::optional<QString> chosen =
          prompts_.ChooseDirectory(this, tr("Select Directory"), start))
    ED_App->setText(*chosen);
}

// ---- The helper applications use ----

void LoadHelpers(TFM_Helpers& dialog, const QString& settings_file) {
  if (!QFileInfo::exists(settings_file)) return;
  const THelperTable table = ReadHelperTable(Std(settings_file));
  dialog.ED_Editor->setText(Qs(table.editor));
  dialog.ED_WEB->setText(Qs(table.web_browser));
  // Ticking the box runs CHK_DEFBROWSERClick, which writes the same text again and locks the
  // field.
  if (dialog.ED_WEB->text() == kDefaultText) dialog.CHK_DEFBROWSER->setChecked(true);
  // Rows are added to what the lists already hold, so the dialog has to be freshly made.
  for (const TKeyedRow& row : table.rows) dialog.AppendRow(Qs(row.key), Qs(row.value));
  dialog.ED_EXT->clear();
  dialog.ED_App->clear();
  // Loading is not an edit, and without a selected row there is nothing to go back to, so both
  // buttons end up off.
  dialog.BT_Apply->setEnabled(false);
  dialog.BT_CancelEdit->setEnabled(false);
}

// The table is rebuilt from the rows in list order. Text in the editing row counts only once Apply
// has put it into a row.
void SaveHelpers(const TFM_Helpers& dialog, const QString& settings_file) {
  THelperTable table;
  for (int i = 0; i < dialog.RowCount(); ++i)
    table.rows.push_back({Std(dialog.Key(i)), Std(dialog.Value(i))});
  table.editor = Std(dialog.ED_Editor->text());
  table.web_browser = Std(dialog.ED_WEB->text());
  WriteHelperTable(Std(settings_file), table);
}

bool ShowHelpersDialog(const QString& settings_file, TPrompts& prompts, QWidget* parent,
                       const TRunModal& run_modal) {
  TFM_Helpers dialog(prompts, parent);
  dialog.BT_SetApp->show();
  LoadHelpers(dialog, settings_file);
  dialog.ED_Editor->setFocus();
  // run_modal must not return before the user is done: the rows are read right after it, and the
  // dialog is destroyed when this function ends.
  const bool ok = run_modal(dialog) == QDialog::Accepted;
  // A write error passes to the caller as an exception, so true is answered only after the table
  // was stored.
  if (ok) SaveHelpers(dialog, settings_file);
  return ok;
}

}  // namespace tevra
