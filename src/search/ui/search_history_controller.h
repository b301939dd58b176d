// TSearchHistoryController: the keyword field's memory of earlier searches. The field keeps its
// place and kind (a line edit); a drop-down button inside it, the Down key and completion while
// typing offer the last searches, and choosing one puts back its keywords, search type and
// directory. Each search is written to the settings file as it starts, so that no search is lost
// to a crash or to options that are not saved at exit.
#pragma once

#include <QObject>
#include <QString>

#include "search/search_history.h"

class QAction;
class QCompleter;
class QMenu;
class QStringListModel;

namespace tevra {

class THost;
class TIniDocument;
class TSearchPage;
struct TSearchSettings;

class TSearchHistoryController : public QObject {
  Q_OBJECT
 public:
  // `settings` (the window's held search settings) outlives the controller; they say whether
  // the directory field may be changed.
  TSearchHistoryController(THost& host, TSearchPage& page, const TSearchSettings& settings);

  // The history as the settings file holds it (start-up).
  void Read(const TIniDocument& settings);
  // The page's keywords, type and directory go to the top of the history and to the settings
  // file. A file that cannot be written is named in the status bar; the history of this run
  // still has the search, and the next write tries again.
  void RememberSearch();
  // Puts entry `index` (0 the most recent) back on the page.
  void ApplyEntry(int index);
  // "Clear history": empties the history and removes it from the settings file.
  void MNU_ClearHistoryClick();
  // Opens the history menu below the keyword field.
  void ShowHistoryMenu();

  const TSearchHistory& History() const { return history_; }
  QMenu* HistoryMenu() const { return menu_; }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void FillMenu();
  void HistoryChanged();
  void Store();

  THost& host_;
  TSearchPage& page_;
  const QObject* field_ = nullptr;  // the keyword field, watched for its keys
  const TSearchSettings& settings_;
  TSearchHistory history_;
  QAction* drop_down_;
  QMenu* menu_;
  QCompleter* completer_;
  QStringListModel* keywords_;
};

}  // namespace tevra
