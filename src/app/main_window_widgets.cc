/*
 * Builds the main window's tool bar, browser page, menus, popup menu and timer, and leaves
 * pointers to them in one TMainWindowWidgets that the rest of the window works from.
 * BuildMainWindowWidgets runs the builders in order, since later ones use what earlier ones stored
 * as parent or target. BuildHistoryItems and BuildDirButtons are separate calls that need the
 * finished menus and browser page, and BrowserWidgetsOf then picks out the part the browser needs.
 * Menu keys are carried by hidden twin actions on the window, so a key works while its menu item
 * is hidden, unless the item is marked withdrawn. Widgets and actions belong to their Qt parents,
 * not to the struct.
 */
#include "app/main_window_widgets.h"

#include "app/tfm_notebook.h"

#include <QAction>
#include <QFileInfo>
#include <QFrame>
#include <QHelpEvent>
#include <QIcon>
#include <QLabel>
#include <QLineEdit>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QShortcutEvent>
#include <QSignalBlocker>
#include <QStyle>
#include <QTabBar>
#include <QTabWidget>
#include <QTimer>
#include <QToolButton>
#include <QToolTip>
#include <QVBoxLayout>
#include <algorithm>

#include "platform/qt_text.h"
#include "search/ui/search_page.h"
#include "viewer/ui/frame_viewer.h"

namespace tevra {

namespace {

// The menu and the action that stands for it on the menu bar get the same object name. Hiding a
// whole menu goes through that action, as BuildMenus does for the Bookmark and Options menus.
QMenu* AddMenu(QMainWindow& window, const char* name, const QString& caption) {
  QMenu* menu = Named(window.menuBar()->addMenu(caption), name);
  Named(menu->menuAction(), name);
  return menu;
}

// The action belongs to the window and not to the menu that lists it. With an empty shortcut no
// twin is made, so the item is reached through its menu alone.
QAction* AddItem(QMainWindow& window, QMenu* menu, const char* name, const QString& caption,
                 const QKeySequence& shortcut = QKeySequence(), bool checkable = false) {
  // The name has to be set before AttachShortcut runs, because the twin's name is derived from it.
  auto* item = Named(new QAction(caption, &window), name);
  item->setCheckable(checkable);
  menu->addAction(item);
  if (!shortcut.isEmpty()) AttachShortcut(window, item, shortcut);
  return item;
}

// The separator is returned as an action so that it can be stored and hidden together with the
// items around it.
QAction* AddSeparator(QMenu* menu, const char* name) {
  QAction* bar = menu->addSeparator();
  bar->setObjectName(QString::fromLatin1(name));
  return bar;
}

// The bar is made as a child of the window and moves under the central widget when
// BuildMainWindowWidgets adds it to the layout. The buttons are placed by fixed coordinates, so
// the bar has no layout of its own.
void BuildToolBar(QMainWindow& window, const std::string& exe_dir, TMainWindowWidgets& w) {
  w.PA_ToolBar = Named(new QFrame(&window), "PA_ToolBar");
  w.PA_ToolBar->setFrameShape(QFrame::StyledPanel);
  w.PA_ToolBar->setFrameShadow(QFrame::Raised);
  w.PA_ToolBar->setFixedHeight(50);
  // Captions such as "Refresh" fit the designed 45-pixel buttons in a small font.
  QFont small = w.PA_ToolBar->font();
  small.setPixelSize(11);
  w.PA_ToolBar->setFont(small);
  struct TSpec {
    QToolButton** button;
    const char* name;
    int left, width;
    const char* caption;
    const char* hint;
    const char* theme;
    const char* file;
    QStyle::StandardPixmap fallback;
  };
  // Left edges and widths are in pixels and must be kept free of overlap by hand: Back covers 6 to
  // 50 and Next starts at 52, while BT_Edit at 414 with width 50 ends just where BT_EXIT begins at
  // 464. The right edge of BT_EXIT is 464 + 50 - 1 = 513, which makes the bar's minimum width 519.
  // Moving another button past BT_EXIT would break that calculation, which reads BT_EXIT alone.
  const TSpec specs[] = {
      {&w.BT_Prev, "BT_Prev", 6, 45, "Back", "Previous Document", "go-previous", "back",
       QStyle::SP_ArrowBack},
      {&w.BT_Next, "BT_Next", 52, 45, "Next", "Next Document", "go-next", "next",
       QStyle::SP_ArrowForward},
      {&w.BT_Home, "BT_Home", 98, 45, "Home", "Go to Home Page", "go-home", "home",
       QStyle::SP_DirHomeIcon},
      {&w.BT_ReLoad, "BT_ReLoad", 168, 45, "Refresh", "Refresh current document", "view-refresh",
       "refresh", QStyle::SP_BrowserReload},
      {&w.BT_Open, "BT_Open", 216, 45, "Open", "Load HTML File", "document-open", "open",
       QStyle::SP_DialogOpenButton},
      {&w.BT_Print, "BT_Print", 264, 45, "Print", "Print the current document", "document-print",
       "print", QStyle::SP_FileDialogDetailedView},
      {&w.BT_Search, "BT_Search", 320, 89, "Search Screen", "Toggle Search/Browser",
       "system-search", "search", QStyle::SP_FileDialogContentsView},
      {&w.BT_Edit, "BT_Edit", 414, 50, "",
       "Tool Button. You may setup this button to launch your favourite editor/browser, by goto "
       "Options - Helper Applications",
       "accessories-text-editor", "tool", QStyle::SP_FileIcon},
      {&w.BT_EXIT, "BT_EXIT", 464, 50, "Exit", "Exit Program", "application-exit", "exit",
       QStyle::SP_DialogCloseButton},
  };
  // The first field of a row is the address of a member of w, so the loop both makes the button
  // and stores it. A button without a row here would leave its member unset.
  for (const TSpec& s : specs) {
    auto* b = Named(new QToolButton(w.PA_ToolBar), s.name);
    b->setGeometry(s.left, 5, s.width, 40);
    b->setText(QString::fromLatin1(s.caption));
    b->setToolTip(QString::fromLatin1(s.hint));
    b->setIcon(ToolIcon(window, exe_dir, s.theme, s.file, s.fallback));
    b->setIconSize(QSize(20, 20));
    b->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
    b->setAutoRaise(true);
    b->setFocusPolicy(Qt::NoFocus);  // speed buttons never take the focus
    *s.button = b;
  }
  // This button has an empty caption, so it shows a larger icon without text and gets an
  // accessible name for screen readers in place of the caption.
  w.BT_Edit->setToolButtonStyle(Qt::ToolButtonIconOnly);
  w.BT_Edit->setAccessibleName(QObject::tr("Tool Button"));
  w.BT_Edit->setIconSize(QSize(32, 32));
  w.BT_Prev->setEnabled(false);
  w.BT_Next->setEnabled(false);
  w.BT_Open->hide();
  w.BT_Print->hide();
  w.BT_Edit->hide();
  // The buttons stand in fixed places: the window is never narrower than the last of them.
  w.PA_ToolBar->setMinimumWidth(w.BT_EXIT->geometry().right() + 6);
}

// The status line: its text keeps to the room its buttons leave, whatever moves them, and a
// text too long for that room is shown whole as the line's tip.
class TStatusLine : public QLabel {
 public:
  using QLabel::QLabel;

