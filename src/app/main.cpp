// Program entry: one running TEVRA per user. A later start hands its argument to the running
// one and ends; the first start resolves its directories, creates the main window and runs.
#include <QDir>
#include <optional>

#include "app/tfm_platform.h"
#include "core/app_dirs.h"
#include "core/atomic_file.h"
#include "core/version.h"
#include "platform/application.h"
#include "platform/prompts.h"
#include "platform/single_instance.h"

int main(int argc, char** argv) {
  tevra::TApplication app(argc, argv);
  // Window captions are exactly the program's own (no application name appended).
  app.setApplicationDisplayName(QString());
  app.setQuitOnLastWindowClosed(false);

  const QStringList arguments = app.arguments().mid(1);
  tevra::TSingleInstance instance;
  std::optional<QString> handed;
  if (!arguments.isEmpty() && !arguments.first().isEmpty())
    handed = tevra::HandoffArgument(arguments.first(), QDir::currentPath());
  if (instance.SendToRunning(handed)) return 0;

  const tevra::TAppDirs dirs = tevra::ResolveAppDirs(tevra::RunningExeDir());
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
  // Asking a window manager to activate a window that starts minimised would restore it.
  if (!window.isMinimized()) window.activateWindow();
  const int code = app.exec();
  app.ReportEscapedError = nullptr;
  return code;
}
