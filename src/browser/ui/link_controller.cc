/*
 * Decides what happens to a clicked link and serves the context menu commands for links. A click
 * runs through a fixed list of rules, from command words to message links, and the first match
 * wins; if none matches, handled stays false and the view follows the link. Hovering stores the
 * link's address in EDIT_Clipboard and shows or hides POP_CopyLink; the copy, open and folder
 * commands later read that pair. Failures are thrown and surface through the host's guard.
 */
#include "browser/ui/link_controller.h"

#include <QAction>
#include <QApplication>
#include <QCursor>
#include <QFileInfo>
#include <QLineEdit>
#include <QUrl>
#include <filesystem>
#include <stdexcept>
#include <string>

#include "browser/link_rules.h"
#include "browser/view_paths.h"
#include "core/routines.h"
#include "lists/helper_table.h"
#include "platform/host.h"
#include "platform/process.h"
#include "platform/prompts.h"
#include "platform/qt_text.h"
#include "platform/sound.h"
#include "viewer/ui/frame_viewer.h"

namespace tevra {

namespace {

// Compares the files themselves rather than the spelling, so two paths to one file count as the
// same. An error, such as a missing file, gives false.
bool SameFile(const std::string& a, const std::string& b) {
  std::error_code error;
  return std::filesystem::equivalent(a, b, error) && !error;
}

}  // namespace

// Launcher and player are held as pointers so that the setters can replace them; neither is owned
// here.
TLinkController::TLinkController(THost& host, const TBrowserWidgets& widgets, TLauncher& launcher,
                                 TSoundPlayer& sound, QObject* parent)
    : QObject(parent), host_(host), widgets_(widgets), launcher_(&launcher), sound_(&sound) {}

void TLinkController::Bind() {
  widgets_.HTMLViewer1->OnHotSpotTargetClick = [this](const QString& target, const QString& url,
                                                      bool& handled) {
    // Stays false when the handler is cut short by an exception. The handler resets handled to
    // false at its start, so without this flag a failed click would let the view follow the link.
    bool finished = false;
    host_.Guarded([&] {
      HTMLViewer1HotSpotTargetClick(target, url, handled);
      finished = true;
    });
    if (!finished) handled = true;
  };
  widgets_.HTMLViewer1->OnHotSpotTargetCovered = [this](const QString& target, const QString& url) {
    host_.Guarded([&] { HTMLViewer1HotSpotTargetCovered(target, url); });
  };
  connect(widgets_.POP_CopyLink, &QAction::triggered, this,
          [this] { host_.Guarded([&] { POP_CopyLinkClick(); }); });
  // These two menu entries are optional, unlike POP_CopyLink above.
  if (widgets_.POP_OpenSystem)
    ConnectHandler(host_, widgets_.POP_OpenSystem, &QAction::triggered, this,
                   [this] { POP_OpenSystemClick(); });
  if (widgets_.POP_OpenFolder)
    ConnectHandler(host_, widgets_.POP_OpenFolder, &QAction::triggered, this,
                   [this] { POP_OpenFolderClick(); });
}

void TLinkController::HTMLViewer1HotSpotTargetClick(const QString& /*target*/, const QString& url,
                                                    bool& handled) {
  handled = false;
  // Cleared only for a message link, which leaves the location line untouched.
  bool update_location = true;
  const std::string address = Std(url);
  TFrameViewer& viewer = *widgets_.HTMLViewer1;

  // Upper-cased first, so a link written "home" is tried as "HOME".
  if (host_.RunCommandWord(Qs(UpperCase(address)))) {
    // No later rule applies to a command word: none begins with "http", has an extension or
    // names SHOWMESSAGE.
    handled = true;
    SetLocationToCurrentFile();
    return;
  }

  const std::string settings_file = Std(host_.SettingsFile());

  // Said where the desktop has no program for what a link hands it.
  const auto open_with_desktop = [this](const QString& link, const QString& shown) {
    if (!OpenWithShell(*launcher_, link))
      host_.Prompts().Message(host_.MainWindow(), TMsgType::Information,
                              tr("No program is set up to open ") + shown, TMsgButtons::Ok);
  };

  // A mail address goes to the desktop's mail program; it names no file.
  if (url.startsWith(QLatin1String("mailto:"), Qt::CaseInsensitive)) {
    open_with_desktop(url, url);
    handled = true;
    return;
  }

  if (IsWebLink(address)) {
    // In all three cases below the link counts as handled, so the view never tries to load a web
    // address itself, even with no browser configured.
    const std::string browser = ReadWebBrowser(settings_file);
    if (IsBlank(browser)) {
      // No web browser configured: the link does nothing.
    } else if (browser == kDefaultApp) {
      open_with_desktop(url, url);
    } else {
      RunProgram(*launcher_, host_.Prompts(), host_.MainWindow(), Qs(browser), url);
    }
    handled = true;
    return;
  }

  const std::string extension = LinkExtension(address);
  // Matters where the method ends early, as after a declined overwrite; otherwise the last line
  // sets the same text.
  if (extension == ".htm" || extension == ".html") SetLocationToCurrentFile();

  const std::string helper = LookupHelper(settings_file, extension);
  // A configured helper comes before the built-in rules: with one set for ".wav", the sound player
  // is not used.
  if (IsSet(helper)) {
    handled = true;
    if (helper == kSaveToDisk) {
      // A declined overwrite ends the click here, already marked as handled.
      if (!SaveLinkToDisk(viewer.ExpandLinkPath(url))) return;
    } else if (helper == kDefaultApp) {
      open_with_desktop(url, viewer.ExpandLinkPath(url));
    } else {
      RunProgram(*launcher_, host_.Prompts(), host_.MainWindow(), Qs(helper),
                 viewer.ExpandLinkPath(url));
    }
  } else if (extension == ".wav") {
    handled = true;
    sound_->Play(viewer.ExpandLinkPath(url));
  } else {
    // The address is split before the test, so only the target has to end in ".exe", whatever the
    // argument looks like.
    const TProgramLink program = SplitProgramLink(address);
    const QString expanded_target = viewer.ExpandLinkPath(Qs(program.target));
    const TProgramLink message = SplitMessageLink(address);
    if (LinkExtension(Std(expanded_target)) == ".exe") {
      handled = true;
      StartProgramLink(*launcher_, expanded_target, Qs(program.argument));
    } else if (IsMessageLink(Std(viewer.ExpandLinkPath(Qs(message.target))))) {
      // Shown as plain text (TPrompts never reads markup), with %-escapes decoded.
      host_.Prompts().Message(host_.MainWindow(), TMsgType::Information,
                              Qs(DecodePercentEscapes(message.argument)), TMsgButtons::Ok);
      handled = true;
      update_location = false;
    }
  }

  // Also reached when no rule matched. The view has not moved yet, so the line shows the document
  // that holds the link.
  if (update_location) SetLocationToCurrentFile();
}

bool TLinkController::SaveLinkToDisk(const QString& expanded_link) {
  TFileDialogRequest request;
  request.filter = QStringLiteral("All Files|*.*");
  request.file_name = Qs(FileNamePart(Std(expanded_link)));
  request.start_dir = QStringLiteral("./");
  const std::optional<QString> chosen = host_.Prompts().SaveFile(host_.MainWindow(), request);
  // Cancelling the save dialog counts as done, so the caller still updates the location line; only
  // a refused overwrite returns false.
  if (!chosen) return true;
  const std::string source = Std(expanded_link);
  const std::string target = Std(*chosen);
  if (QFileInfo::exists(*chosen)) {
    // Copying the file onto itself would empty it.
    if (SameFile(source, target))
      throw std::runtime_error(Std(tr("Cannot copy a file onto itself: %1").arg(Qs(target))));
    // Any answer but Yes keeps the existing file.
    if (host_.Prompts().Message(host_.MainWindow(), TMsgType::Warning,
                                QStringLiteral("File already exists, overwrite?"),
                                TMsgButtons::YesNo) != TMsgResult::Yes)
      return false;
  }
  TWaitCursor wait;
  CopyFileKeepDate(source, target);
  return true;
}

void TLinkController::SetLocationToCurrentFile() {
  widgets_.ED_Location->setText(host_.LocationText(widgets_.HTMLViewer1->CurrentFile()));
}

void TLinkController::HTMLViewer1HotSpotTargetCovered(const QString& /*target*/,
                                                      const QString& url) {
  host_.SetStatusText(QString(8, QLatin1Char(' ')) + url);
  // Kept for POP_CopyLinkClick and SystemTarget, which read the address back from this field.
  widgets_.EDIT_Clipboard->setText(url);
  // The visibility doubles as a flag: SystemTarget trusts the stored address only while this entry
  // is visible. An empty address hides it.
  widgets_.POP_CopyLink->setVisible(IsSet(Std(url)));
}

void TLinkController::POP_CopyLinkClick() {
  // copy() takes only the selected text, so everything is selected first.
  widgets_.EDIT_Clipboard->selectAll();
  widgets_.EDIT_Clipboard->copy();
}

namespace {

// A web or mail address, or another that names its scheme ("http:", "mailto:"); not a drive.
bool HasScheme(const QString& address) {
  const qsizetype colon = address.indexOf(QLatin1Char(':'));
  if (colon < 2) return false;
  // A path separator before the colon rules a scheme out: "docs/a:b.htm" fails at the "/".
  for (qsizetype i = 0; i < colon; ++i) {
    const QChar c = address[i];
    if (!(c.isLetterOrNumber() || c == QLatin1Char('+') || c == QLatin1Char('-') ||
          c == QLatin1Char('.')))
      return false;
  }
  return true;
}

}  // namespace

// Prefers the last covered link and falls back to the shown document; throws when there is
// neither.
QString TLinkController::SystemTarget() const {
  const QString link = widgets_.POP_CopyLink && widgets_.POP_CopyLink->isVisible()
                           ? widgets_.EDIT_Clipboard->text().trimmed()
                           : QString();
  if (!link.isEmpty()) {
    // A "file:" link names a local file, so it is expanded to a path like a relative link.
    if (HasScheme(link) && !link.startsWith(QLatin1String("file:"), Qt::CaseInsensitive))
      return link;
    return widgets_.HTMLViewer1->ExpandLinkPath(link);
  }
  // The anchor is cut off, because the result has to name a file.
  const QString shown = Qs(SplitAnchor(Std(widgets_.HTMLViewer1->CurrentFile())).file);
  if (shown.isEmpty()) throw std::runtime_error(Std(tr("No document is shown")));
  return QFileInfo(shown).absoluteFilePath();
}

void TLinkController::POP_OpenSystemClick() {
  const QString target = SystemTarget();
  // Only a local file can be checked beforehand; an address with a scheme goes out as it is.
  if (!HasScheme(target) && !QFileInfo::exists(target))
    throw std::runtime_error("Can't locate file: " + Std(target));
  if (!launcher_->OpenUrl(HasScheme(target) ? target : QUrl::fromLocalFile(target).toString()))
    throw std::runtime_error(Std(tr("No program is set up to open %1").arg(target)));
  host_.SetStatusText(tr("Opened in the system browser: %1").arg(target));
}

void TLinkController::POP_OpenFolderClick() {
  QString target = SystemTarget();
  // A web address has no folder here: the shown document's is meant.
  if (HasScheme(target)) target = Qs(SplitAnchor(Std(widgets_.HTMLViewer1->CurrentFile())).file);
  // Worked out from the path alone: "/docs/a.htm" gives "/docs". The file itself need not exist,
  // only the folder, which is checked next.
  const QString folder = QFileInfo(target).absolutePath();
  // The target is empty when the link is a web address and no document is shown.
  if (target.isEmpty() || !QFileInfo(folder).isDir())
    throw std::runtime_error("Can't locate file: " + Std(folder));
  if (!launcher_->OpenUrl(QUrl::fromLocalFile(folder).toString()))
    throw std::runtime_error(Std(tr("No program is set up to open %1").arg(folder)));
}

}  // namespace tevra
