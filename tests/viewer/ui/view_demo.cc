// A window with the document view alone, for looking at it on a real display:
//   tevra_view_demo FILE [STEP...]
// Each STEP runs two seconds after the one before: "click:TEXT" clicks the link showing TEXT,
// "back", "fwd", "open:FILE", "quit". Link clicks and errors are printed.
#include <QApplication>
#include <QTimer>
#include <cstdio>

#include "support/view_driver.h"
#include "viewer/ui/frame_viewer.h"

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  if (argc < 2) {
    std::fprintf(stderr, "usage: tevra_view_demo FILE [STEP...]\n");
    return 2;
  }
  tevra::TFrameViewer view;
  view.setWindowTitle(QStringLiteral("TEVRA view"));
  view.resize(900, 650);
  view.OnHotSpotTargetClick = [](const QString& target, const QString& url, bool&) {
    std::printf("click target=%s url=%s\n", qPrintable(target), qPrintable(url));
    std::fflush(stdout);
  };
  view.OnError = [](const QString& text) { std::printf("error %s\n", qPrintable(text)); };
  view.show();
  try {
    view.LoadFromFile(QString::fromLocal8Bit(argv[1]));
  } catch (const std::exception& e) {
    std::printf("error %s\n", e.what());
  }
  QStringList steps;
  for (int i = 2; i < argc; ++i) steps << QString::fromLocal8Bit(argv[i]);
  int delay = 2000;
  for (const QString& step : steps) {
    QTimer::singleShot(delay, &view, [&view, step] {
      std::printf("step %s\n", qPrintable(step));
      std::fflush(stdout);
      try {
        if (step.startsWith("click:")) {
          if (!tevra::test::ClickLink(&view, step.mid(6)))
            std::printf("no link %s\n", qPrintable(step));
        } else if (step == "back") {
          view.GoBack();
        } else if (step == "fwd") {
          view.GoFwd();
        } else if (step.startsWith("open:")) {
          view.LoadFromFile(step.mid(5));
        } else if (step == "quit") {
          QApplication::quit();
        }
      } catch (const std::exception& e) {
        std::printf("error %s\n", e.what());
      }
      std::fflush(stdout);
    });
    delay += 2000;
  }
  return app.exec();
}
