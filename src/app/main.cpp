// Program entry: one running TEVRA per user. A later start hands its argument to the running
// one and ends; the first start resolves its directories, creates the main window and runs.
#include <QDir>
#include <QLocale>
#include <QTimer>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <optional>
#include <string>
#include <vector>

#include <unistd.h>

#include "app/tfm_platform.h"
#include "core/app_dirs.h"
#include "core/atomic_file.h"
#include "core/start_options.h"
#include "core/version.h"
#include "platform/application.h"
#include "platform/prompts.h"
#include "platform/single_instance.h"
#include "platform/translations.h"
#include "search/ui/search_controller.h"

namespace {

std::vector<std::string> ArgumentList(int argc, char** argv) {
  return std::vector<std::string>(argv + 1, argv + argc);
}

}  // namespace

int main(int argc, char** argv) {
  // The usage and version texts need no window system: they are answered before it is reached.
  {
    const tevra::TStartOptions early = tevra::ParseStartOptions(ArgumentList(argc, argv));
    if (early.action == tevra::TStartOptions::TAction::Help) {
      std::fputs(tevra::kStartUsage, stdout);
      return 0;
    }
    if (early.action == tevra::TStartOptions::TAction::Version) {
      std::printf("TEVRA %s\n", tevra::kVersionLabel);
      return 0;
    }
  }
  tevra::TApplication app(argc, argv);
  // Window captions are exactly the program's own (no application name appended).
  app.setApplicationDisplayName(QString());
  app.setQuitOnLastWindowClosed(false);

  // The toolkit took its own options (-platform, -display, ...) out of argv.
  const tevra::TStartOptions options = tevra::ParseStartOptions(ArgumentList(argc, argv));
  if (options.action == tevra::TStartOptions::TAction::Error) {
    std::fprintf(stderr, "tevra: %s\nTry \"tevra --help\" for the options.\n",
                 options.error.c_str());
    return 2;
  }
  QStringList arguments;
  std::optional<QString> handed;
  std::optional<tevra::TStartSearch> search = options.search;
  if (search) {
    // A relative folder means the folder of this start, not of the running window.
    if (!search->directory.empty())
      search->directory = QDir::current()
                              .absoluteFilePath(QString::fromLocal8Bit(search->directory.c_str()))
                              .toStdString();
    handed = QString::fromStdString(tevra::EncodeSearchHandoff(*search));
  } else if (options.location) {
    arguments << QString::fromLocal8Bit(options.location->c_str());
    if (!options.location->empty())
      handed = tevra::HandoffArgument(arguments.first(), QDir::currentPath());
  }
  tevra::TSingleInstance instance;
  if (instance.SendToRunning(handed)) return 0;

  tevra::TAppDirs dirs = tevra::ResolveAppDirs(tevra::RunningExeDir());
  // Before the first window, whose texts are set as it is made.
  tevra::InstallTranslations(QLocale::system(),
                             tevra::TranslationsFolder(QString::fromStdString(dirs.ExeDir)));
  try {
    tevra::UseUserSettingsFolder(dirs, ::access(dirs.ExeDir.c_str(), W_OK) == 0,
                                 tevra::UserSettingsDir());
  } catch (const std::exception& e) {
    std::fprintf(stderr, "tevra: %s\n", e.what());  // the settings then cannot be saved
  }
  // What an earlier run that was killed while writing left behind is removed, wherever it was
  // writing; this run's writes are noted for the next one.
  tevra::UseWriteJournal(tevra::DefaultWriteJournal());
  tevra::RemoveLeftovers(dirs.ExeDir);
  tevra::RemoveLeftovers(dirs.SettingsDir.empty() ? dirs.ExeDir : dirs.SettingsDir);
  instance.Listen();
  tevra::TQtPrompts prompts;
  tevra::TFM_PlatForm window(dirs, prompts, arguments);
  app.ReportEscapedError = [&window](const QString& text) { window.ReportError(text); };
  QObject::connect(&instance, &tevra::TSingleInstance::Received, &window,
                   &tevra::TFM_PlatForm::ReceiveHandoff);
  QObject::connect(&window, &tevra::TFM_PlatForm::Closed, &app, &QApplication::quit,
                   Qt::QueuedConnection);
  window.show();
  if (search) {
    // After the first activation has shown the start page.
    QTimer::singleShot(0, &window, [&window, &search] { window.RunStartSearch(*search); });
  }
  // Asking a window manager to activate a window that starts minimised would restore it.
  if (!window.isMinimized()) window.activateWindow();
  const int code = app.exec();
  app.ReportEscapedError = nullptr;
  // The window has closed: its settings are saved and a search still running was cancelled.
  // The search ends here (a results page being replaced completes or is rolled back) and the
  // instance channel goes; the rest of what the window holds goes with the process instead of
  // being freed piece by piece, which takes a noticeable while after a large search.
  window.SearchController.reset();
  instance.Close();
  std::fflush(nullptr);
  std::_Exit(code);
}
