// The bookmarks of the running program: the manager dialog TFM_BMMgr, which holds the list for
// the whole run (descriptions in List_BMS, locations in BMLocations), and TBookmarkController,
// which fills the main window's Bookmark menu from it, follows a chosen bookmark, adds the shown
// document and runs the manager.
#pragma once

#include <QDialog>
#include <QObject>
#include <QString>
#include <QStringList>
#include <functional>
#include <string>

class QAction;
class QLabel;
class QLineEdit;
class QListWidget;
class QMenu;
class QPushButton;
class QToolButton;

namespace tevra {

class THost;

class TFM_BMMgr : public QDialog {
  Q_OBJECT
 public:
  // The result of Goto, apart from OK (Done) and the close box.
  static constexpr int kGotoResult = 6;

  // `run_modal` runs the edit dialog of Add and Edit.
  TFM_BMMgr(THost& host, const std::function<int(QDialog&)>& run_modal, QWidget* parent);

  // Loads `bookmark_file` (a missing file is an empty list); relative locations are looked up
  // under `base_dir`. Throws TBookmarkFileError when the file cannot be read.
  void FormCreate(const std::string& bookmark_file, const std::string& base_dir);
  const QString& BookmarkFile() const { return bookmark_file_; }

  int Count() const;
  QString Description(int index) const;
  // Appends one bookmark to both lists.
  void Append(const QString& description, const QString& location);
  int Selected() const;    // -1 when nothing is selected
  void Select(int index);  // -1 clears the selection

  // Handlers; BT_UpClick serves both arrows, told apart by `sender`.
  void BT_UpClick(QObject* sender);
  void BT_AddClick();
  void BT_DeleteClick();
  void BT_EditClick();
  void BT_GoClick();
  // Rewrites the file from the lists and closes with OK; when the write fails the error is
  // raised and the dialog stays open.
  void BT_OKClick();

  QLabel* Label1;
  QListWidget* List_BMS;
  QToolButton* BT_Up;
  QToolButton* BT_Down;
  QPushButton* BT_Add;
  QPushButton* BT_Delete;
  QPushButton* BT_Edit;
  QPushButton* BT_Go;
  QPushButton* BT_OK;
  QAction* POP_Add;
  QAction* POP_Delete;
  QAction* POP_Edit;

  QStringList BMLocations;
  quint16 BMGotoIndex = 0;

 private:
  THost& host_;
  const std::function<int(QDialog&)>& run_modal_;
  QString bookmark_file_;
};

// What the controller needs of the main window.
struct TBookmarkWidgets {
  QMenu* MNU_BookMark = nullptr;
  QAction* AddBookmark1 = nullptr;
  QAction* BookmarkManager1 = nullptr;
  QAction* MNU_BMBAR = nullptr;
  QLineEdit* ED_Location = nullptr;
  std::function<QString()> CurrentFile;       // the file the view shows
  std::function<QString()> DocumentTitle;     // its title, empty when none
  std::function<std::string()> BookmarkFile;  // the setting; empty when not set
};

class TBookmarkController : public QObject {
  Q_OBJECT
 public:
  TBookmarkController(THost& host, TBookmarkWidgets widgets,
                      const std::function<int(QDialog&)>& run_modal, QObject* parent = nullptr);

  // Connects Add Bookmark and Bookmark Manager.
  void Bind();

  // The manager, created and loaded at its first use; it lives as long as the controller.
  TFM_BMMgr& Manager();

  // Rebuilds the bookmark entries of the menu: the first ten bookmarks.
  void GenerateBMList();
  // Opens bookmark `tag` with the executable's directory current.
  void BookMarkClick(int tag);
  // Stores the shown document as a new bookmark (file first, then lists and menu).
  void AddBookmark1Click();
  // Runs the manager, rebuilds the menu and opens the bookmark chosen with Goto.
  void BookmarkManager1Click();

  // The bookmark file used: the setting made absolute when the manager was created, or
  // "BOOKMARK.TXT" in the settings directory when the setting is empty.
  QString BookmarkFilePath() const;

 private:
  void AppendEntry(const QString& description, int tag);

  THost& host_;
  TBookmarkWidgets widgets_;
  const std::function<int(QDialog&)>& run_modal_;
  TFM_BMMgr* manager_ = nullptr;
};

}  // namespace tevra
