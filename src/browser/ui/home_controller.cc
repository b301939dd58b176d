/*
 * Opens the home page on command or on an idle tick, and lets the user edit the settings behind
 * it. Both routes meet in GoHome, whose quiet flag decides whether a failure is reported or
 * dropped. The settings are references to the window's own variables, so a confirmed dialog takes
 * effect at once and is then written to the settings file.
 */
#include "browser/ui/home_controller.h"

#include <QApplication>
#include <QTimer>
#include <algorithm>
#include <cstdint>

#include "browser/home_settings.h"
#include "browser/ui/home_page_dialog.h"
#include "browser/view_paths.h"
#include "core/app_dirs.h"
#include "core/routines.h"
#include "platform/host.h"
#include "platform/prompts.h"
#include "viewer/ui/frame_viewer.h"

namespace tevra {

QString HomeLocation(const std::string& home_page, const std::string& exe_dir) {
  std::string location = ExpandExeMacros(home_page, exe_dir);
  // The join is plain, so exe_dir must end in a separator: "index.htm" with "/opt/app/" gives
  // "/opt/app/index.htm".
  if (FileNamePart(location) == location) location = exe_dir + location;
  return QString::fromStdString(location);
}

THomeController::THomeController(THost& host, TFrameViewer& HTMLViewer1, THomeSettings settings,
                                 QTimer& Timer1, std::function<int(QDialog&)> run_modal,
                                 QObject* parent)
    : QObject(parent),
      host_(host),
      viewer_(HTMLViewer1),
      settings_(settings),
      timer_(Timer1),
      run_modal_(std::move(run_modal)) {}

void THomeController::MNU_HomeClick() {
  // Milliseconds to whole seconds, kept within 16 bits: 30000 gives 30. The dialog narrows the
  // value further.
  auto idle_sec = static_cast<std::uint16_t>(std::clamp(timer_.interval() / 1000, 0, 65535));
  if (!ShowHomeDialog(settings_.LoadHome, settings_.ShowTEVS, settings_.GoBack, idle_sec,
                      settings_.HomePage, host_.Prompts(), host_.MainWindow(), run_modal_))
    return;
  TStartUpSettings stored;
  stored.LoadHome = settings_.LoadHome;
  stored.ShowTEVS = settings_.ShowTEVS;
  stored.HomePage = settings_.HomePage;
  stored.GoBack = settings_.GoBack;
  stored.IdleSec = idle_sec;
  // The file's present content is loaded first, and the start-up keys are set in that.
  TIniDocument ini = TIniDocument::Load(host_.SettingsFile().toStdString());
  WriteIniKeys(ini, kStartUpKeys, stored);
  ini.Commit();
  // Stopped first, because setInterval on a running timer would start a new countdown; this method
  // leaves it stopped.
  timer_.stop();
  timer_.setInterval(idle_sec * 1000);
}

void THomeController::BT_HomeClick() {
  GoHome(false);
}

void THomeController::Timer1Timer() {
  if (QApplication::activeModalWidget() != nullptr) return;
  GoHome(true);
}

void THomeController::GoHome(bool quiet) {
  // The view disables the window while it loads a document.
  if (QWidget* window = host_.MainWindow(); window && !window->isEnabled()) return;
  if (IsBlank(settings_.HomePage)) {
    if (!quiet)
      host_.Prompts().Message(host_.MainWindow(), TMsgType::Error,
                              QStringLiteral("No home page defined yet."), TMsgButtons::Ok);
    return;
  }
  const QString location = HomeLocation(settings_.HomePage, host_.ExeDir().toStdString());
  // The comparison ignores case. A home page already shown is not loaded again; only its page is
  // brought to the front.
  if (viewer_.CurrentFile().toUpper() != location.toUpper()) {
    if (quiet) {
      // The anchor is cut off for the lookup: "start.htm#top" is searched as "start.htm".
      if (FindExistingFile(SplitAnchor(location.toStdString()).file).empty()) return;
      try {
        host_.OpenLocation(location);
      } catch (const std::exception&) {
        return;
      }
    } else {
      // Here an exception passes on to the caller, and the page switch below is skipped.
      host_.OpenLocation(location);
    }
  }
  host_.ShowPage(0);
}

}  // namespace tevra
