// A stand-in for the main window in tests of the subsystem controllers: a THost that records
// what it is asked and answers as a test sets it up.
#pragma once

#include <QDialog>
#include <QStringList>
#include <QWidget>
#include <functional>

#include "platform/host.h"
#include "support/scripted_prompts.h"

namespace tevra::test {

class TFakeHost : public THost {
 public:
  // Locations asked for are recorded in `opened`, or handed to `on_open` when set.
  QStringList opened;
  std::function<void(const QString&)> on_open;
  // Words RunCommandWord accepts; each one run is recorded in `words` (and in `log` as
  // "word <WORD>" when a log is attached) and handed to `on_command_word`.
  QStringList command_words{"EXIT", "BACK",    "NEXT",  "PRINT",        "HOME",
                            "OPEN", "REFRESH", "TEVRA", "TEVRA RESULTS"};
  QStringList words;
  std::function<void(const QString&)> on_command_word;
  QStringList* log = nullptr;
  QString exe_dir = QStringLiteral("/");
  QString settings_file;
  QString caption;
  QString status_text;   // the last status text
  QStringList statuses;  // every status text, in order
  QStringList errors;
  QStringList saved_results;  // the files the results page was saved to, in order
  int page = 0;
  TScriptedPrompts prompts;
  QWidget window;

  void OpenLocation(const QString& location) override {
    if (on_open)
      on_open(location);
    else
      opened << location;
  }
  bool RunCommandWord(const QString& word) override {
    if (!command_words.contains(word)) return false;
    words << word;
    if (log) *log << QStringLiteral("word ") + word;
    if (on_command_word) on_command_word(word);
    return true;
  }
  QString ExeDir() const override { return exe_dir; }
  QString SettingsFile() const override { return settings_file; }
  QString ApplicationTitle() const override { return QStringLiteral("TEVRA"); }
  TPrompts& Prompts() override { return prompts; }
  QWidget* MainWindow() override { return &window; }
  int CurrentPage() const override { return page; }
  void ShowPage(int index) override { page = index; }
  void SetCaption(const QString& text) override { caption = text; }
  void SetStatusText(const QString& text) override {
    status_text = text;
    statuses << text;
  }
  QString StatusText() const override { return status_text; }
  void ReportError(const QString& text) override { errors << text; }
  void SaveResultsPage(const QString& file) override { saved_results << file; }
  int RunModal(QDialog&) override { return 0; }
};

}  // namespace tevra::test