 protected:
  // The base class goes first, then the right margin is worked out again from the new width. The
  // margin depends on the label's width, so without this the text would run under the buttons or
  // stop short of them after a resize.
  void resizeEvent(QResizeEvent* event) override {
    QLabel::resizeEvent(event);
    FitStatusTextToButtons(*this);
  }
  // Tool tip requests are answered here according to how the text fits at that moment; other
  // events go to QLabel unchanged.
  bool event(QEvent* event) override {
    if (event->type() != QEvent::ToolTip) return QLabel::event(event);
    const QString shown = text().trimmed();
    // The width is measured on the untrimmed text plus the indent, because that is what is
    // painted, and compared with the room left inside the margin that FitStatusTextToButtons set.
    // Blank text gives no tip.
    if (!shown.isEmpty() &&
        fontMetrics().horizontalAdvance(text()) + indent() > contentsRect().width()) {
      QToolTip::showText(static_cast<QHelpEvent*>(event)->globalPos(), shown, this);
    } else {
      // When the text fits, a tip left from a longer text is taken down, and ignoring the event
      // lets Qt offer it to the parent widget.
      QToolTip::hideText();
      event->ignore();
    }
    return true;
  }
};

// NB_MAIN must exist already, as it is the page's parent. The page is a column without gaps:
// location bar, directory bar, viewer, status line.
void BuildBrowserPage(QMainWindow& window, const std::string& exe_dir, TMainWindowWidgets& w) {
  w.BrowserPage = new QWidget(w.NB_MAIN);
  w.BrowserPage->setObjectName(QStringLiteral("Browser"));
  auto* column = new QVBoxLayout(w.BrowserPage);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(0);

  w.PA_Location = Named(new QFrame(w.BrowserPage), "PA_Location");
  w.PA_Location->setFrameShape(QFrame::StyledPanel);
  w.PA_Location->setFrameShadow(QFrame::Raised);
  w.PA_Location->setFixedHeight(31);
  w.LB_Location = Named(new QLabel(QStringLiteral("&Location"), w.PA_Location), "LB_Location");
  w.LB_Location->setGeometry(8, 4, 54, 22);
  w.ED_Location = Named(new QLineEdit(w.PA_Location), "ED_Location");
  w.ED_Location->setGeometry(64, 4, 482, 22);
  // The buddy makes the mnemonic in "&Location" move the focus to the edit field; a label cannot
  // take it by itself.
  w.LB_Location->setBuddy(w.ED_Location);
  column->addWidget(w.PA_Location);

  w.PA_DIRBTN = Named(new QFrame(w.BrowserPage), "PA_DIRBTN");
  w.PA_DIRBTN->setFrameShape(QFrame::StyledPanel);
  w.PA_DIRBTN->setFrameShadow(QFrame::Raised);
  w.PA_DIRBTN->setFixedHeight(32);
  w.BT_CfgDirBtn = Named(new QToolButton(w.PA_DIRBTN), "BT_CfgDirBtn");
  w.BT_CfgDirBtn->setToolTip(QStringLiteral("Config Directory Bar"));
  w.BT_CfgDirBtn->setAccessibleName(QObject::tr("Configure the directory bar"));
  w.BT_CfgDirBtn->setIcon(
      ToolIcon(window, exe_dir, "configure", "config", QStyle::SP_FileDialogListView));
  w.BT_CfgDirBtn->setAutoRaise(true);
  w.BT_CfgDirBtn->setFocusPolicy(Qt::NoFocus);
  w.BT_CfgDirBtn->setGeometry(5, 3, 25, 25);
  w.EDIT_Clipboard = Named(new QLineEdit(w.PA_DIRBTN), "EDIT_Clipboard");
  w.EDIT_Clipboard->hide();
  column->addWidget(w.PA_DIRBTN);

  w.HTMLViewer1 = Named(new TFrameViewer(w.BrowserPage), "HTMLViewer1");
  // The viewer alone has a stretch factor and its neighbours have fixed heights, so it gets the
  // remaining height: with both bars and the status line shown, the page height less 31 + 32 + 22
  // = 85 pixels. A hidden bar gives its height to the viewer.
  column->addWidget(w.HTMLViewer1, 1);

  w.PA_URL = Named(new TStatusLine(w.BrowserPage), "PA_URL");
  w.PA_URL->setFrameShape(QFrame::StyledPanel);
  w.PA_URL->setFrameShadow(QFrame::Sunken);
  w.PA_URL->setFixedHeight(22);
  w.PA_URL->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
  w.PA_URL->setIndent(4);
  // Plain text is forced because QLabel would otherwise guess the format and render a status text
  // that looks like markup.
  w.PA_URL->setTextFormat(Qt::PlainText);
  // The horizontal size hint is ignored, so a long status text cannot widen the window or keep it
  // from being made narrower.
  w.PA_URL->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
  w.BT_Index = Named(new QPushButton(QStringLiteral("Search Results"), w.PA_URL), "BT_Index");
  w.BT_Index->setToolTip(QStringLiteral("Redisplay last search results"));
  w.BT_FindText = Named(new QPushButton(QStringLiteral("Find Text"), w.PA_URL), "BT_FindText");
  w.BT_FindText->setToolTip(QStringLiteral("Find text within current document"));
  w.BT_FindNext = Named(new QPushButton(QStringLiteral("Find Next"), w.PA_URL), "BT_FindNext");
  w.BT_FindNext->setToolTip(QStringLiteral("Find text within current document"));
  // Designed places for the designed width; every resize places them again.
  w.BT_Index->setGeometry(335, 1, 120, 20);
  // The buttons are children of the label outside any layout. They stand edge to edge here, as 457
  // + 81 = 538, the left edge of Find Next.
  w.BT_FindText->setGeometry(457, 1, 81, 20);
  w.BT_FindNext->setGeometry(538, 1, 81, 20);
  // The buttons can be reached with Tab, but a click leaves the keyboard focus where it was.
  for (QPushButton* b : {w.BT_Index, w.BT_FindText, w.BT_FindNext}) b->setFocusPolicy(Qt::TabFocus);
  column->addWidget(w.PA_URL);
}

// The order of the calls is the order on screen. Items are made here without handlers: their
// triggered signals are left for the caller to connect.
void BuildMenus(QMainWindow& window, TMainWindowWidgets& w) {
  window.menuBar()->setObjectName(QStringLiteral("MainMenu"));

  w.MNU_File = AddMenu(window, "MNU_File", QStringLiteral("&File"));
  w.MNU_Open = AddItem(window, w.MNU_File, "MNU_Open", QStringLiteral("&Open File"),
                       QKeySequence(Qt::Key_F2));
  w.MNU_SAVE = AddItem(window, w.MNU_File, "MNU_SAVE", QStringLiteral("&Save As"));
  w.Refresh1 = AddItem(window, w.MNU_File, "Refresh1", QStringLiteral("&Refresh File"),
                       QKeySequence(Qt::CTRL | Qt::Key_R));
  w.GoHome1 = AddItem(window, w.MNU_File, "GoHome1", QStringLiteral("&Go Home"),
                      QKeySequence(Qt::CTRL | Qt::Key_H));
  w.MNU_ExportASCII =
      AddItem(window, w.MNU_File, "MNU_ExportASCII", QStringLiteral("&Export as plain text"));
  w.MNU_CloseFile = AddItem(window, w.MNU_File, "MNU_CloseFile", QStringLiteral("&Close File"));
  w.MNU_OpenSystem =
      AddItem(window, w.MNU_File, "MNU_OpenSystem", QObject::tr("Open in S&ystem Browser"));
  w.MNU_OpenFolder =
      AddItem(window, w.MNU_File, "MNU_OpenFolder", QObject::tr("Open Containing &Folder"));
  w.N3 = AddSeparator(w.MNU_File, "N3");
  w.MNU_Print = AddItem(window, w.MNU_File, "MNU_Print", QStringLiteral("&Print"),
                        QKeySequence(Qt::CTRL | Qt::Key_P));
  w.MNU_PrintSetup =
      AddItem(window, w.MNU_File, "MNU_PrintSetup", QStringLiteral("Printer &Setup"));
  w.BAR_Print = AddSeparator(w.MNU_File, "BAR_Print");
  w.MNU_Exit = AddItem(window, w.MNU_File, "MNU_Exit", QStringLiteral("E&xit"));
  // Optional commands: only the access file offers them.
  for (QAction* a : {w.MNU_Open, w.MNU_SAVE, w.MNU_ExportASCII, w.MNU_CloseFile, w.MNU_OpenSystem,
                     w.MNU_OpenFolder, w.MNU_Print, w.MNU_PrintSetup, w.BAR_Print}) {
    // Hiding an item does not stop its key, since the twin on the window still acts for a hidden
    // item. The withdrawn mark is what silences it: without it F2 and Ctrl+P would still trigger
    // the invisible Open and Print. To offer such a command again, both settings have to be
    // undone.
    a->setVisible(false);
    SetWithdrawn(a, true);
  }

  w.MNU_Find = AddMenu(window, "MNU_Find", QStringLiteral("&Search"));
  w.MNU_SrhToggle =
      AddItem(window, w.MNU_Find, "MNU_SrhToggle", QStringLiteral("Toggle Browse/Search Screen"));
  w.MNU_SrhToggle->setVisible(false);
  w.MNU_FindF2 =
      AddItem(window, w.MNU_Find, "MNU_FindF2", QStringLiteral("&Find Keyword within document"),
              QKeySequence(Qt::CTRL | Qt::Key_F));
  w.FindAgain1 = AddItem(window, w.MNU_Find, "FindAgain1", QStringLiteral("&Find Again"),
                         QKeySequence(Qt::Key_F3));
  w.FindPrevious1 = AddItem(window, w.MNU_Find, "FindPrevious1", QObject::tr("Find &Previous"),
                            QKeySequence(Qt::SHIFT | Qt::Key_F3));
  w.MNU_HighlightHits =
      AddItem(window, w.MNU_Find, "MNU_HighlightHits", QObject::tr("&Highlight Search Hits"),
              QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_H));  // Ctrl+H is Go Home
  w.Copy1 = AddItem(window, w.MNU_Find, "Copy1", QStringLiteral("&Copy to clipboard"),
                    QKeySequence(Qt::CTRL | Qt::Key_C));
  w.SelectAll1 = AddItem(window, w.MNU_Find, "SelectAll1", QStringLiteral("Select All"),
                         QKeySequence(Qt::CTRL | Qt::Key_A));
  w.MNU_Back = AddItem(window, w.MNU_Find, "MNU_Back", QStringLiteral("Back"),
                       QKeySequence(Qt::ALT | Qt::Key_Left));
  w.MNU_Forward = AddItem(window, w.MNU_Find, "MNU_Forward", QStringLiteral("Forward"),
                          QKeySequence(Qt::ALT | Qt::Key_Right));
  // These two are hidden but not withdrawn, so Alt+Left and Alt+Right go on working through their
  // twins while the items are enabled. Marking them withdrawn would also kill the keys shown in
  // the popup menu, which rely on them.
  w.MNU_Back->setVisible(false);
  w.MNU_Forward->setVisible(false);

