// TSearchController: what the search page does. It turns the page's fields into the settings of
// the window's scanner, runs the scan with the window kept responsive, has the results page
// written and opened, and answers STOP, Esc, "Search Results" and the directory chooser.
#pragma once

#include <QElapsedTimer>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QTimer>
#include <atomic>
#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <stop_token>
#include <string>
#include <vector>

#include "core/thread_group.h"
#include "platform/qt_text.h"
#include "search/file_scan.h"

class QLineEdit;

namespace tevra {

class THost;
class TSearchPage;
class TFileScan;
class TResultsPageWriter;
struct TSearchSettings;
struct TMatchSettings;

class TSearchController : public QObject {
  Q_OBJECT
 public:
  // `settings`, `ResultFile`, `ResultLines` and `StopFlag` (set by STOP, cleared when a search
  // starts and after it was shown) are the window's own and outlive the controller;
  // `ED_Location` (the browser page's location line) may be null.
  TSearchController(THost& host, TSearchPage& page, TFileScan& FileScan1,
                    const TSearchSettings& settings, const std::string& ResultFile,
                    std::vector<std::string>& ResultLines, bool& StopFlag, QLineEdit* ED_Location);
  ~TSearchController() override;

  void BT_StartClick();
  // Copies the page onto the scanner with `path` as its directory and runs the scan.
  void StartKeywordScan(const std::string& path);
  // The directory meant by the directory field: a path-list entry ("- " + description) gives
  // its stored path; macros are expanded.
  std::string ResolveSearchDir() const;
  void BT_STOPClick();
  void BT_IndexClick();
  void BT_DirTreeClick();
  void ED_SearchStringKeyUp(int key, Qt::KeyboardModifiers modifiers);
  void CHK_SkipTagsClick() {}
  // "Build Index...": indexes the directory of the search page on other threads, with its
  // progress in the status bar; closing the window stops it and keeps the old index.
  void MNU_BuildIndexClick();
  bool BuildingIndex() const { return static_cast<bool>(index_build_); }

  // From Start until the results page is shown, the search failed or it was cancelled.
  bool Searching() const { return searching_; }
  // Ends a running search at once, results page included, as when the window closes: the scan
  // stops at the next file and nothing more is written or opened. A results file being
  // replaced keeps its old contents unless the new page was already in place.
  void Cancel();

 signals:
  // A search has started (Start was pressed and there is a directory to search).
  void SearchStarted();
  // A search has ended, shown or not.
  void SearchEnded();

 public:
  // The find dialog's search text, taken from the keywords when a search starts.
  QString FindText;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  // One search from Start to its page shown: the stop of the window's scanner and the page
  // writer's threads both follow its cancel token.
  struct TSearchRun {
    std::stop_source cancel;
    std::unique_ptr<TResultsPageWriter> writer;
    std::vector<TPreparedFile> relevance;  // what the relevance order needs of the found files
    bool aborted = false;                  // the scan was stopped
    QTimer progress;  // "Generate summary for file %d" while the page is written
    std::optional<TWaitCursor> hourglass;
  };
  // Runs the scan; the page is then written on other threads and PageWritten ends the search.
  void RunSearch();
  // The steps after the scan, each a call of its own so the window answers its input between
  // them: the page's writer is made (its threads begin preparing the entries), then the result
  // list is sorted, the page written in its order and the list filled.
  void MakePageWriter(const TSearchRun* run);
  void SortAndWrite(const TSearchRun* run);
  void PageWritten(const TSearchRun* run);
  void EndRun();
  // Held by each step of a search: the search ends with the step unless the step handed it on
  // to the next one.
  struct TRunStep {
    TSearchController* controller;
    bool handed_over = false;
    ~TRunStep() {
      if (!handed_over) controller->EndRun();
    }
  };
  // The list's order of the scanner's lines, as indexes into FoundFiles, and their texts in
  // that order. `order_known` is called as soon as the order is final, for names in ASCII
  // before the texts are made.
  void SortResultLines(QStringList& texts, std::vector<size_t>& order,
                       const std::function<void()>& order_known = {});
  // Fills the result list with lines already in its order.
  void FillResultList(const QStringList& texts);
  void SetFieldsEnabled(bool enabled);
  // The progress label is repainted at once, but at most a few dozen times a second.
  bool ProgressDue() const;
  void ShowProgress(const QString& text);
  void ProcessMessages();

  // The index a search uses, when the settings ask for one, and its end of the search.
  void ReportIndexProblem(const std::string& text);
  void IndexBuilt(const QString& message);
  std::string ShippedIndexFile() const;

  THost& host_;
  TSearchPage& page_;
  TFileScan& scan_;
  const TSearchSettings& settings_;
  const std::string& result_file_;
  std::vector<std::string>& result_lines_;
  bool& stop_flag_;
  QLineEdit* location_;
  bool searching_ = false;
  QElapsedTimer progress_clock_;
  QElapsedTimer message_clock_;
  // The result list's lines folded for sorting, made as the scan finds them: the part after
  // the folder searched of each line, one after the other, with its place in FoundFiles.
  struct TFoundKeys {
    struct TSpan {
      size_t start, size, index;
    };
    std::string root;
    std::string folded;
    std::vector<TSpan> spans;
    bool usable = false;
  };
  void AddFoundKey(const std::string& dir_path, const std::string& name);
  TFoundKeys found_keys_;
  // The keywords of the running search for its summaries and order; null when neither needs them.
  std::shared_ptr<const TMatchSettings> keywords_;
  std::unique_ptr<TSearchRun> run_;
  // The writer of the last results page, kept while it removes the page it replaced.
  std::unique_ptr<TResultsPageWriter> last_writer_;
  std::set<std::string> reported_index_problems_;  // each is said once in the status bar
  QString index_problem_;  // said with the running search's end, so that it is not overwritten
  std::unique_ptr<TThreadGroup> index_build_;
  std::atomic<bool> index_cancel_{false};
  std::atomic<size_t> index_done_{0};
  QTimer index_progress_;
};

}  // namespace tevra
