/*
 * Builds the main window, connects its menu items and buttons to the controllers that carry out
 * the commands, and serves those controllers as their common host. Construction runs in a fixed
 * order: widgets, the window's own connections, the controllers, then FormCreate, which reads the
 * settings file and builds the history items and directory buttons. Controllers reach each other
 * through the host methods or through small callbacks that look up the window's members when
 * called. Commands given as words go through RunCommand to the same handlers that the buttons and
 * menu items use. Closing passes through closeEvent, which may refuse; once it accepts, the Closed
 * signal cancels a running search.
 */
#include "app/tfm_platform.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QDialog>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QFrame>
#include <QGroupBox>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QIcon>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QScreen>
#include <QSignalBlocker>
#include <QSpinBox>
#include <QStyle>
#include <QTabBar>
#include <QTabWidget>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>
#include <algorithm>

#include "app/main_window_widgets.h"
#include "app/tfm_splash.h"
#include "app/window_events.h"
#include "browser/hit_finder.h"
#include "browser/ui/document_commands.h"
#include "browser/ui/history_controller.h"
#include "browser/ui/home_controller.h"
#include "browser/ui/link_controller.h"
#include "browser/ui/location_controller.h"
#include "browser/ui/viewer_prefs_dialog.h"
#include "core/color_text.h"
#include "core/command_words.h"
#include "core/ini_document.h"
#include "core/routines.h"
#include "core/version.h"
#include "lists/ui/bookmark_manager.h"
#include "lists/ui/dir_bar.h"
#include "lists/ui/helpers_controller.h"
#include "platform/color_map.h"
#include "platform/process.h"
#include "platform/prompts.h"
#include "platform/qt_text.h"
#include "platform/sound.h"
#include "search/file_scan.h"
#include "search/results_page.h"
#include "search/ui/path_list_dialog.h"
#include "search/ui/search_controller.h"
#include "search/ui/search_history_controller.h"
#include "search/ui/search_page.h"
#include "search/ui/search_prefs_dialog.h"
#include "viewer/ui/frame_viewer.h"
#include "viewer/ui/html_viewer.h"
#include "viewer/ui/view_look.h"

