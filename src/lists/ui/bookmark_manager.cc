/*
 * Keeps the program's bookmarks in memory, lets the user reorder and edit them in a dialog, and
 * mirrors them in a menu. The dialog is created once, on first use, and then kept, so its list is
 * the one source for the menu, for opening a bookmark and for adding one. Row i of List_BMS and
 * entry i of BMLocations describe the same bookmark, and a menu entry carries only that index.
 * Handlers therefore change both lists together, and the menu is rebuilt after each run of the
 * manager. Changes made in the dialog reach the file only through Done, while Add Bookmark appends
 * to it at once.
 */
#include "lists/ui/bookmark_manager.h"

#include <QAction>
#include <QDir>
#include <QFileInfo>
#include <QGridLayout>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QPushButton>
#include <QScreen>
#include <QToolButton>
#include <QVBoxLayout>

#include <initializer_list>

#include "core/command_words.h"
#include "core/routines.h"
#include "lists/bookmark_file.h"
#include "lists/ui/bookmark_editor.h"
#include "platform/host.h"
#include "platform/prompts.h"
#include "platform/qt_text.h"

namespace tevra {

namespace {

// Sizes the window to its contents first, because the position is worked out from its final width
// and height. On a free area of 1920 by 1040 at the origin the centre is (959, 519), so a window
// of 500 by 300 goes to (709, 369).
void CentreOnScreen(QWidget& window) {
  const QScreen* screen = QGuiApplication::primaryScreen();
  if (screen == nullptr) return;
  window.adjustSize();
  const QRect area = screen->availableGeometry();
  window.move(area.center() - QPoint(window.width() / 2, window.height() / 2));
}

// "&" in a menu caption would underline the next letter instead of showing itself.
QString MenuCaption(const QString& text) {
  QString caption = text;
  return caption.replace(QLatin1Char('&'), QLatin1String("&&"));
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// TFM_BMMgr

TFM_BMMgr::TFM_BMMgr(THost& host, const std::function<int(QDialog&)>& run_modal, QWidget* parent)
    : QDialog(parent), host_(host), run_modal_(run_modal) {
  setObjectName(QStringLiteral("TFM_BMMgr"));
  setWindowTitle(QStringLiteral("BookMark Manager"));
  setModal(true);

  auto* grid = new QGridLayout(this);
  Label1 = Named(new QLabel(QStringLiteral("BookMarks"), this), "Label1");
  List_BMS = Named(new QListWidget(this), "List_BMS");
  List_BMS->setSelectionMode(QAbstractItemView::SingleSelection);
  List_BMS->setMinimumSize(300, 240);
  Label1->setBuddy(List_BMS);

  BT_Up = Named(new QToolButton(this), "BT_Up");
  BT_Up->setArrowType(Qt::UpArrow);
  BT_Up->setToolTip(QStringLiteral("Move Item Up"));
  BT_Up->setAccessibleName(BT_Up->toolTip());
  BT_Up->setFixedSize(28, 28);
  BT_Down = Named(new QToolButton(this), "BT_Down");
  BT_Down->setArrowType(Qt::DownArrow);
  BT_Down->setToolTip(QStringLiteral("Move Item Down"));
  BT_Down->setAccessibleName(BT_Down->toolTip());
  BT_Down->setFixedSize(28, 28);
  auto* arrows = new QVBoxLayout;
  arrows->addStretch(1);
  arrows->addWidget(BT_Up);
  arrows->addWidget(BT_Down);
  arrows->addStretch(1);

  auto button = [this](const char* name, const QString& caption) {
    auto* b = Named(new QPushButton(caption, this), name);
    b->setAutoDefault(false);
    return b;
  };
  BT_Add = button("BT_Add", QStringLiteral("Add"));
  BT_Delete = button("BT_Delete", QStringLiteral("Delete"));
  BT_Edit = button("BT_Edit", QStringLiteral("Edit"));
  BT_Go = button("BT_Go", QStringLiteral("Goto"));
  BT_Go->setToolTip(QStringLiteral("Goto this bookmark"));
  BT_OK = button("BT_OK", QStringLiteral("Done"));
  BT_OK->setDefault(true);
  auto* buttons = new QVBoxLayout;
  for (QPushButton* b : {BT_Add, BT_Delete, BT_Edit, BT_Go}) buttons->addWidget(b);
  buttons->addStretch(1);
  buttons->addWidget(BT_OK);

  grid->addWidget(Label1, 0, 0, 1, 3);
  grid->addWidget(List_BMS, 1, 0);
  grid->addLayout(arrows, 1, 1);
  grid->addLayout(buttons, 1, 2);
  grid->setColumnStretch(0, 1);

  POP_Add = Named(new QAction(QStringLiteral("Add"), List_BMS), "POP_Add");
  POP_Delete = Named(new QAction(QStringLiteral("Delete"), List_BMS), "POP_Delete");
  POP_Edit = Named(new QAction(QStringLiteral("Edit"), List_BMS), "POP_Edit");
  List_BMS->addActions({POP_Add, POP_Delete, POP_Edit});
  List_BMS->setContextMenuPolicy(Qt::ActionsContextMenu);

  // Wraps a handler so that it runs inside host_.Guarded. The inner lambda takes no arguments,
  // which lets it serve clicked, triggered and itemDoubleClicked alike, and it holds the member
  // pointer by value because it outlives this constructor.
  auto guarded = [this](void (TFM_BMMgr::*handler)()) {
    return [this, handler] { host_.Guarded([this, handler] { (this->*handler)(); }); };
  };
  connect(BT_Up, &QToolButton::clicked, this, [this] { BT_UpClick(BT_Up); });
  connect(BT_Down, &QToolButton::clicked, this, [this] { BT_UpClick(BT_Down); });
  connect(BT_Add, &QPushButton::clicked, this, guarded(&TFM_BMMgr::BT_AddClick));
  connect(BT_Delete, &QPushButton::clicked, this, guarded(&TFM_BMMgr::BT_DeleteClick));
  connect(BT_Edit, &QPushButton::clicked, this, guarded(&TFM_BMMgr::BT_EditClick));
  connect(BT_Go, &QPushButton::clicked, this, guarded(&TFM_BMMgr::BT_GoClick));
  connect(BT_OK, &QPushButton::clicked, this, guarded(&TFM_BMMgr::BT_OKClick));
  connect(POP_Add, &QAction::triggered, this, guarded(&TFM_BMMgr::BT_AddClick));
  connect(POP_Delete, &QAction::triggered, this, guarded(&TFM_BMMgr::BT_DeleteClick));
  connect(POP_Edit, &QAction::triggered, this, guarded(&TFM_BMMgr::BT_EditClick));
  connect(List_BMS, &QListWidget::itemDoubleClicked, this, guarded(&TFM_BMMgr::BT_GoClick));

  // The commands that act on the chosen entry are greyed while none is chosen; the row the
  // list marks when it gets the focus is not chosen until it is clicked or moved to.
  auto follow_selection = [this] {
    const bool chosen = !List_BMS->selectedItems().isEmpty();
    for (QWidget* b : std::initializer_list<QWidget*>{BT_Up, BT_Down, BT_Delete, BT_Edit, BT_Go})
      b->setEnabled(chosen);
    POP_Delete->setEnabled(chosen);
    POP_Edit->setEnabled(chosen);
  };
  connect(List_BMS, &QListWidget::itemSelectionChanged, this, follow_selection);
  // No selection signal has arrived yet, so the greyed state of the empty list is set by hand.
  follow_selection();
}

// The path is stored before the file is read, so BookmarkFile() still answers with it when the
// read throws. The list has no entries in that case, because rows are appended only after the
// whole file has been read.
void TFM_BMMgr::FormCreate(const std::string& bookmark_file, const std::string& base_dir) {
  bookmark_file_ = Qs(bookmark_file);
  const TBookmarkList list = ReadBookmarkFile(bookmark_file, base_dir);
  for (size_t i = 0; i < list.locations.size(); ++i)
    Append(Qs(list.descriptions[i]), Qs(list.locations[i]));
}

int TFM_BMMgr::Count() const {
  return List_BMS->count();
}

// The index must lie between 0 and Count() - 1, since item() returns null outside that range.
QString TFM_BMMgr::Description(int index) const {
  return List_BMS->item(index)->text();
}

void TFM_BMMgr::Append(const QString& description, const QString& location) {
  List_BMS->addItem(description);
  BMLocations.append(location);
}

// Goes by the selected items and not by the current row, because a row can be current without
// being selected.
int TFM_BMMgr::Selected() const {
  const QList<QListWidgetItem*> items = List_BMS->selectedItems();
  return items.isEmpty() ? -1 : List_BMS->row(items.first());
}

// An index outside the list clears both the selection and the current row. BT_DeleteClick relies
// on this when it removes the last remaining entry and asks for row -1.
void TFM_BMMgr::Select(int index) {
  if (index < 0 || index >= Count()) {
    List_BMS->clearSelection();
    List_BMS->setCurrentRow(-1);
    return;
  }
  List_BMS->setCurrentRow(index, QItemSelectionModel::ClearAndSelect);
}

// Swaps the chosen bookmark with its neighbour; a sender other than BT_Up counts as down. With row
// 2 chosen, Down gives t = 3, exchanges locations 2 and 3 and the two row texts, and then selects
// row 3, so repeated clicks carry the same bookmark along. The first row cannot go up, nor the
// last one down.
void TFM_BMMgr::BT_UpClick(QObject* sender) {
  const int s = Selected();
  if (s < 0) return;
  const bool up = sender == BT_Up;
  if (up ? s == 0 : s == Count() - 1) return;
  const int t = up ? s - 1 : s + 1;
  BMLocations.swapItemsAt(s, t);
  const QString description = List_BMS->item(s)->text();
  List_BMS->item(s)->setText(List_BMS->item(t)->text());
  List_BMS->item(t)->setText(description);
  Select(t);
}

void TFM_BMMgr::BT_AddClick() {
  QString description;
  QString location;
  if (EditBookmark(this, run_modal_, description, location)) Append(description, location);
}

// The row is looked up once, before anything is removed, because taking the item out can itself
// change the selection.
void TFM_BMMgr::BT_DeleteClick() {
  const int s = Selected();
  if (s < 0) return;
  // takeItem hands ownership of the item to the caller, hence the delete.
  delete List_BMS->takeItem(s);
  BMLocations.removeAt(s);
  // The selection stays at the same row, which now holds the next bookmark, or moves up if the
  // last row went. Deleting row 2 of three leaves a count of 2 and selects row 1; deleting the
  // only row asks for -1 and clears the selection.
  Select(s < Count() ? s : s - 1);
}

// Works on copies of the two texts and writes them back to row s only when the editor answers
// true, so a cancelled edit changes neither list.
void TFM_BMMgr::BT_EditClick() {
  const int s = Selected();
  if (s < 0) return;
  QString description = List_BMS->item(s)->text();
  QString location = BMLocations[s];
  if (EditBookmark(this, run_modal_, description, location)) {
    List_BMS->item(s)->setText(description);
    BMLocations[s] = location;
  }
  Select(s);
}

void TFM_BMMgr::BT_GoClick() {
  const int s = Selected();
  if (s < 0) return;
  // The index has to be set before done(), as BookmarkManager1Click reads it once the dialog has
  // returned. Goto does not write the file: changes made before it stay in memory.
  BMGotoIndex = static_cast<quint16>(s);
  done(kGotoResult);
}

void TFM_BMMgr::BT_OKClick() {
  TBookmarkList list;
  for (int i = 0; i < Count(); ++i) {
    list.descriptions.push_back(Std(Description(i)));
    list.locations.push_back(Std(BMLocations[i]));
  }
  // The write comes before accept(), so an exception from it skips the closing.
  WriteBookmarkFile(Std(bookmark_file_), list);
  accept();
}

// ---------------------------------------------------------------------------------------------
// TBookmarkController

TBookmarkController::TBookmarkController(THost& host, TBookmarkWidgets widgets,
                                         const std::function<int(QDialog&)>& run_modal,
                                         QObject* parent)
    : QObject(parent), host_(host), widgets_(std::move(widgets)), run_modal_(run_modal) {}

// Call it once, with both actions set: a second call would connect them again and run each handler
// twice per click.
void TBookmarkController::Bind() {
  connect(widgets_.AddBookmark1, &QAction::triggered, this,
          [this] { host_.Guarded([this] { AddBookmark1Click(); }); });
  connect(widgets_.BookmarkManager1, &QAction::triggered, this,
          [this] { host_.Guarded([this] { BookmarkManager1Click(); }); });
}

// Once the manager exists its own path is the answer, so a later change of the setting does not
// move the file during the run. An unset BookmarkFile function counts as an empty setting.
QString TBookmarkController::BookmarkFilePath() const {
  if (manager_ != nullptr) return manager_->BookmarkFile();
  const std::string setting = widgets_.BookmarkFile ? widgets_.BookmarkFile() : std::string();
  if (setting.empty())
    return QFileInfo(host_.SettingsFile()).absolutePath() + QStringLiteral("/BOOKMARK.TXT");
  // Made absolute once, so that later changes of the current directory do not move the file.
  return QDir::current().absoluteFilePath(Qs(setting));
}

TFM_BMMgr& TBookmarkController::Manager() {
  if (manager_ == nullptr) {
    // The path must be worked out before manager_ is assigned. Afterwards BookmarkFilePath would
    // ask the new manager, whose path is still empty until FormCreate has run.
    const QString file = BookmarkFilePath();
    manager_ = new TFM_BMMgr(host_, run_modal_, host_.MainWindow());
    // manager_ is already set here, so a load that fails is not tried again at the next call; the
    // manager then goes on with an empty list.
    host_.Guarded([&] { manager_->FormCreate(Std(file), Std(host_.ExeDir())); });
  }
  return *manager_;
}

// The tag must be the bookmark's index in the manager's list, because the click looks the location
// up by it. The action belongs to the menu, and the lambda keeps its own copy of the tag.
void TBookmarkController::AppendEntry(const QString& description, int tag) {
  auto* item = new QAction(MenuCaption(description), widgets_.MNU_BookMark);
  item->setObjectName(QStringLiteral("BookmarkItem%1").arg(tag));
  item->setData(tag);
  connect(item, &QAction::triggered, this,
          [this, tag] { host_.Guarded([this, tag] { BookMarkClick(tag); }); });
  widgets_.MNU_BookMark->addAction(item);
}

void TBookmarkController::GenerateBMList() {
  TFM_BMMgr& manager = Manager();
  const QList<QAction*> items = widgets_.MNU_BookMark->actions();
  // The first three actions of the menu are fixed and stay. With 13 actions, indices 12 down to 3
  // are removed, which leaves 0 to 2.
  for (qsizetype i = items.size() - 1; i >= 3; --i) {
    widgets_.MNU_BookMark->removeAction(items[i]);
    // The menu may be rebuilt from within an entry's own click.
    items[i]->deleteLater();
  }
  if (manager.Count() == 0) return;
  widgets_.MNU_BMBAR->setVisible(true);
  for (int i = 0; i < std::min(manager.Count(), 10); ++i) AppendEntry(manager.Description(i), i);
}

// Looks the location up at the moment of the click, so it follows the current list; a tag outside
// the list does nothing.
void TBookmarkController::BookMarkClick(int tag) {
  TFM_BMMgr& manager = Manager();
  if (tag < 0 || tag >= manager.BMLocations.size()) return;
  const QString location = manager.BMLocations[tag];
  ChangeDirTo(Std(host_.ExeDir()));
  host_.OpenLocation(location);
}

void TBookmarkController::AddBookmark1Click() {
  if (IsResultsLocation(Std(widgets_.ED_Location->text()))) {
    host_.Prompts().Message(host_.MainWindow(), TMsgType::Confirmation,
                            QStringLiteral("Please save your search results first before "
                                           "bookmarking"),
                            TMsgButtons::Ok);
    return;
  }
  // The manager has to be loaded before the file is appended to. A first load after the write
  // would already read the new bookmark, and the Append below would then list it twice.
  TFM_BMMgr& manager = Manager();
  const QString title = widgets_.DocumentTitle ? widgets_.DocumentTitle() : QString();
  const QString file = widgets_.CurrentFile ? widgets_.CurrentFile() : QString();
  // The file first: a failed write leaves neither a menu entry nor a list entry behind.
  AppendBookmark(Std(manager.BookmarkFile()), Std(file), Std(title));
  widgets_.MNU_BMBAR->setVisible(true);
  // Count() is read before the list grows and so equals the index the new bookmark is about to
  // get: with four stored, the entry gets tag 4.
  AppendEntry(title, manager.Count());
  manager.Append(title, file);
  host_.SetStatusText(tr("Bookmark added: %1").arg(title.isEmpty() ? file : title));
}

void TBookmarkController::BookmarkManager1Click() {
  TFM_BMMgr& manager = Manager();
  CentreOnScreen(manager);
  const int result = run_modal_(manager);
  // The menu is rebuilt whatever the result, since moves, edits and deletions change the list in
  // memory even when the dialog is closed without Done.
  GenerateBMList();
  // A relative location opens from ExeDir, as from the Bookmark menu.
  if (result == TFM_BMMgr::kGotoResult && manager.BMGotoIndex < manager.BMLocations.size()) {
    ChangeDirTo(Std(host_.ExeDir()));
    host_.OpenLocation(manager.BMLocations[manager.BMGotoIndex]);
  }
}

}  // namespace tevra
