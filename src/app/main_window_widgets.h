// The widgets of the main window, built in their designed places with their given names
// (each carries its name as objectName, so tests find it with findChild). Building sets the
// designed state only; TFM_PlatForm wires the commands and owns the result.
#pragma once

#include <QKeySequence>
#include <QString>
#include <array>
#include <string>

#include "browser/ui/browser_widgets.h"

class QAction;
class QFrame;
class QIcon;
class QLabel;
class QLineEdit;
class QMainWindow;
class QMenu;
class QPushButton;
class QTabWidget;
class QTimer;
class QToolButton;
class QWidget;

namespace tevra {

class TFrameViewer;
class TSearchPage;

struct TMainWindowWidgets {
  QFrame* PA_ToolBar = nullptr;
  QToolButton* BT_Prev = nullptr;
  QToolButton* BT_Next = nullptr;
  QToolButton* BT_Home = nullptr;
  QToolButton* BT_ReLoad = nullptr;
  QToolButton* BT_Open = nullptr;
  QToolButton* BT_Print = nullptr;
  QToolButton* BT_Search = nullptr;
  QToolButton* BT_Edit = nullptr;
  QToolButton* BT_EXIT = nullptr;

  QTabWidget* NB_MAIN = nullptr;
  QWidget* BrowserPage = nullptr;
  TSearchPage* SearchPage = nullptr;

  QFrame* PA_Location = nullptr;
  QLabel* LB_Location = nullptr;
  QLineEdit* ED_Location = nullptr;
  QFrame* PA_DIRBTN = nullptr;
  std::array<QToolButton*, 10> DirButtons{};
  QToolButton* BT_CfgDirBtn = nullptr;
  QLineEdit* EDIT_Clipboard = nullptr;
  TFrameViewer* HTMLViewer1 = nullptr;
  QLabel* PA_URL = nullptr;  // the status line; its text is the status text
  QPushButton* BT_Index = nullptr;
  QPushButton* BT_FindText = nullptr;
  QPushButton* BT_FindNext = nullptr;

  QTimer* Timer1 = nullptr;

  // Main menu: each menu is a QMenu whose menuAction() carries the same name.
  QMenu* MNU_File = nullptr;
  QAction* MNU_Open = nullptr;
  QAction* MNU_SAVE = nullptr;
  QAction* Refresh1 = nullptr;
  QAction* GoHome1 = nullptr;
  QAction* MNU_ExportASCII = nullptr;
  QAction* MNU_CloseFile = nullptr;
  QAction* MNU_OpenSystem = nullptr;
  QAction* MNU_OpenFolder = nullptr;
  QAction* N3 = nullptr;
  QAction* MNU_Print = nullptr;
  QAction* MNU_PrintSetup = nullptr;
  QAction* BAR_Print = nullptr;
  QAction* MNU_Exit = nullptr;
  QMenu* MNU_Find = nullptr;
  QAction* MNU_SrhToggle = nullptr;
  QAction* MNU_FindF2 = nullptr;
  QAction* FindAgain1 = nullptr;
  QAction* FindPrevious1 = nullptr;      // Shift+F3
  QAction* MNU_HighlightHits = nullptr;  // marks the last search's keywords in the document shown
  QAction* Copy1 = nullptr;
  QAction* SelectAll1 = nullptr;
  QAction* MNU_Back = nullptr;
  QAction* MNU_Forward = nullptr;
  QMenu* MNU_BookMark = nullptr;
  QAction* AddBookmark1 = nullptr;
  QAction* BookmarkManager1 = nullptr;
  QAction* MNU_BMBAR = nullptr;
  QMenu* MNU_Option = nullptr;
  QAction* MNU_Home = nullptr;
  QAction* MNU_PATHLIST = nullptr;
  QAction* Fonts = nullptr;
  QAction* MNU_Helper = nullptr;
  QAction* MNU_SrhDef = nullptr;
  QAction* MNU_BuildIndex = nullptr;
  QAction* N4 = nullptr;
  QAction* MNU_MenuBar = nullptr;
  QAction* MNU_ViewToolBar = nullptr;
  QAction* MNU_ShowLocation = nullptr;
  QAction* MNU_DirBtn = nullptr;
  QAction* MNU_ShowURL = nullptr;
  QAction* N1 = nullptr;
  QAction* MNU_DisplayImg = nullptr;
  QAction* MNU_ImgCache = nullptr;
  QAction* MNU_AutoRefresh = nullptr;
  QAction* N5 = nullptr;
  QAction* N6 = nullptr;
  QAction* MNU_ZoomIn = nullptr;
  QAction* MNU_ZoomOut = nullptr;
  QAction* MNU_ZoomNormal = nullptr;
  QAction* MNU_AutoSave = nullptr;
  QAction* MNU_SaveOpt = nullptr;
  QMenu* HistoryMenuItem = nullptr;
  std::array<QAction*, 10> HistoryItems{};
  QMenu* About1 = nullptr;
  QAction* AboutRoamKit1 = nullptr;

  QMenu* PopupMenu1 = nullptr;
  QAction* POP_Back = nullptr;
  QAction* POP_Forward = nullptr;
  QAction* Copy2 = nullptr;
  QAction* POP_CopyLink = nullptr;
  QAction* POP_OpenSystem = nullptr;
  QAction* POP_OpenFolder = nullptr;
};

// Builds the tool bar, the notebook with both pages, the menus, the pop-up menu and the idle
// timer of `window` (children of it), in their designed state. `exe_dir` holds the "icons"
// folder whose pictures replace missing theme icons.
void BuildMainWindowWidgets(QMainWindow& window, const std::string& exe_dir, TMainWindowWidgets& w);

// The widgets the browser-page controllers work on.
TBrowserWidgets BrowserWidgetsOf(const TMainWindowWidgets& w);

// Ends the status line's text where its first shown button begins, so that no part of a long
// text shows between or beside the buttons that cover its right end.
void FitStatusTextToButtons(QLabel& status);

// The ten hidden items of the History menu, tagged 0 to 9.
void BuildHistoryItems(TMainWindowWidgets& w);
// The ten directory buttons on PA_DIRBTN in their designed places, hidden until configured.
void BuildDirButtons(TMainWindowWidgets& w);

// Gives a menu item its shortcut key, which acts while the item is enabled, also while it or
// its menu (or the whole menu bar) is hidden, unless the item is withdrawn.
void AttachShortcut(QMainWindow& window, QAction* item, const QKeySequence& shortcut);
// Another key for the same item (the item shows its first).
void AttachSecondShortcut(QMainWindow& window, QAction* item, const QKeySequence& shortcut);

// A withdrawn item is a command the access file does not offer (or that no access file
// offers): hidden, and its shortcut does nothing.
void SetWithdrawn(QAction* item, bool withdrawn);

// Whether an item is enabled as the program set it; the toolkit reads every hidden item as
// disabled.
bool EnabledAsSet(QAction* item);
bool Withdrawn(const QAction* item);

// A tool picture: the theme's icon, else a file of `exe_dir`/icons, else a standard one.
QIcon ToolIcon(const QWidget& widget, const std::string& exe_dir, const char* theme_name,
               const char* file_base, int standard_pixmap);

}  // namespace tevra