  w.MNU_BookMark = AddMenu(window, "MNU_BookMark", QStringLiteral("&Bookmark"));
  w.AddBookmark1 = AddItem(window, w.MNU_BookMark, "AddBookmark1", QStringLiteral("&Add Bookmark"));
  w.BookmarkManager1 =
      AddItem(window, w.MNU_BookMark, "BookmarkManager1", QStringLiteral("&Bookmark Manager"));
  w.MNU_BMBAR = AddSeparator(w.MNU_BookMark, "MNU_BMBAR");
  w.MNU_BMBAR->setVisible(false);
  // Hiding the menu's own action takes the whole menu off the bar and leaves the visibility of its
  // items as it was.
  w.MNU_BookMark->menuAction()->setVisible(false);

  w.MNU_Option = AddMenu(window, "MNU_Option", QStringLiteral("&Options"));
  w.MNU_Home = AddItem(window, w.MNU_Option, "MNU_Home", QStringLiteral("&Home Page"));
  w.MNU_PATHLIST = AddItem(window, w.MNU_Option, "MNU_PATHLIST", QStringLiteral("&Path List"));
  w.Fonts = AddItem(window, w.MNU_Option, "Fonts", QStringLiteral("&Viewer Preference"));
  w.MNU_Helper =
      AddItem(window, w.MNU_Option, "MNU_Helper", QStringLiteral("&Helper Applications"));
  w.MNU_SrhDef =
      AddItem(window, w.MNU_Option, "MNU_SrhDef", QStringLiteral("&Search Engine Preferences"));
  w.MNU_BuildIndex =
      AddItem(window, w.MNU_Option, "MNU_BuildIndex", QObject::tr("B&uild Index..."));
  w.N4 = AddSeparator(w.MNU_Option, "N4");
  w.MNU_MenuBar = AddItem(window, w.MNU_Option, "MNU_MenuBar", QStringLiteral("Show &Menu Options"),
                          QKeySequence(Qt::CTRL | Qt::Key_M), true);
  w.MNU_ViewToolBar =
      AddItem(window, w.MNU_Option, "MNU_ViewToolBar", QStringLiteral("Show &Tool Bar"),
              QKeySequence(Qt::CTRL | Qt::Key_T), true);
  w.MNU_ShowLocation =
      AddItem(window, w.MNU_Option, "MNU_ShowLocation", QStringLiteral("Show &Location"),
              QKeySequence(Qt::CTRL | Qt::Key_L), true);
  w.MNU_DirBtn =
      AddItem(window, w.MNU_Option, "MNU_DirBtn", QStringLiteral("Show &Directory Buttons"),
              QKeySequence(Qt::CTRL | Qt::Key_D), true);
  w.MNU_ShowURL = AddItem(window, w.MNU_Option, "MNU_ShowURL", QStringLiteral("Show Status &Bar"),
                          QKeySequence(), true);
  w.N1 = AddSeparator(w.MNU_Option, "N1");
  w.MNU_DisplayImg = AddItem(window, w.MNU_Option, "MNU_DisplayImg",
                             QStringLiteral("Display Images"), QKeySequence(), true);
  w.MNU_ImgCache = AddItem(window, w.MNU_Option, "MNU_ImgCache",
                           QStringLiteral("Enable Image Cache"), QKeySequence(), true);
  w.MNU_AutoRefresh = AddItem(window, w.MNU_Option, "MNU_AutoRefresh",
                              QStringLiteral("&Auto Refresh Window"), QKeySequence(), true);
  w.N6 = AddSeparator(w.MNU_Option, "N6");
  w.MNU_ZoomIn = AddItem(window, w.MNU_Option, "MNU_ZoomIn", QObject::tr("Zoom &In"),
                         QKeySequence(Qt::CTRL | Qt::Key_Plus));
  // On keyboards where plus is the shifted equals key, Ctrl and that key without Shift arrive as
  // Ctrl+=, so zooming in listens for both.
  AttachSecondShortcut(window, w.MNU_ZoomIn, QKeySequence(Qt::CTRL | Qt::Key_Equal));
  w.MNU_ZoomOut = AddItem(window, w.MNU_Option, "MNU_ZoomOut", QObject::tr("Zoom &Out"),
                          QKeySequence(Qt::CTRL | Qt::Key_Minus));
  w.MNU_ZoomNormal = AddItem(window, w.MNU_Option, "MNU_ZoomNormal", QObject::tr("&Normal Size"),
                             QKeySequence(Qt::CTRL | Qt::Key_0));
  w.N5 = AddSeparator(w.MNU_Option, "N5");
  w.MNU_AutoSave = AddItem(window, w.MNU_Option, "MNU_AutoSave",
                           QStringLiteral("Auto save options at exit"), QKeySequence(), true);
  w.MNU_SaveOpt = AddItem(window, w.MNU_Option, "MNU_SaveOpt", QStringLiteral("&Save Options"),
                          QKeySequence(Qt::CTRL | Qt::Key_O));
  // These options start switched on. MNU_AutoRefresh is checkable too but is left out, so it
  // starts switched off.
  for (QAction* a : {w.MNU_MenuBar, w.MNU_ViewToolBar, w.MNU_ShowLocation, w.MNU_DirBtn,
                     w.MNU_ShowURL, w.MNU_DisplayImg, w.MNU_ImgCache, w.MNU_AutoSave})
    a->setChecked(true);
  for (QAction* a : {w.MNU_PATHLIST, w.MNU_Helper, w.MNU_SrhDef, w.MNU_BuildIndex}) {
    // As in the File menu, hidden and withdrawn go together. The mark is kept apart from
    // visibility, so other code can tell a command that is not offered from one that is merely
    // hidden.
    a->setVisible(false);
    SetWithdrawn(a, true);
  }
  // The menu is off the bar to begin with, yet keys such as Ctrl+M and Ctrl+T still act, because
  // their twins belong to the window and not to the menu.
  w.MNU_Option->menuAction()->setVisible(false);

