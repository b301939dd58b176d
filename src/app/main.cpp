#include <QApplication>
#include <QMainWindow>

#include "core/version.h"

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  app.setApplicationDisplayName(QString());
  QMainWindow window;
  window.setWindowTitle(QString::fromUtf8(tevra::kApplicationTitle));
  window.resize(622, 458);
  window.show();
  return app.exec();
}
