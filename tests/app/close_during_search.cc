// A TEVRA window that searches and is closed at a chosen moment of the search, run as its own
// process by closing_process_test: `close_during_search EXE_DIR TREE KEYWORD scan|page`.
// "scan" closes the window from inside the scan, "page" as soon as Start has handed the
// results page to its threads. Prints "closing" when it closes the window and, when the
// process is about to end, the location the view shows ("shown: ...") and the milliseconds
// since it closed the window.
#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>
#include <chrono>
#include <cstdio>

#include "app/tfm_platform.h"
#include "core/app_dirs.h"
#include "platform/prompts.h"
#include "search/file_scan.h"
#include "support/scripted_prompts.h"
#include "viewer/ui/frame_viewer.h"

int main(int argc, char** argv) {
  if (argc != 5) return 2;
  QApplication app(argc, argv);
  app.setQuitOnLastWindowClosed(false);
  const QString mode = QString::fromLocal8Bit(argv[4]);
  tevra::TScriptedPrompts prompts;
  int shown_files = 0;
  std::chrono::steady_clock::time_point closed_at;
  QString shown;
  {
    tevra::TFM_PlatForm window(tevra::ResolveAppDirs(argv[1]), prompts, {});
    QObject::connect(&window, &tevra::TFM_PlatForm::Closed, &app, &QApplication::quit,
                     Qt::QueuedConnection);
    window.show();
    // Parts found by their names, as a user's tool finds them.
    auto* start = window.findChild<QPushButton*>(QStringLiteral("BT_Start"));
    auto* view = window.findChild<tevra::TFrameViewer*>(QStringLiteral("HTMLViewer1"));
    if (!start || !view) return 3;
    window.findChild<QComboBox*>(QStringLiteral("DirTreeLimit"))
        ->setEditText(QString::fromLocal8Bit(argv[2]));
    window.findChild<QLineEdit*>(QStringLiteral("ED_SearchString"))
        ->setText(QString::fromLocal8Bit(argv[3]));
    const auto close = [&window, &closed_at] {
      closed_at = std::chrono::steady_clock::now();
      std::printf("closing\n");
      std::fflush(stdout);
      window.close();
    };
    if (mode == "scan") {
      auto after_file = window.FileScan1->ProcessMessages;
      window.FileScan1->ProcessMessages = [&, after_file] {
        if (++shown_files == 20) close();
        if (after_file) after_file();
      };
    }
    QTimer::singleShot(0, &window, [&] {
      window.ShowPage(1);
      start->click();
      if (mode == "page") close();
    });
    app.exec();
    shown = view->CurrentFile();
  }
  const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(
      std::chrono::steady_clock::now() - closed_at);
  std::printf("shown: %s\nended %lld ms after closing\n", qPrintable(shown),
              static_cast<long long>(ms.count()));
  return 0;
}
