// What the subsystem controllers may ask of the main window. TFM_PlatForm implements it; the
// controllers never reach into each other's widgets, only through this interface.
#pragma once

#include <QCoreApplication>
#include <QObject>
#include <QString>

class QDialog;
class QWidget;

namespace tevra {

class TPrompts;

class THost {
 public:
  virtual ~THost() = default;

  // Shows a location in the document view (the one navigation routine of the program).
  virtual void OpenLocation(const QString& location) = 0;
  // Runs a command word ("EXIT", "BACK", ...); false when the word is none.
  virtual bool RunCommandWord(const QString& word) = 0;

  virtual QString ExeDir() const = 0;  // with a trailing "/"
  virtual QString SettingsFile() const = 0;
  virtual QString ApplicationTitle() const = 0;
  virtual TPrompts& Prompts() = 0;
  virtual QWidget* MainWindow() = 0;
  // Runs `dialog` modally and answers its result (the one modal step; tests replace it so
  // that nothing blocks).
  virtual int RunModal(QDialog& dialog) = 0;

  // Notebook NB_MAIN: 0 Browser, 1 search page.
  virtual int CurrentPage() const = 0;
  virtual void ShowPage(int index) = 0;
  virtual void SetCaption(const QString& caption) = 0;
  virtual void SetStatusText(const QString& text) = 0;
  virtual QString StatusText() const = 0;
  // Paints the status line now, before a step that keeps the window from painting.
  virtual void RepaintStatus() {}
  // What the location line shows for the document `file`: the file itself, or "TEVRA
  // Results" for the results page generated in this run (it is not saved until Save As).
  virtual QString LocationText(const QString& file) const { return file; }
  // Writes the results page of the last search, as held in memory, to `file` and flushes it to
  // the disk (Save As while the results page is shown). Throws std::runtime_error with the
  // reason; an old file at `file` is then intact.
  virtual void SaveResultsPage(const QString& file) = 0;

  // Runs `action`; an exception it throws is shown in an error box (the command ends there).
  template <typename F>
  void Guarded(F&& action);
  virtual void ReportError(const QString& text) = 0;
};

}  // namespace tevra

#include <exception>
#include <utility>

namespace tevra {

// Connects `signal` of `sender` to `handler` (called without arguments), entered through the
// host's error wrapper: the one way a user action reaches a handler.
template <typename Sender, typename Signal, typename Handler>
QMetaObject::Connection ConnectHandler(THost& host, const Sender* sender, Signal signal,
                                       const QObject* context, Handler handler) {
  return QObject::connect(sender, signal, context,
                          [&host, handler = std::move(handler)] { host.Guarded(handler); });
}

}  // namespace tevra

template <typename F>
void tevra::THost::Guarded(F&& action) {
  try {
    action();
  } catch (const std::exception& e) {
    ReportError(QString::fromUtf8(e.what()));
  } catch (...) {
    ReportError(QCoreApplication::translate("tevra::THost", "Unknown error"));
  }
}
