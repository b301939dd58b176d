// TDocumentCommands: the commands on the document shown in the view: find (with the keywords
// of the last search as a fall-back), copy, select all, export as plain text, save as, print
// and printer setup. It owns the window's find dialog and the printer the print commands
// share; it keeps no other state.
#pragma once

#include <QColor>
#include <QObject>
#include <QString>
#include <functional>
#include <memory>
#include <string>
#include <vector>

class QAbstractButton;
class QAction;
class QPrinter;

namespace tevra {

class THost;
class TLauncher;
class TFindDialog;
struct TBrowserWidgets;
struct THitRules;

// The menu items and buttons that run the commands (any may be null).
struct TDocumentCommandItems {
  QAction* MNU_FindF2 = nullptr;
  QAction* FindAgain1 = nullptr;
  QAction* Copy1 = nullptr;
  QAction* SelectAll1 = nullptr;
  QAction* MNU_ExportASCII = nullptr;
  QAction* MNU_SAVE = nullptr;
  QAction* MNU_Print = nullptr;
  QAction* MNU_PrintSetup = nullptr;
  QAbstractButton* BT_FindText = nullptr;
  QAbstractButton* BT_FindNext = nullptr;
  QAbstractButton* BT_Print = nullptr;
  QAction* FindPrevious1 = nullptr;
  QAction* MNU_HighlightHits = nullptr;
};

// The viewer preference for hits: marked when a document is opened from the results page, and
// for the text typed into the find dialog; F3 and Shift+F3 then walk the marks.
struct THitHighlighting {
  bool enabled = true;                 // "Highlight search hits"
  QColor color = QColor(255, 230, 0);  // the marks' background
};

class TDocumentCommands : public QObject {
  Q_OBJECT
 public:
  static const char* const kSaveFilter;
  static const char* const kExportFile;  // relative: written into the current directory

  // `SearchStrings`: the keywords of the last search, in order. `SearchFindText`: the keyword
  // text the last search put aside for the find dialog. Save As of the results page has the
  // host write the page it holds in memory.
  TDocumentCommands(THost& host, const TBrowserWidgets& widgets, TLauncher& launcher,
                    std::function<std::vector<std::string>()> SearchStrings,
                    std::function<QString()> SearchFindText, QObject* parent = nullptr);
  ~TDocumentCommands() override;

  // Connects the items (and the pop-up menu's Copy2) to their handlers, each entered through
  // the host's error guard. Ctrl+C and Ctrl+A typed in the document view then also go through
  // Copy1 and SelectAll1 rather than the text browser's own copy, so the view's copy limit
  // holds for them too.
  void Bind(const TDocumentCommandItems& items);

  void SetLauncher(TLauncher& launcher) { launcher_ = &launcher; }
  // The rules of the last search (no keywords before the first) and the results file, so that a
  // document opened from the results page shows its hits.
  void SetSearchHits(std::function<THitRules()> rules, std::function<QString()> results_file);

  THitHighlighting HitHighlighting;

  void MNU_FindF2Click();
  void FindDialogFind();
  // Find Previous (Shift+F3): the hit before, or the find text before the caret.
  void FindPrevious1Click();
  // Marks the last search's keywords in the document shown and goes to the first.
  void MNU_HighlightHitsClick();
  // The view shows another document (or the same again).
  void DocumentShown();
  void Copy1Click();
  void SelectAll1Click();
  void MNU_ExportASCIIClick();
  void SaveAs1Click();
  void MNU_PrintClick();
  void MNU_PrintSetupClick();

  TFindDialog& FindDialog();
  // The printer that Printer Setup configures and Print uses (made on first use).
  QPrinter& Printer();
  QString SaveDialogDir() const { return save_dir_; }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  // Takes the keyword text of a search that ran since the last look into the find dialog.
  void TakeSearchFindText();
  // Marks the hits of `rules`; with `go` shows the first and says so in the status bar.
  int Highlight(const THitRules& rules, bool go);
  // To the next (`step` 1) or previous (-1) hit, round the end with a note.
  void StepHit(int step);
  // The find dialog's text was typed or its case option changed.
  void HighlightFindText();
  bool FindBackward();
  bool InView(QObject* object) const;

  THost& host_;
  const TBrowserWidgets& widgets_;
  TLauncher* launcher_;
  std::function<std::vector<std::string>()> search_strings_;
  std::function<QString()> search_find_text_;
  QString taken_find_text_;
  std::function<THitRules()> search_hit_rules_;
  std::function<QString()> results_file_;
  QString shown_file_;   // the document shown last
  QString marked_file_;  // the document whose hits are marked, empty when none
  std::shared_ptr<THitRules> marked_rules_;
  bool first_hit_pending_ = false;      // to go to once the document's text is in
  TFindDialog* find_dialog_ = nullptr;  // child of the main window
  std::unique_ptr<QPrinter> printer_;
  QString save_dir_;
  TDocumentCommandItems items_;
};

}  // namespace tevra