  w.HistoryMenuItem = AddMenu(window, "HistoryMenuItem", QStringLiteral("&History"));
  w.About1 = AddMenu(window, "About1", QStringLiteral("&About"));
  w.AboutRoamKit1 = AddItem(window, w.About1, "AboutRoamKit1", QStringLiteral("&About..."));
}

// The popup's actions are separate from those of the main menu, though some do the same thing, so
// their enabled and visible states have to be kept up separately.
void BuildPopupMenu(QMainWindow& window, TMainWindowWidgets& w) {
  w.PopupMenu1 = Named(new QMenu(&window), "PopupMenu1");
  auto popup_item = [&window, &w](const char* name, const QString& caption,
                                  const QKeySequence& key) {
    auto* item = Named(new QAction(caption, &window), name);
    if (!key.isEmpty()) {
      // Shown only; the same keys of the main menu's Back and Forward act on the window.
      item->setShortcut(key);
      // With a window-wide context this key would clash with the main menu's twin for the same
      // key, and Qt runs neither of two actions that claim one key.
      item->setShortcutContext(Qt::WidgetShortcut);
    }
    w.PopupMenu1->addAction(item);
    return item;
  };
  w.POP_Back =
      popup_item("POP_Back", QStringLiteral("&Back"), QKeySequence(Qt::ALT | Qt::Key_Left));
  w.POP_Forward =
      popup_item("POP_Forward", QStringLiteral("&Forward"), QKeySequence(Qt::ALT | Qt::Key_Right));
  w.Copy2 = popup_item("Copy2", QStringLiteral("&Copy selected text to clipboard"), QKeySequence());
  w.POP_CopyLink = popup_item("POP_CopyLink", QStringLiteral("Copy &Link Location to clipboard"),
                              QKeySequence());
  w.POP_CopyLink->setVisible(false);
  w.PopupMenu1->addSeparator();
  w.POP_OpenSystem =
      popup_item("POP_OpenSystem", QObject::tr("Open in S&ystem Browser"), QKeySequence());
  w.POP_OpenFolder =
      popup_item("POP_OpenFolder", QObject::tr("Open Containing &Folder"), QKeySequence());
  // These start hidden without the withdrawn mark. They have no keys, so hiding is enough to keep
  // them out of reach.
  for (QAction* a : {w.POP_OpenSystem, w.POP_OpenFolder}) a->setVisible(false);
}

}  // namespace

