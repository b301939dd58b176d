// TFM_PlatForm, continued: the activation sequence with its start document, the idle and
// return-to-the-program handlers (window_events decides when they run), and the hand-off from a
// later start.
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
#include "search/ui/search_controller.h"
#include "search/ui/search_page.h"
#include "search/ui/search_prefs_dialog.h"
#include "viewer/ui/frame_viewer.h"
#include "viewer/ui/html_viewer.h"
#include "viewer/ui/view_look.h"

namespace tevra {

namespace {

// The file itself, else a name that differs only in ASCII case in the same directory.
QString ExistingFile(const QString& path) {
  const QFileInfo info(path);
  if (info.isFile()) return path;
  const QDir dir = info.dir();
  // A missing directory gives the same empty string as a name without a match, so callers need
  // only test isEmpty().
  if (!dir.exists()) return QString();
  // Reached only when the exact name is not a file. On a case-sensitive file system a request for
  // TEVRAMSG.HTM still finds tevramsg.htm, and the first match in the listing wins.
  for (const QString& name : dir.entryList(QDir::Files | QDir::Hidden | QDir::System)) {
    if (name.compare(info.fileName(), Qt::CaseInsensitive) == 0) return dir.filePath(name);
  }
  return QString();
}

}  // namespace

void TFM_PlatForm::showEvent(QShowEvent* event) {
  QMainWindow::showEvent(event);
  // A show event that comes while events_ is null schedules nothing. Shown() itself returns early
  // once an activation has run.
  if (events_) events_->Shown();
}

void TFM_PlatForm::FormActivate() {
  // BeginActivation() also sets the flag it reports, so it may be called only once per run. A
  // second call would return false and skip the start document.
  const bool first = events_->BeginActivation();
  Trace(first ? QStringLiteral("activate first") : QStringLiteral("activate again"));
  if (first) NB_MAIN->setCurrentIndex(0);
  SearchPage->PA_TEVS->show();
  SearchPage->HTML_MSG->show();
  // The name is appended without a separator, so ExeDir has to end in one.
  const QString message_page = ExistingFile(Qs(dirs_.ExeDir) + QStringLiteral("TEVRAMSG.HTM"));
  if (!message_page.isEmpty())
    Guarded([this, &message_page] { SearchPage->HTML_MSG->LoadFromFile(message_page); });
  Guarded([this] { helpers_->SetupToolButton(); });
  Guarded([this] { bookmarks_->GenerateBMList(); });
  // repaint() draws at once instead of queuing, so the window is painted before a start document
  // is opened.
  repaint();
  if (first) {
    // A single argument wins over LoadHome, and LoadHome over ShowTEVS. With two arguments neither
    // is opened and the settings decide.
    if (arguments_.size() == 1) {
      Guarded([this] { OpenLocation(arguments_.first()); });
    } else if (StartUp.LoadHome) {
      Guarded([this] { OpenLocation(Qs(StartUp.HomePage)); });
    } else if (StartUp.ShowTEVS) {
      NB_MAIN->setCurrentIndex(1);
      BT_Search->setText(QStringLiteral("Browse"));
      SearchPage->ED_SearchString->setFocus();
    }
  }
  // Connected last, so the idle and return handlers cannot run before the start document was asked
  // for. Repeated calls return at once.
  events_->InstallIdleHandlers();
}

// Starting a running QTimer begins its interval again, so without the isActive() test each idle
// moment would push the return further away.
void TFM_PlatForm::AppIdle() {
  // An interval of 0 would fire at once; such a timer never runs.
  if (StartUp.GoBack && !Timer1->isActive() && Timer1->interval() > 0) Timer1->start();
}

// Reloads only while the browser page is in front, and not beneath a modal dialog or in a disabled
// window.
void TFM_PlatForm::AppActivate() {
  if (NB_MAIN->currentIndex() == 0 && MNU_AutoRefresh->isChecked() && isEnabled() &&
      QApplication::activeModalWidget() == nullptr) {
    Guarded([this] { locations_->BT_ReLoadClick(); });
  }
}

void TFM_PlatForm::ReceiveHandoff(const std::optional<QString>& location) {
  // Only the minimised bit is cleared, so a window that was maximised before comes back maximised.
  if (isMinimized()) setWindowState((windowState() & ~Qt::WindowMinimized) | Qt::WindowActive);
  show();
  raise();
  activateWindow();
  if (!location) {
    Trace(QStringLiteral("raise"));
    return;
  }
  // The search form is tried first: text that decodes as a search is never opened as a location.
  if (const std::optional<TStartSearch> search = DecodeSearchHandoff(Std(*location))) {
    Trace(QStringLiteral("search %1").arg(Qs(search->keywords)));
    RunStartSearch(*search);
    return;
  }
  ED_Location->setText(*location);
  Guarded([this] { OpenLocation(ED_Location->text()); });
  Trace(QStringLiteral("handoff %1 shown %2").arg(*location, HTMLViewer1->CurrentFile()));
}

void TFM_PlatForm::RunStartSearch(const TStartSearch& search) {
  // Checked before any control is touched, so a refused request leaves the page of the running
  // search as it was.
  if (SearchController->Searching()) {
    SetStatusText(tr("A search is running; the one asked for was not started"));
    return;
  }
  ShowPage(1);
  SearchPage->ED_SearchString->setText(Qs(search.keywords));
  SearchPage->CB_SearchType->setCurrentIndex(search.type);
  SearchPage->CaseSenseCB->setChecked(search.case_sense);
  SearchPage->CHK_WholeWord->setChecked(search.whole_word);
  if (!search.directory.empty()) {
    // Either setting keeps the folder already on the page. The search still starts below, just
    // without the requested directory.
    if (SearchSettings.DIR_RO || SearchSettings.HideDir) {
      SetStatusText(
          tr("The search folder is fixed here; %1 was not used").arg(Qs(search.directory)));
    } else {
      SearchPage->DirTreeLimit->setEditText(Qs(search.directory));
    }
  }
  Guarded([this] { SearchController->BT_StartClick(); });
}

}  // namespace tevra
