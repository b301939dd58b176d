// The widgets of the main window that the browser-page commands work on. TFM_PlatForm creates
// them (it owns the layout) and hands this set to the browser controllers.
#pragma once

#include <array>

class QAction;
class QLineEdit;
class QMenu;
class QTabWidget;
class QToolButton;
class QPushButton;

namespace tevra {

class TFrameViewer;

struct TBrowserWidgets {
  TFrameViewer* HTMLViewer1 = nullptr;
  QLineEdit* ED_Location = nullptr;
  QLineEdit* EDIT_Clipboard = nullptr;  // hidden; the link last under the mouse
  QTabWidget* NB_MAIN = nullptr;
  QToolButton* BT_Prev = nullptr;
  QToolButton* BT_Next = nullptr;
  QToolButton* BT_ReLoad = nullptr;
  QToolButton* BT_Search = nullptr;
  QAction* MNU_Back = nullptr;
  QAction* MNU_Forward = nullptr;
  QAction* POP_Back = nullptr;
  QAction* POP_Forward = nullptr;
  QAction* POP_CopyLink = nullptr;
  QAction* POP_OpenSystem = nullptr;  // "Open in System Browser"
  QAction* POP_OpenFolder = nullptr;  // "Open Containing Folder"
  QAction* Copy2 = nullptr;
  QMenu* PopupMenu1 = nullptr;
  QAction* HistoryMenuItem = nullptr;  // the "&History" menu's action in the menu bar
  std::array<QAction*, 10> HistoryItems{};
  QAction* MNU_MenuBar = nullptr;  // "Show &Menu Options" (checked state)
  QAction* MNU_ImgCache = nullptr;
  QAction* MNU_DisplayImg = nullptr;
};

}  // namespace tevra
