/*
 * Catches exceptions that leave a Qt event handler and passes their text to a replaceable report
 * function, or to stderr when none is set.
 */
#include "platform/application.h"

#include <cstdio>
#include <exception>

namespace tevra {

TApplication::TApplication(int& argc, char** argv) : QApplication(argc, argv) {}

bool TApplication::notify(QObject* receiver, QEvent* event) {
  try {
    return QApplication::notify(receiver, event);
  } catch (const std::exception& e) {
    Report(QString::fromUtf8(e.what()));
  } catch (...) {
    Report(QCoreApplication::translate("tevra::THost", "Unknown error"));
  }
  // Reached only after an exception; the event counts as not handled.
  return false;
}

void TApplication::Report(const QString& text) {
  // A report that fails itself is written out, not reported again and again.
  if (reporting_ || !ReportEscapedError) {
    std::fprintf(stderr, "tevra: %s\n", text.toLocal8Bit().constData());
    return;
  }
  // Events delivered during the report can throw too; the flag sends those to stderr.
  reporting_ = true;
  try {
    ReportEscapedError(text);
  } catch (...) {
    std::fprintf(stderr, "tevra: %s\n", text.toLocal8Bit().constData());
  }
  reporting_ = false;
}

}  // namespace tevra