namespace {

// An action of the window that carries `shortcut` for `item`.
// While the keyboard is on the menu bar (a menu opened with its letter and closed with Esc), the
// item's key, meant only to be shown, matches there as well as its twin's on the window, and a key
// that two commands claim does nothing. This hands the key, whichever of the two gets it, to the
// twin.
class TKeyOfTwin : public QObject {
 public:
  // The twin is the parent, so the filter is deleted with it, and Qt drops a deleted filter from
  // the objects it was watching.
  explicit TKeyOfTwin(QAction* key) : QObject(key), key_(key) {}
  // Installed on both the item and its twin. Events other than shortcuts pass through untouched.
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() != QEvent::Shortcut) return QObject::eventFilter(watched, event);
    // The comparison uses the twin's present shortcut, which follows the item's, so a changed key
    // is still recognised. A different key is left to the action's normal handling.
    if (static_cast<QShortcutEvent*>(event)->key() != key_->shortcut()) return false;
    // Triggering the twin, rather than the item, sends the key through the withdrawn and enabled
    // checks in AddShortcutTwin. Returning true then keeps the action from handling the event
    // itself, which would do nothing for an ambiguous key or run the command a second time.
    key_->activate(QAction::Trigger);
    return true;
  }

 private:
  QAction* key_;
};

