// The program's application object. Every handler is entered through the host's error
// wrapper; should an exception escape one all the same, the application reports it as the
// program's own error and goes on instead of ending.
#pragma once

#include <QApplication>
#include <QString>
#include <functional>

namespace tevra {

class TApplication : public QApplication {
 public:
  TApplication(int& argc, char** argv);

  // Shows the text of an exception that escaped a handler; until set, it goes to stderr.
  std::function<void(const QString& text)> ReportEscapedError;

  bool notify(QObject* receiver, QEvent* event) override;

 private:
  void Report(const QString& text);
  bool reporting_ = false;
};

}  // namespace tevra
