/*
 * Looks up the main window's widgets, menus and actions by object name and keeps the pointers with
 * the window. The first call of Ui for a window fills a TPartsCache, which becomes a child of that
 * window; later calls find this child and return the same struct. The window therefore has to have
 * built its parts before the first call, and the returned reference ends with the window.
 */
#include "support/window_parts.h"

#include <QAction>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QTabWidget>
#include <QTimer>
#include <QToolButton>

#include <gtest/gtest.h>

#include "search/ui/search_page.h"
#include "viewer/ui/frame_viewer.h"

namespace tevra::test {

namespace {

// The object name under which Ui finds the cache again; no part of the window may bear it as a
// direct child.
constexpr const char* kCacheName = "tevra_test_window_parts";

// Being a QObject child of the window, the cache is deleted along with it, so a new window at the
// same address cannot meet old pointers. The class has no Q_OBJECT macro and so no type of its own
// for findChild; the name set here is what identifies it.
class TPartsCache : public QObject {
 public:
  explicit TPartsCache(QObject* window) : QObject(window) {
    setObjectName(QString::fromLatin1(kCacheName));
  }
  // Plain pointers to objects that the window owns; one that was not found is null.
  TMainWindowWidgets parts;
};

// Searches the whole tree below `root` for an object with both this name and this type, so a part
// that has the name but another class counts as missing. ADD_FAILURE marks the test as failed
// without leaving it, which lets one run report all the missing parts; the caller gets null.
template <typename T>
T* Find(QObject& root, const QString& name) {
  T* found = root.findChild<T*>(name);
  if (!found) ADD_FAILURE() << "the window has no part named " << name.toStdString();
  return found;
}

// Fills the struct from one search per part. The string must match the object name given in the
// window exactly, and the template argument must be the part's class or a base of it. A part added
// to the window needs its line here to be reachable through Ui.
void FindAll(QObject& window, TMainWindowWidgets& w) {
  w.PA_ToolBar = Find<QFrame>(window, QStringLiteral("PA_ToolBar"));
  w.BT_Prev = Find<QToolButton>(window, QStringLiteral("BT_Prev"));
  w.BT_Next = Find<QToolButton>(window, QStringLiteral("BT_Next"));
  w.BT_Home = Find<QToolButton>(window, QStringLiteral("BT_Home"));
  w.BT_ReLoad = Find<QToolButton>(window, QStringLiteral("BT_ReLoad"));
  w.BT_Open = Find<QToolButton>(window, QStringLiteral("BT_Open"));
  w.BT_Print = Find<QToolButton>(window, QStringLiteral("BT_Print"));
  w.BT_Search = Find<QToolButton>(window, QStringLiteral("BT_Search"));
  w.BT_Edit = Find<QToolButton>(window, QStringLiteral("BT_Edit"));
  w.BT_EXIT = Find<QToolButton>(window, QStringLiteral("BT_EXIT"));
  w.NB_MAIN = Find<QTabWidget>(window, QStringLiteral("NB_MAIN"));
  // The field and the object name differ here: the page is named "Browser".
  w.BrowserPage = Find<QWidget>(window, QStringLiteral("Browser"));
  // Found by its type alone, whatever its name, so Find and its message do not serve here.
  w.SearchPage = window.findChild<TSearchPage*>();
  if (!w.SearchPage) ADD_FAILURE() << "no search page";
  w.PA_Location = Find<QFrame>(window, QStringLiteral("PA_Location"));
  w.LB_Location = Find<QLabel>(window, QStringLiteral("LB_Location"));
  w.ED_Location = Find<QLineEdit>(window, QStringLiteral("ED_Location"));
  w.PA_DIRBTN = Find<QFrame>(window, QStringLiteral("PA_DIRBTN"));
  // The names count from 0, as the array does: DirButton0 to DirButton9.
  for (int i = 0; i < 10; ++i)
    w.DirButtons[static_cast<size_t>(i)] =
        Find<QToolButton>(window, QStringLiteral("DirButton%1").arg(i));
  w.BT_CfgDirBtn = Find<QToolButton>(window, QStringLiteral("BT_CfgDirBtn"));
  w.EDIT_Clipboard = Find<QLineEdit>(window, QStringLiteral("EDIT_Clipboard"));
  w.HTMLViewer1 = Find<TFrameViewer>(window, QStringLiteral("HTMLViewer1"));
  w.PA_URL = Find<QLabel>(window, QStringLiteral("PA_URL"));
  w.BT_Index = Find<QPushButton>(window, QStringLiteral("BT_Index"));
  w.BT_FindText = Find<QPushButton>(window, QStringLiteral("BT_FindText"));
  w.BT_FindNext = Find<QPushButton>(window, QStringLiteral("BT_FindNext"));
  w.Timer1 = Find<QTimer>(window, QStringLiteral("Timer1"));
  w.MNU_File = Find<QMenu>(window, QStringLiteral("MNU_File"));
  w.MNU_Open = Find<QAction>(window, QStringLiteral("MNU_Open"));
  w.MNU_SAVE = Find<QAction>(window, QStringLiteral("MNU_SAVE"));
  w.Refresh1 = Find<QAction>(window, QStringLiteral("Refresh1"));
  w.GoHome1 = Find<QAction>(window, QStringLiteral("GoHome1"));
  w.MNU_ExportASCII = Find<QAction>(window, QStringLiteral("MNU_ExportASCII"));
  w.MNU_CloseFile = Find<QAction>(window, QStringLiteral("MNU_CloseFile"));
  w.N3 = Find<QAction>(window, QStringLiteral("N3"));
  w.MNU_Print = Find<QAction>(window, QStringLiteral("MNU_Print"));
  w.MNU_PrintSetup = Find<QAction>(window, QStringLiteral("MNU_PrintSetup"));
  w.BAR_Print = Find<QAction>(window, QStringLiteral("BAR_Print"));
  w.MNU_Exit = Find<QAction>(window, QStringLiteral("MNU_Exit"));
  w.MNU_Find = Find<QMenu>(window, QStringLiteral("MNU_Find"));
  w.MNU_SrhToggle = Find<QAction>(window, QStringLiteral("MNU_SrhToggle"));
  w.MNU_FindF2 = Find<QAction>(window, QStringLiteral("MNU_FindF2"));
  w.FindAgain1 = Find<QAction>(window, QStringLiteral("FindAgain1"));
  w.Copy1 = Find<QAction>(window, QStringLiteral("Copy1"));
  w.SelectAll1 = Find<QAction>(window, QStringLiteral("SelectAll1"));
  w.MNU_Back = Find<QAction>(window, QStringLiteral("MNU_Back"));
  w.MNU_Forward = Find<QAction>(window, QStringLiteral("MNU_Forward"));
  w.MNU_BookMark = Find<QMenu>(window, QStringLiteral("MNU_BookMark"));
  w.AddBookmark1 = Find<QAction>(window, QStringLiteral("AddBookmark1"));
  w.BookmarkManager1 = Find<QAction>(window, QStringLiteral("BookmarkManager1"));
  w.MNU_BMBAR = Find<QAction>(window, QStringLiteral("MNU_BMBAR"));
  w.MNU_Option = Find<QMenu>(window, QStringLiteral("MNU_Option"));
  w.MNU_Home = Find<QAction>(window, QStringLiteral("MNU_Home"));
  w.MNU_PATHLIST = Find<QAction>(window, QStringLiteral("MNU_PATHLIST"));
  w.Fonts = Find<QAction>(window, QStringLiteral("Fonts"));
  w.MNU_Helper = Find<QAction>(window, QStringLiteral("MNU_Helper"));
  w.MNU_SrhDef = Find<QAction>(window, QStringLiteral("MNU_SrhDef"));
  w.N4 = Find<QAction>(window, QStringLiteral("N4"));
  w.MNU_MenuBar = Find<QAction>(window, QStringLiteral("MNU_MenuBar"));
  w.MNU_ViewToolBar = Find<QAction>(window, QStringLiteral("MNU_ViewToolBar"));
  w.MNU_ShowLocation = Find<QAction>(window, QStringLiteral("MNU_ShowLocation"));
  w.MNU_DirBtn = Find<QAction>(window, QStringLiteral("MNU_DirBtn"));
  w.MNU_ShowURL = Find<QAction>(window, QStringLiteral("MNU_ShowURL"));
  w.N1 = Find<QAction>(window, QStringLiteral("N1"));
  w.MNU_DisplayImg = Find<QAction>(window, QStringLiteral("MNU_DisplayImg"));
  w.MNU_ImgCache = Find<QAction>(window, QStringLiteral("MNU_ImgCache"));
  w.MNU_AutoRefresh = Find<QAction>(window, QStringLiteral("MNU_AutoRefresh"));
  w.N5 = Find<QAction>(window, QStringLiteral("N5"));
  w.MNU_AutoSave = Find<QAction>(window, QStringLiteral("MNU_AutoSave"));
  w.MNU_SaveOpt = Find<QAction>(window, QStringLiteral("MNU_SaveOpt"));
  w.HistoryMenuItem = Find<QMenu>(window, QStringLiteral("HistoryMenuItem"));
  // Named like the directory buttons, HistoryItem0 to HistoryItem9, so all ten actions have to
  // exist even while the history is empty.
  for (int i = 0; i < 10; ++i)
    w.HistoryItems[static_cast<size_t>(i)] =
        Find<QAction>(window, QStringLiteral("HistoryItem%1").arg(i));
  w.About1 = Find<QMenu>(window, QStringLiteral("About1"));
  w.AboutRoamKit1 = Find<QAction>(window, QStringLiteral("AboutRoamKit1"));
  w.PopupMenu1 = Find<QMenu>(window, QStringLiteral("PopupMenu1"));
  w.POP_Back = Find<QAction>(window, QStringLiteral("POP_Back"));
  w.POP_Forward = Find<QAction>(window, QStringLiteral("POP_Forward"));
  w.Copy2 = Find<QAction>(window, QStringLiteral("Copy2"));
  w.POP_CopyLink = Find<QAction>(window, QStringLiteral("POP_CopyLink"));
}

}  // namespace

const TMainWindowWidgets& Ui(QObject& window) {
  // Only direct children are searched, since the cache is parented to the window itself. This
  // spares a walk through the whole tree on each call and cannot pick up the cache of another
  // window nested below this one.
  QObject* cached =
      window.findChild<QObject*>(QString::fromLatin1(kCacheName), Qt::FindDirectChildrenOnly);
  if (!cached) {
    auto* cache = new TPartsCache(&window);
    // Runs once per window, so a missing part is reported by the first call only; later calls hand
    // out the null pointer without a message.
    FindAll(window, cache->parts);
    cached = cache;
  }
  // The name stands in for a type check: only TPartsCache objects are given it.
  return static_cast<TPartsCache*>(cached)->parts;
}

}  // namespace tevra::test