// Makes an action without text that sits in no menu and exists to receive the key anywhere in the
// window. It is owned by the window; the connection has the item as its context, so once the item
// is deleted the key does nothing.
QAction* AddShortcutTwin(QMainWindow& window, QAction* item, const QKeySequence& shortcut,
                         const QString& name) {
  auto* key = new QAction(&window);
  key->setObjectName(name);
  key->setShortcut(shortcut);
  key->setShortcutContext(Qt::WindowShortcut);
  window.addAction(key);
  QObject::connect(key, &QAction::triggered, item, [item] {
    // Visibility is deliberately not a condition here. The plain isEnabled() would not do, because
    // a hidden action can report itself disabled even though nobody disabled it; EnabledAsSet
    // looks past that.
    if (!Withdrawn(item) && EnabledAsSet(item)) item->trigger();
  });
  return key;
}

}  // namespace

void AttachShortcut(QMainWindow& window, QAction* item, const QKeySequence& shortcut) {
  // The item shows its key; a twin on the window carries it, so that it also acts while the
  // item or its menu (or the whole menu bar) is hidden, as long as the item is enabled.
  item->setShortcut(shortcut);
  // The item is tied to the widgets it was added to, which keeps it from competing with its twin
  // across the window. If both were window-wide the key would be ambiguous and neither would run.
  item->setShortcutContext(Qt::WidgetShortcut);
  // The item must already have its object name: MNU_Open gets a twin called MNU_Open_Key.
  QAction* key = AddShortcutTwin(window, item, shortcut, item->objectName() + "_Key");
  auto* handing = new TKeyOfTwin(key);
  // One filter watches both actions, because with an ambiguous key Qt may deliver the event to
  // either.
  item->installEventFilter(handing);
  key->installEventFilter(handing);
  // The changed signal also fires for text, check or visibility changes; setting the same shortcut
  // again is harmless. Through this link a new shortcut set on the item reaches the key that
  // really acts, and clearing it clears the twin.
  QObject::connect(item, &QAction::changed, key,
                   [item, key] { key->setShortcut(item->shortcut()); });
}

