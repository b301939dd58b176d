/*
 * Turns the user's open, refresh and close commands into calls on the frame viewer, and keeps the
 * window's caption and location line in step with them. The typed line and the file chooser both
 * hand their location to the host's OpenLocation instead of loading it themselves. Keys reach the
 * handlers through eventFilter, which runs Enter under the host's Guarded because opening may
 * throw. The commands use HTMLViewer1 without a null check, so it must be set before they run; the
 * buttons and the cache menu item may be null.
 */
#include "browser/ui/location_controller.h"

#include <stdexcept>

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QDir>
#include <QKeyEvent>
#include <QLineEdit>
#include <QTabWidget>
#include <QToolButton>

#include "browser/ui/browser_widgets.h"
#include "browser/ui/load_notice.h"
#include "core/command_words.h"
#include "core/routines.h"
#include "platform/host.h"
#include "platform/prompts.h"
#include "platform/qt_text.h"
#include "viewer/ui/frame_viewer.h"

namespace tevra {

const char* const TLocationController::kOpenFilter =
    "HTML files|*.htm;*.html;*.htx|Image files|*.GIF;*.JPG;*.BMP;*.PNG|GIF Pictures|*.GIF|"
    "JPEG Pictures|*.JPG|BMP Pictures|*.BMP|PNG Pictures|*.PNG|ALL Files|*.*";

TLocationController::TLocationController(THost& host, TBrowserWidgets& widgets,
                                         const TAppDirs& dirs)
    : host_(host), widgets_(widgets), exe_dir_(dirs.ExeDir) {
  OpenDialogDir = Qs(exe_dir_);
  if (widgets_.ED_Location) widgets_.ED_Location->installEventFilter(this);
  if (widgets_.HTMLViewer1) {
    widgets_.HTMLViewer1->OnProcessing = [this](bool on) { HTMLViewer1Processing(on); };
    // Owned by the controller through its parent. The viewer's callbacks hold the bare pointer, so
    // they must not fire after the controller is destroyed.
    auto* notice = new TLoadNotice(host_, this);
    widgets_.HTMLViewer1->OnLoading = [notice](const QString& file, qint64 bytes) {
      notice->Loading(file, bytes);
    };
    widgets_.HTMLViewer1->OnLoadLong = [notice] { notice->ShowNow(); };
  }
}

void TLocationController::OpenLocation(const QString& location) {
  if (IsBlank(Std(location))) return;
  const QString expanded = Qs(ExpandExeMacros(Std(location), exe_dir_));
  // The special words are tested after macro expansion and run as commands; the viewer, the page
  // shown and the location line are not touched here.
  if (const std::optional<TCommandWord> special = SpecialLocation(Std(expanded))) {
    host_.RunCommandWord(Qs(std::string(
        *special == TCommandWord::SearchResults ? kSearchResultsWord : kSearchPageWord)));
    return;
  }
  // There are no drives: a location not beginning with "/" resolves against the current
  // directory, as the view does it.
  host_.ShowPage(0);
  // May throw; the location line and the search button change only after it returns, so a failed
  // load leaves both as they were.
  widgets_.HTMLViewer1->LoadFromFile(expanded);
  if (widgets_.ED_Location) widgets_.ED_Location->setText(host_.LocationText(expanded));
  if (widgets_.BT_Search) widgets_.BT_Search->setText(QStringLiteral("Search Screen"));
  FocusViewer();
}

void TLocationController::ED_LocationKeyPress(QChar& key) {
  if (key != QChar(13)) return;
  // Cleared before anything can throw, so Enter counts as taken even when the location turns out
  // to be wrong.
  key = QChar(0);
  const QString text = widgets_.ED_Location->text();
  // The typed directory becomes current; a relative location is then opened from where it
  // was typed, not a second time from inside its own directory.
  std::string expanded = ExpandExeMacros(Std(text), exe_dir_);
  // With /home/u current, typing docs/a.htm gives the directory docs; the file to open becomes
  // /home/u/docs/a.htm before /home/u/docs is made current.
  std::string dir = DirectoryPart(expanded);
  for (char& c : dir)
    if (c == '\\') c = '/';
  QString open = text;
  if (IsSet(dir)) {
    if (dir[0] != '/' && IsSet(expanded) && expanded[0] != '/')
      open = QDir::currentPath() + QLatin1Char('/') + Qs(expanded);
    // A folder that is not there (a web address, a mistyped path) names no file to open.
    if (!QFileInfo(Qs(dir)).isDir()) throw std::runtime_error("Can't locate file: " + Std(text));
    ChangeDirTo(dir);
  }
  host_.OpenLocation(open);
}

void TLocationController::ED_LocationKeyUp(int key, Qt::KeyboardModifiers shift) {
  // The modifiers must be Ctrl alone: Ctrl+Shift+C is ignored.
  if (key != Qt::Key_C || shift != Qt::ControlModifier || !widgets_.ED_Location) return;
  QApplication::clipboard()->setText(widgets_.ED_Location->selectedText());
}

void TLocationController::MNU_OpenClick() {
  const QString current = widgets_.HTMLViewer1->CurrentFile();
  // With no document shown the chooser keeps the start folder it had.
  if (!current.isEmpty()) OpenDialogDir = QFileInfo(current).absolutePath();
  TFileDialogRequest request;
  request.caption = QStringLiteral("Open");
  request.start_dir = OpenDialogDir;
  request.filter = QString::fromLatin1(kOpenFilter);
  request.default_suffix = QStringLiteral("htm");
  std::optional<QString> chosen = host_.Prompts().OpenFile(host_.MainWindow(), request);
  if (chosen && !chosen->isEmpty()) host_.OpenLocation(*chosen);
}

void TLocationController::BT_ReLoadClick() {
  TWaitCursor wait;
  TFrameViewer* viewer = widgets_.HTMLViewer1;
  // Picture caching is off during the reload; the count of 5 comes back at the end, and only while
  // MNU_ImgCache is checked.
  viewer->SetImageCacheCount(0);
  const QString current = viewer->CurrentFile();
  if (widgets_.BT_ReLoad) {
    widgets_.BT_ReLoad->setEnabled(false);
    widgets_.BT_ReLoad->setEnabled(!current.isEmpty());
  }
  const std::string dir = DirectoryPart(Std(current));
  if (IsSet(dir)) ChangeDirTo(dir);
  viewer->Reload();
  // The document may carry another title now.
  if (!current.isEmpty()) host_.SetCaption(DocumentCaption());
  FocusViewer();
  if (widgets_.MNU_ImgCache && widgets_.MNU_ImgCache->isChecked()) viewer->SetImageCacheCount(5);
}

void TLocationController::MNU_CloseFileClick() {
  widgets_.HTMLViewer1->Clear();
  if (widgets_.ED_Location) widgets_.ED_Location->clear();
  host_.SetCaption(host_.ApplicationTitle());
}

void TLocationController::HTMLViewer1Processing(bool on) {
  if (QWidget* window = host_.MainWindow()) window->setEnabled(!on);
  // Disabling the window takes the keyboard focus from the view, so it is given back once loading
  // ends.
  if (!on) FocusViewer();
}

QString TLocationController::DocumentCaption() const {
  const QString title = widgets_.HTMLViewer1->DocumentTitle();
  return host_.ApplicationTitle() + QStringLiteral(" - ") +
         (IsBlank(Std(title)) ? widgets_.HTMLViewer1->CurrentFile() : title);
}

void TLocationController::ShowCurrentDocument() {
  host_.SetCaption(DocumentCaption());
  if (widgets_.ED_Location)
    widgets_.ED_Location->setText(host_.LocationText(widgets_.HTMLViewer1->CurrentFile()));
}

void TLocationController::FocusViewer() {
  if (QWidget* viewer = widgets_.HTMLViewer1 ? widgets_.HTMLViewer1->ActiveViewer() : nullptr)
    viewer->setFocus();
}

bool TLocationController::eventFilter(QObject* watched, QEvent* event) {
  if (watched == widgets_.ED_Location) {
    if (event->type() == QEvent::KeyPress) {
      auto* key_event = static_cast<QKeyEvent*>(event);
      if (key_event->key() == Qt::Key_Return || key_event->key() == Qt::Key_Enter) {
        QChar key(13);
        host_.Guarded([&] { ED_LocationKeyPress(key); });
        // A taken Enter stops here and never reaches the edit; key releases go on to the base
        // class after their handler.
        return key.isNull();
      }
    } else if (event->type() == QEvent::KeyRelease) {
      auto* key_event = static_cast<QKeyEvent*>(event);
      ED_LocationKeyUp(key_event->key(), key_event->modifiers());
    }
  }
  return QObject::eventFilter(watched, event);
}

}  // namespace tevra