namespace tevra {

// Each stage relies on the one before: connections need the widgets, the controllers take
// browser_widgets_, and FormCreate calls into the controllers. Changing the order would
// dereference null pointers.
TFM_PlatForm::TFM_PlatForm(const TAppDirs& dirs, TPrompts& prompts, const QStringList& arguments,
                           QWidget* parent)
    : QMainWindow(parent),
      dirs_(dirs),
      prompts_(prompts),
      arguments_(arguments),
      app_title_(QString::fromUtf8(kApplicationTitle)) {
  setObjectName(QStringLiteral("TFM_PlatForm"));
  const TWindowSettings designed;
  move(static_cast<int>(designed.Left), static_cast<int>(designed.Top));
  resize(static_cast<int>(designed.Width), static_cast<int>(designed.Height));

  // The window is passed twice, once as the parent of the new widgets and once as the
  // TMainWindowWidgets base that receives their pointers. The base is private, so the second
  // conversion works only inside the class.
  BuildMainWindowWidgets(*this, dirs_.ExeDir, *this);

  ConnectHandler(*this, MNU_Exit, &QAction::triggered, this, [this] { BT_EXITClick(); });
  ConnectHandler(*this, MNU_SrhToggle, &QAction::triggered, this, [this] { BT_SearchClick(); });
  // These items share one handler, which gets no argument saying which of them was triggered.
  for (QAction* a :
       {MNU_ViewToolBar, MNU_ShowLocation, MNU_DirBtn, MNU_ShowURL, MNU_AutoRefresh, MNU_AutoSave})
    ConnectHandler(*this, a, &QAction::triggered, this, [this] { MNU_ShowDirClick(); });
  ConnectHandler(*this, MNU_MenuBar, &QAction::triggered, this, [this] { MNU_MenuBarClick(); });
  ConnectHandler(*this, MNU_SaveOpt, &QAction::triggered, this, [this] { MNU_SaveOptClick(); });
  ConnectHandler(*this, AboutRoamKit1, &QAction::triggered, this, [this] { AboutRoamKit1Click(); });
  // Also runs when ShowPage switches the page from code, so page-dependent state has one place to
  // follow the notebook.
  ConnectHandler(*this, NB_MAIN, &QTabWidget::currentChanged, this,
                 [this] { NB_MAINPageChanged(NB_MAIN->currentIndex()); });
  ConnectHandler(*this, BT_Search, &QToolButton::clicked, this, [this] { BT_SearchClick(); });
  ConnectHandler(*this, BT_EXIT, &QToolButton::clicked, this, [this] { BT_EXITClick(); });
  ConnectHandler(*this, BT_Index, &QPushButton::clicked, this,
                 [this] { RunCommand(TCommandWord::SearchResults); });

  // Must be filled before CreateControllers, which passes it to several controllers. The history
  // items are added later, in FormCreate.
  browser_widgets_ = BrowserWidgetsOf(*this);

  CreateControllers();
  FormCreate();
  ED_Location->setFocus();
}

// The unique_ptr members are destroyed before the base classes delete the child controllers and
// widgets. A child controller's destructor must therefore not use the launcher, the sound player
// or FileScan1.
TFM_PlatForm::~TFM_PlatForm() {
  events_.reset();  // no input reaches the window while it goes
}

// Controllers of the subsystems are created here, before the window reads its settings, and
// set the hooks they provide.
void TFM_PlatForm::CreateControllers() {
  // Every navigation the program starts itself ends in the location commands' OpenLocation.
  locations_ = new TLocationController(*this, browser_widgets_, dirs_);
  // The constructor takes no parent, so ownership is given to the window here; the window then
  // deletes the controller with its other children.
  locations_->setParent(this);
  HTMLViewer1->OnError = [this](const QString& text) { ReportError(text); };
  ConnectHandler(*this, MNU_Open, &QAction::triggered, this,
                 [this] { locations_->MNU_OpenClick(); });
  ConnectHandler(*this, BT_Open, &QToolButton::clicked, this,
                 [this] { locations_->MNU_OpenClick(); });
  ConnectHandler(*this, Refresh1, &QAction::triggered, this,
                 [this] { locations_->BT_ReLoadClick(); });
  ConnectHandler(*this, BT_ReLoad, &QToolButton::clicked, this,
                 [this] { locations_->BT_ReLoadClick(); });
  ConnectHandler(*this, MNU_CloseFile, &QAction::triggered, this,
                 [this] { locations_->MNU_CloseFileClick(); });
  // links_ is still null at this point. The lambda captures the window and reads links_ only when
  // the item is triggered, by which time it has been set.
  ConnectHandler(*this, MNU_OpenSystem, &QAction::triggered, this,
                 [this] { links_->POP_OpenSystemClick(); });
  ConnectHandler(*this, MNU_OpenFolder, &QAction::triggered, this,
                 [this] { links_->POP_OpenFolderClick(); });

  // Created before the link, document, directory bar and helper controllers, which are all given
  // this one launcher.
  launcher_ = std::make_unique<TSystemLauncher>();
  sound_player_ = std::make_unique<TQtSoundPlayer>();
  links_ = new TLinkController(*this, browser_widgets_, *launcher_, *sound_player_, this);
  links_->Bind();
  // Back and Next into another folder refresh through the location commands' Refresh.
  history_ = new THistoryController(
      *this, browser_widgets_, [this] { locations_->BT_ReLoadClick(); }, this);
  history_->Bind();
  // Has to exist before the search controller, which is given the object itself and not the
  // pointer that owns it.
  FileScan1 = std::make_unique<TFileScan>();
  // SearchSettings, ResultFile and ResultLines still hold their defaults here, because the
  // settings file is read later, in FormCreate. Nothing in this function may act on their present
  // values.
  SearchController =
      std::make_unique<TSearchController>(*this, *SearchPage, *FileScan1, SearchSettings,
                                          ResultFile, ResultLines, StopFlag, ED_Location);
  // A window closed during a search ends it at once, results page included.
  connect(this, &TFM_PlatForm::Closed, this, [this] { SearchController->Cancel(); });
  // SearchStarted and SearchEnded must come in pairs: the first call holds the window in its
  // scanning state and the second releases it.
  connect(SearchController.get(), &TSearchController::SearchStarted, this,
          [this] { SetScanning(true); });
  connect(SearchController.get(), &TSearchController::SearchEnded, this,
          [this] { SetScanning(false); });
  SearchHistory = new TSearchHistoryController(*this, *SearchPage, SearchSettings);
  // A second receiver of SearchStarted. Qt calls receivers in the order they were connected, so
  // SetScanning(true) runs before the search is remembered.
  connect(SearchController.get(), &TSearchController::SearchStarted, SearchHistory,
          [this] { SearchHistory->RememberSearch(); });

  SearchPrefs = std::make_unique<TSearchPrefsController>(*this, *SearchPage, SearchSettings,
                                                         ResultFile, run_modal_);
  ConnectHandler(*this, MNU_SrhDef, &QAction::triggered, this,
                 [this] { SearchPrefs->MNU_SrhDefClick(); });
  ConnectHandler(*this, MNU_ZoomIn, &QAction::triggered, this,
                 [this] { HTMLViewer1->SetZoom(StepZoom(HTMLViewer1->Zoom(), 1)); });
  ConnectHandler(*this, MNU_ZoomOut, &QAction::triggered, this,
                 [this] { HTMLViewer1->SetZoom(StepZoom(HTMLViewer1->Zoom(), -1)); });
  ConnectHandler(*this, MNU_ZoomNormal, &QAction::triggered, this,
                 [this] { HTMLViewer1->SetZoom(100); });
  // Only %1 is replaced and the last percent sign stays as text, so 120 gives "Zoom: 120%".
  HTMLViewer1->OnZoomChange = [this](int percent) { SetStatusText(tr("Zoom: %1%").arg(percent)); };
  ConnectHandler(*this, MNU_BuildIndex, &QAction::triggered, this,
                 [this] { SearchController->MNU_BuildIndexClick(); });
  TViewerColorTargets targets;
  targets.SearchSheet = SearchPage;
  targets.PA_TEVS = SearchPage->PA_TEVS;
  targets.CaseSenseCB = SearchPage->CaseSenseCB;
  targets.CHK_WholeWord = SearchPage->CHK_WholeWord;
  targets.PA_UserSet = SearchPage->PA_UserSet;
  targets.BOX_Advance = SearchPage->BOX_Advance;
  targets.PA_Result = SearchPage->PA_Result;
  targets.HTML_MSG = SearchPage->HTML_MSG;
  ViewerPrefs = new TViewerPrefsController(
      *this, browser_widgets_, targets, [this] { locations_->BT_ReLoadClick(); }, run_modal_, this);
  ConnectHandler(*this, Fonts, &QAction::triggered, this, [this] { ViewerPrefs->FontsClick(); });

  // Both callbacks return a copy of what the search holds at the moment of the call, so Find works
  // with the latest search and not with the empty state of start-up.
  documents_ = new TDocumentCommands(
      *this, browser_widgets_, *launcher_, [this] { return FileScan1->SearchStrings; },
      [this] { return SearchController->FindText; }, this);
  // The list is matched by position. Many entries have the same pointer type, so two swapped items
  // would still compile and would run each other's command.
  documents_->Bind({MNU_FindF2, FindAgain1, Copy1, SelectAll1, MNU_ExportASCII, MNU_SAVE, MNU_Print,
                    MNU_PrintSetup, BT_FindText, BT_FindNext, BT_Print, FindPrevious1,
                    MNU_HighlightHits});
  // Passes the address of the flag, so the preferences and the document commands work on one
  // value. It needs documents_ to exist, which is why it is set here and not when ViewerPrefs is
  // created.
  ViewerPrefs->SetHitHighlighting(&documents_->HitHighlighting);
  // The hit rules are gathered from the scan at each call: the same strings, case rule, string
  // type and delimiters that the search used, so that marking can follow the search. The second
  // callback names the results page.
  documents_->SetSearchHits(
      [this] {
        const TFileScan& scan = *FileScan1;
        return THitRules{scan.SearchStrings, scan.CaseSense, scan.SearchStringType,
                         scan.DelimitersBefore, scan.DelimitersAfter};
      },
      [this] { return Qs(ResultFile); });
  home_ = new THomeController(
      *this, *HTMLViewer1, {StartUp.LoadHome, StartUp.ShowTEVS, StartUp.GoBack, StartUp.HomePage},
      *Timer1, run_modal_, this);
  ConnectHandler(*this, Timer1, &QTimer::timeout, this, [this] { home_->Timer1Timer(); });
  ConnectHandler(*this, BT_Home, &QToolButton::clicked, this, [this] { home_->BT_HomeClick(); });
  ConnectHandler(*this, GoHome1, &QAction::triggered, this, [this] { home_->BT_HomeClick(); });
  ConnectHandler(*this, MNU_Home, &QAction::triggered, this, [this] { home_->MNU_HomeClick(); });

  // Takes the address of the DirButtons array because its buttons are built later, in FormCreate.
  // The array is part of the window, so the address stays valid.
  dir_bar_ = new TDirBarController(*this, {PA_DIRBTN, &DirButtons, BT_CfgDirBtn}, *launcher_,
                                   run_modal_, this);
  dir_bar_->Bind();
  TBookmarkWidgets bookmark_widgets;
  bookmark_widgets.MNU_BookMark = MNU_BookMark;
  bookmark_widgets.AddBookmark1 = AddBookmark1;
  bookmark_widgets.BookmarkManager1 = BookmarkManager1;
  bookmark_widgets.MNU_BMBAR = MNU_BMBAR;
  bookmark_widgets.ED_Location = ED_Location;
  // These are callbacks and not values because the document changes during the run, and
  // StartUp.BookmarkFile still has its default until the settings are read.
  bookmark_widgets.CurrentFile = [this] { return HTMLViewer1->CurrentFile(); };
  bookmark_widgets.DocumentTitle = [this] { return HTMLViewer1->DocumentTitle(); };
  bookmark_widgets.BookmarkFile = [this] { return StartUp.BookmarkFile; };
  bookmarks_ = new TBookmarkController(*this, bookmark_widgets, run_modal_, this);
  bookmarks_->Bind();
  helpers_ = new THelpersController(
      *this, *BT_Edit, *launcher_, [this] { return HTMLViewer1->CurrentFile(); }, this);
  helpers_->RunModal = run_modal_;
  helpers_->Bind(MNU_Helper);
  path_list_ = new TPathListController(*this, *SearchPage->DirTreeLimit, this);
  path_list_->Bind(MNU_PATHLIST);
}

// ---------------------------------------------------------------------------------------------
// Start-up

void TFM_PlatForm::FormCreate() {
  // Stays false until the last line of this function, so Ready() tells a window still being set up
  // from a finished one.
  ready_ = false;
  setWindowTitle(app_title_);

  MNU_SrhToggle->setVisible(true);
  AttachShortcut(*this, MNU_SrhToggle, QKeySequence(Qt::Key_F1));
  BT_Search->show();
  BT_Index->show();

  TWindowEventTargets targets;  // AppMessage
  targets.idle_timer = Timer1;
  targets.popup = PopupMenu1;
  targets.location = ED_Location;
  targets.view = HTMLViewer1;
  targets.activate = [this] { FormActivate(); };
  targets.first_shown = [this] { FormResize(); };
  // Idle and activation calls come out of the event loop, and Qt does not support exceptions
  // passing through it, so both run inside Guarded.
  targets.idle = [this] { Guarded([this] { AppIdle(); }); };
  targets.app_active = [this] { Guarded([this] { AppActivate(); }); };
  events_ = std::make_unique<TWindowEvents>(*this, std::move(targets));
  // Set before the settings are read, so it acts as a default and cannot overwrite anything read
  // afterwards.
  OpenDialogDir = Qs(dirs_.ExeDir);
  // Equals the number of history items built below; a higher limit would leave entries without a
  // menu item.
  HTMLViewer1->SetHistoryMaxCount(10);

  // The settings file is read once; whatever part of it cannot be read keeps its designed state.
  const TIniDocument settings = TIniDocument::Load(dirs_.SettingsFile());
  // The same parsed document is used again for the directory buttons, so both readers see one
  // state of the file.
  Guarded([this, &settings] { ReadINISettings(settings); });

  BuildHistoryItems(*this);
  // The index is captured by value, so each item keeps its own number from 0 to 9 after the loop
  // ends.
  for (int i = 0; i < 10; ++i)
    ConnectHandler(*this, HistoryItems[static_cast<size_t>(i)], &QAction::triggered, this,
                   [this, i] { history_->HistoryClick(i); });
  // browser_widgets_ was filled in the constructor, before these items were built, so their
  // pointers are copied in now.
  browser_widgets_.HistoryItems = HistoryItems;

  // The button configuration is read first, then the buttons are built and connected, and only
  // then arranged, since arranging needs both.
  Guarded([this, &settings] { dir_bar_->ReadDirButtons(settings); });
  BuildDirButtons(*this);
  for (int i = 0; i < 10; ++i)
    ConnectHandler(*this, DirButtons[static_cast<size_t>(i)], &QToolButton::clicked, this,
                   [this, i] { dir_bar_->DirButtonClick(i); });
  Guarded([this] { dir_bar_->ArrangeDirButtons(); });

  ResultLines.clear();
  SearchPage->IMG_TEVSICON->setPixmap(
      ToolIcon(*this, dirs_.ExeDir, "system-search", "search", QStyle::SP_FileDialogContentsView)
          .pixmap(32, 32));
  // Reuses the search page's picture as the window icon. If no picture was found the pixmap is
  // null and the window keeps the icon it has.
  if (const QPixmap pixmap = SearchPage->IMG_TEVSICON->pixmap(); !pixmap.isNull())
    setWindowIcon(QIcon(pixmap));
  // Comes after the settings, so the search page starts with the first search type whatever was
  // selected before.
  SearchPage->CB_SearchType->setCurrentIndex(0);
  ready_ = true;
}

// ---------------------------------------------------------------------------------------------
// Closing

bool TFM_PlatForm::FormCloseQuery() const {
  return !features_.NoExit;
}

// Returning false keeps the window open. If auto-save is ticked and the settings file cannot be
// written, the error is shown and the close is dropped, so options are not lost silently; the user
// can untick auto-save and close again. ResultLines is cleared only once the close is certain.
bool TFM_PlatForm::FormClose() {
  if (MNU_AutoSave->isChecked()) {
    try {
      MNU_SaveOptClick();
    } catch (const std::exception& e) {
      ReportError(QString::fromUtf8(e.what()));
      return false;
    }
  }
  ResultLines.clear();
  return true;
}

// The query runs first, so a close that NoExit forbids saves nothing. Closed is emitted only after
// both steps agree, because its receivers treat the window as gone for good.
void TFM_PlatForm::closeEvent(QCloseEvent* event) {
  if (!FormCloseQuery() || !FormClose()) {
    event->ignore();
    return;
  }
  event->accept();
  emit Closed();
}

// Uses close() and not a direct quit, so the exit command passes the same checks and auto-save as
// the window's close button.
void TFM_PlatForm::BT_EXITClick() {
  close();
}

// ---------------------------------------------------------------------------------------------
// Hand-off, locations, commands

void TFM_PlatForm::OpenLocation(const QString& location) {
  locations_->OpenLocation(location);
}

// The word is put in upper case before parsing, so "exit" and "EXIT" act alike. True means that
// the word was recognised, not that the command succeeded: Exit, for one, may still be refused.
bool TFM_PlatForm::RunCommandWord(const QString& word) {
  const std::optional<TCommandWord> command = ParseCommandWord(UpperCase(Std(word)));
  if (!command) return false;
  RunCommand(*command);
  return true;
}

void TFM_PlatForm::RunCommand(TCommandWord command) {
  Guarded([this, command] {
    switch (command) {
      case TCommandWord::Exit:
        BT_EXITClick();
        break;
      case TCommandWord::Back:
        // Back and Next share one handler, and the button passed in tells it the direction.
        history_->POP_BackClick(BT_Prev);
        break;
      case TCommandWord::Next:
        history_->POP_BackClick(BT_Next);
        break;
      case TCommandWord::Print:
        documents_->MNU_PrintClick();
        break;
      case TCommandWord::Home:
        home_->BT_HomeClick();
        break;
      case TCommandWord::Open:
        locations_->MNU_OpenClick();
        break;
      case TCommandWord::Refresh:
        locations_->BT_ReLoadClick();
        break;
      case TCommandWord::SearchPage:
        BT_SearchClick();
        break;
      case TCommandWord::SearchResults:
        SearchController->BT_IndexClick();
        break;
    }
  });
}

// ---------------------------------------------------------------------------------------------
// THost

QString TFM_PlatForm::ExeDir() const {
  return Qs(dirs_.ExeDir);
}

QString TFM_PlatForm::SettingsFile() const {
  return Qs(dirs_.SettingsFile());
}

int TFM_PlatForm::CurrentPage() const {
  return NB_MAIN->currentIndex();
}

// Asking for the page already shown changes nothing and emits no currentChanged, so
// NB_MAINPageChanged does not run.
void TFM_PlatForm::ShowPage(int index) {
  NB_MAIN->setCurrentIndex(index);
}

void TFM_PlatForm::SetCaption(const QString& caption) {
  setWindowTitle(caption);
}

void TFM_PlatForm::SetStatusText(const QString& text) {
  PA_URL->setText(text);
}

QString TFM_PlatForm::StatusText() const {
  return PA_URL->text();
}

// SetStatusText only schedules a repaint for the event loop. This paints at once, so long work
// that does not return to the loop can still show its progress.
void TFM_PlatForm::RepaintStatus() {
  PA_URL->repaint();
}

void TFM_PlatForm::SaveResultsPage(const QString& file) {
  // The namespace is needed because the method hides the free function of the same name.
  tevra::SaveResultsPage(ResultLines, Std(file), TDurability::Synced);
}

// Gives the fixed results location for the current results page and returns any other file name
// unchanged.
QString TFM_PlatForm::LocationText(const QString& file) const {
  // The results page in memory is the one its file holds until the next search.
  if (ResultLines.empty() || ResultFile.empty() || file.isEmpty()) return file;
  QString results = Qs(ResultFile);
  // The two parts are joined as they stand, so ExeDir must end in a separator: "/opt/app/" and
  // "found.htm" give "/opt/app/found.htm".
  if (QFileInfo(results).isRelative()) results = Qs(dirs_.ExeDir) + results;
  const QString shown = QFileInfo(file).canonicalFilePath();
  // Canonical paths resolve links and "..", so different spellings of one file compare equal. The
  // path of a file that does not exist is empty, and without the first test two missing files
  // would count as the same.
  return !shown.isEmpty() && shown == QFileInfo(results).canonicalFilePath()
             ? QString::fromUtf8(kResultsLocation)
             : file;
}

void TFM_PlatForm::ReportError(const QString& text) {
  prompts_.Message(this, TMsgType::Error, text, TMsgButtons::Ok);
}

// The runner is looked up at each call, so one set after construction also reaches the controllers
// that were given run_modal_ earlier.
int TFM_PlatForm::RunModal(QDialog& dialog) {
  return modal_runner_ ? modal_runner_(dialog) : dialog.exec();
}

void TFM_PlatForm::AboutRoamKit1Click() {
  TFM_Splash about(Qs(dirs_.ExeDir), this);
  RunModal(about);
}

// Does nothing unless TEVRA_TRACE names a file, and skips the line if that file cannot be opened.
// The file is opened and closed for each line, so earlier lines are kept if the program crashes.
void TFM_PlatForm::Trace(const QString& line) const {
  const QString file = qEnvironmentVariable("TEVRA_TRACE");
  if (file.isEmpty()) return;
  QFile out(file);
  if (out.open(QIODevice::Append | QIODevice::Text)) out.write((line + QLatin1Char('\n')).toUtf8());
}

}  // namespace tevra