// The extra key is not shown on the item and does not follow later changes of its shortcut. No
// filter is needed, since the item itself does not claim this key. The suffix is fixed, so a
// second call for one item would make two twins of the same name.
void AttachSecondShortcut(QMainWindow& window, QAction* item, const QKeySequence& shortcut) {
  AddShortcutTwin(window, item, shortcut, item->objectName() + "_Key2");
}

// Tells whether the item would be enabled if it were visible. A hidden item that was switched off
// with setEnabled(false) still gives false; one that was merely hidden gives true.
bool EnabledAsSet(QAction* item) {
  if (item->isVisible()) return item->isEnabled();
  // The item is shown for a moment to read its state and hidden again. The blocker has to span
  // both steps, or listeners to the changed signal, among them the link made in AttachShortcut,
  // would be told of a change that does not last.
  const QSignalBlocker quiet(item);
  item->setVisible(true);
  const bool enabled = item->isEnabled();
  item->setVisible(false);
  return enabled;
}

// Sets the mark alone and does not touch visibility; a caller that wants the item gone from the
// menu hides it as well. The property name must match the one read in Withdrawn.
void SetWithdrawn(QAction* item, bool withdrawn) {
  item->setProperty("tevra_withdrawn", withdrawn);
}

// An item that was never marked has no such property, and the invalid value converts to false, so
// it counts as offered.
bool Withdrawn(const QAction* item) {
  return item->property("tevra_withdrawn").toBool();
}

// Tries the desktop's icon theme, then an image in the icons folder beside the program, then the
// style's built-in picture.
QIcon ToolIcon(const QWidget& widget, const std::string& exe_dir, const char* theme_name,
               const char* file_base, int standard_pixmap) {
  QIcon icon = QIcon::fromTheme(QString::fromLatin1(theme_name));
  if (!icon.isNull()) return icon;
  // The folder name is appended directly, so exe_dir must end in a slash: "/opt/app/" and "back"
  // give "/opt/app/icons/back", to which the endings are added.
  const QString base = Qs(exe_dir) + QStringLiteral("icons/") + QString::fromLatin1(file_base);
  // The first ending that exists wins, so a .png hides an .svg of the same name. The upper-case
  // .PNG is listed separately because file names can be case-sensitive.
  for (const char* ext : {".png", ".svg", ".PNG", ".gif", ".ico"}) {
    const QString file = base + QString::fromLatin1(ext);
    if (QFileInfo::exists(file)) return QIcon(file);
  }
  return widget.style()->standardIcon(static_cast<QStyle::StandardPixmap>(standard_pixmap));
}

// The struct is filled step by step, and NB_MAIN has to be made before the two pages that take it
// as parent. The history items and directory buttons are not made here.
void BuildMainWindowWidgets(QMainWindow& window, const std::string& exe_dir,
                            TMainWindowWidgets& w) {
  auto* central = new QWidget(&window);
  auto* column = new QVBoxLayout(central);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(0);
  BuildToolBar(window, exe_dir, w);
  column->addWidget(w.PA_ToolBar);
  w.NB_MAIN = Named(new TNotebook(central), "NB_MAIN");
  BuildBrowserPage(window, exe_dir, w);
  w.SearchPage = new TSearchPage(w.NB_MAIN);
  // The order of these two calls fixes the tab indexes: the browser page is 0 and the search page
  // 1.
  w.NB_MAIN->addTab(w.BrowserPage, QStringLiteral("Browser"));
  w.NB_MAIN->addTab(w.SearchPage, QStringLiteral("TEVS"));
  column->addWidget(w.NB_MAIN, 1);
  window.setCentralWidget(central);

  BuildMenus(window, w);
  BuildPopupMenu(window, w);

  w.Timer1 = Named(new QTimer(&window), "Timer1");
  // Five seconds between ticks; the timer is not started here.
  w.Timer1->setInterval(5000);
}

// Reserves the right part of the label for its buttons by way of the contents margin. With a width
// of 640 and the leftmost button at 335, the margin is 640 - 335 + 2 = 307, so the text gets 333
// pixels and ends 2 before the button. Without a shown button the margin is 2. It has to run again
// whenever a button is moved, shown or hidden, since the label itself calls it on a resize alone.
void FitStatusTextToButtons(QLabel& status) {
  int left = status.width();
  for (const QWidget* button : status.findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
    // isHidden() is true for a button that was explicitly hidden. isVisible() would not do: it is
    // false for children of a window not yet shown, and the text would then be given the whole
    // line.
    if (!button->isHidden()) left = std::min(left, button->x());
  }
  status.setContentsMargins(0, 0, std::max(0, status.width() - left + 2), 0);
}

// Copies pointers and hands over no ownership. Call it after the widgets and the history items are
// built, since a pointer set in w later does not reach the result.
TBrowserWidgets BrowserWidgetsOf(const TMainWindowWidgets& w) {
  TBrowserWidgets b;
  b.HTMLViewer1 = w.HTMLViewer1;
  b.ED_Location = w.ED_Location;
  b.EDIT_Clipboard = w.EDIT_Clipboard;
  b.NB_MAIN = w.NB_MAIN;
  b.BT_Prev = w.BT_Prev;
  b.BT_Next = w.BT_Next;
  b.BT_ReLoad = w.BT_ReLoad;
  b.BT_Search = w.BT_Search;
  b.MNU_Back = w.MNU_Back;
  b.MNU_Forward = w.MNU_Forward;
  b.POP_Back = w.POP_Back;
  b.POP_Forward = w.POP_Forward;
  b.POP_CopyLink = w.POP_CopyLink;
  b.POP_OpenSystem = w.POP_OpenSystem;
  b.POP_OpenFolder = w.POP_OpenFolder;
  b.Copy2 = w.Copy2;
  b.PopupMenu1 = w.PopupMenu1;
  // The browser gets the menu's action instead of the menu, which is what has to be changed to
  // show, hide or disable the entry on the bar. The menu must exist by now.
  b.HistoryMenuItem = w.HistoryMenuItem->menuAction();
  b.MNU_MenuBar = w.MNU_MenuBar;
  b.MNU_ImgCache = w.MNU_ImgCache;
  b.MNU_DisplayImg = w.MNU_DisplayImg;
  b.HistoryItems = w.HistoryItems;
  return b;
}

// Needs the History menu from BuildMenus, which becomes the owner of the items.
void BuildHistoryItems(TMainWindowWidgets& w) {
  for (int i = 0; i < 10; ++i) {
    auto* item = new QAction(w.HistoryMenuItem);
    item->setObjectName(QStringLiteral("HistoryItem%1").arg(i));
    // The index 0 to 9 travels with the action, so one handler can serve the ten items and find
    // out which was chosen. It matches both the object name and the place in HistoryItems.
    item->setData(i);
    item->setVisible(false);
    w.HistoryMenuItem->addAction(item);
    w.HistoryItems[static_cast<size_t>(i)] = item;
  }
}

// Needs PA_DIRBTN from BuildBrowserPage, which becomes the buttons' owner.
void BuildDirButtons(TMainWindowWidgets& w) {
  for (int i = 0; i < 10; ++i) {
    auto* b = new QToolButton(w.PA_DIRBTN);
    b->setObjectName(QStringLiteral("DirButton%1").arg(i));
    // Buttons are 95 pixels wide and set side by side from 5: button 0 starts at 5, button 1 at
    // 100 and button 9 at 860.
    b->setGeometry(5 + 95 * i, 3, 95, 25);
    // The tag holds the button's index, so that a shared handler can tell from the sender which
    // entry is meant.
    b->setProperty("tag", i);
    b->setAutoRaise(true);
    b->setFocusPolicy(Qt::NoFocus);
    b->setVisible(false);  // a button shows once it has a caption
    w.DirButtons[static_cast<size_t>(i)] = b;
  }
}

}  // namespace tevra
